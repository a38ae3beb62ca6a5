// Pictures of the map's tiles and of the object types' sprites, drawn with OpenGL for the side panels and
// the other windows: one quad into a framebuffer of the renderer's own, read back into a bitmap.
//
// Every call needs the view's context current. The framebuffer is made on first use, grown as needed
// and kept for the context's life. Afterwards the framebuffer that was bound, the viewport, the matrices
// and the other state are as they were, so the view's depth, pick and projection stay valid.
#pragma once

#include <cstdint>
#include <span>

#include "GL_Lib.h"
#include "Game_DeltaStorage.h"
#include "Game_Map.h"
#include "Map_render.h"
#include "img_image32.h"
#include "sys_calc.h"

class TThumbnailRenderer {
public:
    // Bitmap becomes tile Tile of the map's pack as a Width x Height picture (64 for a size of 0), the
    // texture turned by Angle degrees, then mirrored. A tile above maxTileIndex (or without an image) is
    // tile 0, and tile 0 is drawn black. Rows as the quad and the read-back give them: the picture's
    // orientation is the 3D view's. False, with Bitmap untouched, while the map is not Loaded or the
    // context has no framebuffers.
    bool RenderTileToTexture(const TPlexburyCubeMap& map, int32_t maxTileIndex, TImage32& Bitmap, int32_t Tile,
                             float Angle, bool Mirror, int32_t Width = 0, int32_t Height = 0);
    // Bitmap becomes the sprite of object type index, (right - left) x (bottom - top) of rect; an index past
    // the end draws type 0 tinted red. False, with Bitmap untouched, while the map is not Loaded, with no
    // types, or for an empty rectangle.
    bool renderSprite(const TPlexburyCubeMap& map, std::span<const TObjectTypeRef> types, TImage32& Bitmap,
                      int32_t index, const TRect& rect);

private:
    // Binds the framebuffer, at least w x h, and saves the state that the drawing changes.
    bool Begin(int32_t w, int32_t h);
    // Reads the w x h pixels into Bitmap and restores what Begin saved.
    void End(TImage32& Bitmap, int32_t w, int32_t h);
    void DrawQuad(float w, float h, float tBottom);

    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    int32_t size_ = 0;  // the colour texture is size_ x size_
    GLint previousFramebuffer_ = 0;
    GLint previousViewport_[4] = {};
};

// The largest side a picture may have.
inline constexpr int32_t MaxThumbnailSide = 4096;

// The texture of an object type's sprite: the clean image of the DeltaStorage entry uploaded as BGRA
// through CreateSimpleTexture; 0 when the entry has no usable clean image. Needs the context current.
uint32_t CreateSpriteTexture(const Tdeltainfo& entry);
// Deletes the sprite textures (0 is skipped). Needs the context that made them current.
void DeleteSpriteTextures(std::span<const uint32_t> textures);
