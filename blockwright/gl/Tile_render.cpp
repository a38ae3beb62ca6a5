/*
 * Draws one textured quad into an offscreen framebuffer owned by TThumbnailRenderer and reads it
 * back into a TImage32. RenderTileToTexture and renderSprite each check their inputs, call Begin,
 * set the colour and bind a texture, call DrawQuad and finish with End. Begin and End must pair,
 * because Begin pushes attribute stacks and a texture matrix that only End pops. The framebuffer
 * and its square colour texture stay in framebuffer_, colour_ and size_ between calls, and each
 * call reuses them. The free functions create and delete the sprite textures that the sprite path
 * binds.
 */
#include "Tile_render.h"

#include <algorithm>
#include <cstring>

#include "Editor_scene.h"
#include "GL_Tex.h"
#include "Map_draw.h"

bool TThumbnailRenderer::Begin(int32_t w, int32_t h)
{
    // Checked before anything is pushed, so this false return leaves nothing to undo.
    if (!gl.glGenFramebuffers || !gl.glBindFramebuffer || !gl.glFramebufferTexture2D || !gl.glCheckFramebufferStatus)
        return false;
    // The framebuffer binding is not on the attribute stack, so it is saved here and rebound by
    // hand in End and on the failure path below.
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer_);
    gl.glGetIntegerv(GL_VIEWPORT, previousViewport_);
    gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl.glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    if (framebuffer_ == 0) gl.glGenFramebuffers(1, &framebuffer_);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    const int32_t need = std::max(w, h);
    // For example, with size_ at 0 a 100 x 40 picture gives need 100, and size doubles from 64 to
    // 128. A later 200 x 50 picture grows it to 256, while any smaller picture reuses the texture.
    if (need > size_) {
        // Grown in powers of two, so that a few sizes of pictures settle at once.
        int32_t size = std::max(size_, 64);
        while (size < need) size *= 2;
        if (colour_ == 0) gl.glGenTextures(1, &colour_);
        gl.glBindTexture(GL_TEXTURE_2D, colour_);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Allocated without data; the clear below fills it before anything is drawn.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        size_ = size;
    }
    // Checked on every call, not only after a resize; this path pops what Begin pushed itself,
    // since End is never called after a false return.
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.glPopClientAttrib();
        gl.glPopAttrib();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer_));
        return false;
    }
    // One flat textured quad: nothing of the view's depth, culling or scissor applies.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_STENCIL_TEST);
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_FOG);
    // A picture holds the texels as they are, see-through ones too, whatever the last frame left set.
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_ALPHA_TEST);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The viewport covers only the lower-left w x h corner of the larger texture, which is exactly
    // the region End reads from (0, 0).
    gl.glViewport(0, 0, w, h);
    BeginOrtho2D();
    // Begin returns with the matrix mode still GL_TEXTURE, so the callers' glRotatef and glScalef
    // turn and mirror the texture coordinates, not the quad.
    gl.glMatrixMode(GL_TEXTURE);
    gl.glPushMatrix();
    gl.glLoadIdentity();
    return true;
}

// Texture u runs from 0 at x = w to 1 at x = 0, and v runs from 0 along y = h to tBottom along y =
// 0. Tiles pass 1 and sprites pass -1, so the two step through the texture's rows in opposite
// directions.
void TThumbnailRenderer::DrawQuad(float w, float h, float tBottom)
{
    gl.glBegin(GL_QUADS);
    gl.glTexCoord2f(0, 0);
    gl.glVertex3f(w, h, 0);
    gl.glTexCoord2f(1, 0);
    gl.glVertex3f(0, h, 0);
    gl.glTexCoord2f(1, tBottom);
    gl.glVertex3f(0, 0, 0);
    gl.glTexCoord2f(0, tBottom);
    gl.glVertex3f(w, 0, 0);
    gl.glEnd();
}

