/*
 * Uploads a delta storage's clean image as a BGRA texture with linear minification and clamped
 * edges. It does no power-of-two test and no scaling, and does not add to TextureBytesLoaded.
 */
#include "Game_DeltaStorage_gl.h"

#include "GL_Tex.h"
#include "sys_errors.h"

uint32_t DeltaTexturesGL::MakeCleanTexture(const std::u16string& /*name*/, const Cd32SlotView& clean)
{
    const Cd32Rect& r = clean.Rect;
    // The rect must start at the origin, and its pixels must be tight BGRA: 256 x 128 needs
    // exactly 131072 bytes.
    PXB_ASSERT(r.Left == 0 && r.Top == 0 && r.Right > 0 && r.Bottom > 0 &&
                   int64_t(clean.Pixels.size()) == int64_t{r.Right} * r.Bottom * 4,
               "the clean image cannot be uploaded as it stands.");
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    SetTextureClamp(true);
    // Rows are packed without gaps whatever alignment the caller left set.
    GLint alignment = 4;
    gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Right and Bottom serve as width and height because the assertion pins Left and Top to 0.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, 4, r.Right, r.Bottom, 0, GL_BGRA, GL_UNSIGNED_BYTE, clean.Pixels.data());
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return texture;
}
