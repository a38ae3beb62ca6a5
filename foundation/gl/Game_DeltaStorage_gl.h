// The textures of loaded sprites: the clean image uploaded as an OpenGL texture.
// A program that loads sprites with makeTexture installs one:
//     static DeltaTexturesGL textures;
//     DeltaStorage().SetTextureMaker(&textures);
#pragma once

#include "Game_DeltaStorage.h"

class DeltaTexturesGL : public DeltaTextureMaker {
public:
    // A BGRA texture of Right x Bottom as it stands, linear and clamped: no power-of-two test and no
    // scaling (only the first block of a file is held to powers of two). Needs a current context and
    // GL_Lib filled; clean must be a usable clean image (CleanImage).
    uint32_t MakeCleanTexture(const std::u16string& name, const Cd32SlotView& clean) override;
};
