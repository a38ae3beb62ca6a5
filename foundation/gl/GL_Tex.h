// Textures: creation with the system's filtering and wrapping rules, texture packs (*.gl2d) loaded as one
// texture per image, and the count of bytes handed to OpenGL. Needs a current context and GL_Lib filled
// (LoadOpenGL, GLExtInit, CheckGLCapabilities).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "GL_Lib.h"
#include "sys_calc.h"  // IOffsettedRect

// One image of a loaded pack.
struct Texrec {
    GLuint texture = 0;  // 0 when the image got no texture
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t dataSize = 0;             // as the image header states
    std::array<char, 20> name{};      // the header's name field, byte for byte (not necessarily terminated)
    uint16_t columns = 0;             // sprite grid
    uint16_t rows = 0;
    uint16_t maxIndex = 0;
    bool hasAlpha = false;
    std::vector<IOffsettedRect> atlas;  // file order
};

// One loaded texture pack; its owner frees it with FreeGL2D while the same context is current.
struct GLTextures {
    std::u16string name;  // the file it was loaded from
    std::vector<Texrec> items;
};

// Bytes handed to OpenGL by CreateTexture since the start; only grows.
extern int64_t TextureBytesLoaded;

// Wrap mode of the texture bound to GL_TEXTURE_2D: clamp to edge, or repeat.
void SetTextureClamp(bool clamp);

// A texture with linear minification, modulate, clamped. format: GL_RGB, GL_BGR, GL_RGBA, GL_BGRA,
// GL_LUMINANCE (tightly packed rows), GL_COMPRESSED_RGB(A)_S3TC_DXT1_EXT or GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
// (blocks as DXT_decode.h describes); any other format gets no image. A side above GLMaxTextureSize is
// halved until it fits (compressed data is decoded first, and goes up as BGRA); compressed data also
// goes up decoded when the driver has no compressed upload. A side that is not a power of two shows
// the "NPOT" message, frees the texture name and fails an assertion; name is used only in those texts.
// AssertionFailure when size is less than the format needs.
GLuint CreateTexture(const std::u16string& name, int32_t width, int32_t height, GLenum format, const void* data,
                     int64_t size);

// A texture with linear minification and nothing else of CreateTexture's rules: no power-of-two test,
// no scaling, no counting; wrap mode set only for compressed formats. Uncompressed formats are GL_RGB,
// GL_RGBA, GL_BGR, GL_BGRA. AssertionFailure when size is less than the format needs.
GLuint CreateSimpleTexture(uint16_t width, uint16_t height, GLenum format, const void* data, int64_t size);

// Loads the pack file (a ZLIB container is unwrapped) into textures, deleting the textures it held
// before. A file tag other than "GL2D" is reported and loading goes on; DXT images go up compressed
// when S3TCSupported, else decoded. Any failure ends the loading with one "Loading GL2D FAILED: "
// message; the images before it keep their textures. Messages come after the last GL call.
void LoadGL2D(GLTextures& textures, const std::u16string& fileName);

// Deletes every texture of the pack and empties it.
void FreeGL2D(GLTextures& textures);

// The message of a normal program end: "Textures loaded from resources took <bytes>".
void ShowTexturesLoadedMessage();
