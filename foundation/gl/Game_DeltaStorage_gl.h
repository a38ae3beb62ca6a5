// The textures of loaded sprites: the clean image made into an OpenGL texture through CreateTexture.
// A program that loads sprites with makeTexture installs one:
//     static DeltaTexturesGL textures;
//     DeltaStorage().SetTextureMaker(&textures);
#pragma once

#include "Game_DeltaStorage.h"

class DeltaTexturesGL : public DeltaTextureMaker {
public:
    // A BGRA texture of Right x Bottom, linear and clamped, with CreateTexture's rules (a side that is
    // not a power of two fails). Needs a current context and GL_Lib filled.
    uint32_t MakeCleanTexture(const std::u16string& name, const Cd32Slot& clean) override;
};