void TThumbnailRenderer::End(TImage32& Bitmap, int32_t w, int32_t h)
{
    gl.glMatrixMode(GL_TEXTURE);
    // Popped and set back to GL_MODELVIEW before EndOrtho2D, undoing Begin's setup in reverse
    // order.
    gl.glPopMatrix();
    gl.glMatrixMode(GL_MODELVIEW);
    SetTextureClamp(true);
    EndOrtho2D();
    // The first row read (the bottom one) becomes row 0 of the bitmap.
    Bitmap.SetSize(w, h);
    // An alignment of 4 with a row length of 0 gives tightly packed rows of w * 4 bytes, matching
    // a w x h 32-bit bitmap. Begin's client pixel-store push lets End set these values freely.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, Bitmap.Bits());
    gl.glPopClientAttrib();
    gl.glPopAttrib();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer_));
    // Restored by hand after the pops, from the values Begin saved.
    gl.glViewport(previousViewport_[0], previousViewport_[1], previousViewport_[2], previousViewport_[3]);
}

bool TThumbnailRenderer::RenderTileToTexture(const TPlexburyCubeMap& map, int32_t maxTileIndex, TImage32& Bitmap,
                                             int32_t Tile, float Angle, bool Mirror, int32_t Width, int32_t Height)
{
    if (!map.Loaded) return false;
    // A size of 0 means 64; a negative size is rejected on the next line.
    const int32_t w = Width == 0 ? 64 : Width;
    const int32_t h = Height == 0 ? 64 : Height;
    if (w < 0 || h < 0 || w > MaxThumbnailSide || h > MaxThumbnailSide) return false;
    const TMapGLTexturePack* pack = MapGLTextures(map);
    const size_t images = pack ? pack->Pack.items.size() : 0;
    // For example, with maxTileIndex 2047 and 10 images in the pack, Tile 12 becomes 0.
    if (Tile > maxTileIndex || Tile < 0 || size_t(Tile) >= images) Tile = 0;
    if (!Begin(w, h)) return false;
    gl.glRotatef(Angle, 0, 0, 1);
    if (Mirror) gl.glScalef(-1, 1, 1);
    // Under GL_MODULATE a colour of (0, 0, 0, 1) turns every texel of tile 0 black.
    if (Tile == 0)
        gl.glColor4f(0, 0, 0, 1);
    else
        gl.glColor4f(1, 1, 1, 1);
    // The pack is dereferenced only when images > 0; a missing or empty pack binds texture 0.
    gl.glBindTexture(GL_TEXTURE_2D, images > 0 ? pack->Pack.items[size_t(Tile)].texture : 0);
    SetTextureClamp(false);
    DrawQuad(float(w), float(h), 1);
    End(Bitmap, w, h);
    return true;
}

bool TThumbnailRenderer::renderSprite(const TPlexburyCubeMap& map, std::span<const TObjectTypeRef> types,
                                      TImage32& Bitmap, int32_t index, const TRect& rect)
{
    if (!map.Loaded || types.empty()) return false;
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || w > MaxThumbnailSide || h > MaxThumbnailSide) return false;
    const bool pastEnd = index < 0 || size_t(index) >= types.size();
    const TObjectTypeRef& type = types[pastEnd ? 0 : size_t(index)];
    if (!Begin(w, h)) return false;
    if (pastEnd)
        gl.glColor4f(1, 0, 0, 1);
    else
        gl.glColor4f(1, 1, 1, 1);
    gl.glBindTexture(GL_TEXTURE_2D, type.SpriteTexture);
    SetTextureClamp(false);
    DrawQuad(float(w), float(h), -1);
    End(Bitmap, w, h);
    return true;
}

uint32_t CreateSpriteTexture(const Tdeltainfo& entry)
{
    const Cd32SlotView* clean = CleanImage(entry);
    // The sides must fit the uint16_t parameters of CreateSimpleTexture; a larger image gives 0,
    // just as a missing one does.
    if (clean == nullptr || clean->Rect.Right > 0xFFFF || clean->Rect.Bottom > 0xFFFF) return 0;
    return CreateSimpleTexture(uint16_t(clean->Rect.Right), uint16_t(clean->Rect.Bottom), GL_BGRA,
                               clean->Pixels.data(), int64_t(clean->Pixels.size()));
}

void DeleteSpriteTextures(std::span<const uint32_t> textures)
{
    for (const uint32_t t : textures)
        if (t != 0 && t != NoDeltaTexture) gl.glDeleteTextures(1, &t);
}
