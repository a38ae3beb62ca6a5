#include "Game_DeltaStorage_gl.h"

#include "GL_Tex.h"

uint32_t DeltaTexturesGL::MakeCleanTexture(const std::u16string& name, const Cd32Slot& clean)
{
    return CreateTexture(name, clean.Rect.Right, clean.Rect.Bottom, GL_BGRA, clean.Pixels.data(),
                         static_cast<int64_t>(clean.Pixels.size()));
}
