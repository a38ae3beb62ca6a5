/*
 * Tests that TDeltaStorage, given a DeltaTexturesGL maker, turns the clean image of a loaded CD32
 * file into a GL texture of its pixels. Each test needs a live GL context, writes a file into a
 * temporary folder, and sets the maker before LoadDelta. It then reads the texture name from the
 * entry at the returned index and reads the texels back through the context. Each test deletes its
 * texture itself.
 */
#include "Game_DeltaStorage_gl.h"
#include "gl_context.h"

#include "../core/support/cd32_fixtures.h"
#include "scripted_dialogs.h"
#include "sys_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace {

GLint TextureParameter(GLuint texture, GLenum name)
{
    // Starts at 0, so a query that sets nothing reads as 0.
    GLint value = 0;
    // The query works on the bound texture, so this helper leaves the texture bound to
    // GL_TEXTURE_2D.
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

}  // namespace

TEST(DeltaTexturesGL, TheCleanImageBecomesATextureOfItsPixels)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();

    TempFolder temp;
    Cd32Sprite sprite = CleanSprite(8, 4);
    // Slot 3 gets a delta while slot 0 stays clean, so a texture that matches slot 0 shows the
    // delta was kept out.
    UseSlot(sprite, 3, {1, 1, 3, 2}, 99);  // deltas stay out of the texture
    WriteCd32(sprite).SaveToFile(temp / "car.cd32");

    TDeltaStorage storage;
    DeltaTexturesGL textures;
    // The maker is set before loading, so the load itself can create the texture.
    storage.SetTextureMaker(&textures);
    const int32_t index = storage.LoadDelta(temp / "car.cd32", true);
    const uint32_t texture = storage[index].Texture;
    // A loaded clean image must give a real name, neither the no-texture marker nor GL's zero.
    ASSERT_NE(texture, NoDeltaTexture);
    ASSERT_NE(texture, 0u);

    int w = 0, h = 0;
    const std::vector<uint8_t> texels = ctx.ReadTextureBGRA(texture, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    // Compared byte for byte in BGRA order.
    EXPECT_EQ(texels, sprite.Slots[0].Pixels);  // rows as stored, top row first
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    gl.glDeleteTextures(1, &texture);
}

TEST(DeltaTexturesGL, OnlyTheFirstBlockIsHeldToPowersOfTwo)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();
    // Holds no answers, so any message box during the load fails the test.
    ScriptedDialogs noDialogs;

    // A file from elsewhere whose first block is a 4 x 4 delta; its clean image of 12 x 10 follows and
    // is uploaded as it stands, without a message.
    const std::vector<uint8_t> delta = PatternPixels(4, 4, 5);
    const std::vector<uint8_t> clean = PatternPixels(12, 10, 9);
    Cd32Bytes b;
    b.Tag("ACAR").I32(0).F32(1).I32(0).I32(0).I32(0).I32(0).I32(2);
    b.I32(2).I32(0).I32(0).I32(4).I32(4).I32(64);
    b.bytes.insert(b.bytes.end(), delta.begin(), delta.end());
    b.I32(0).I32(0).I32(0).I32(12).I32(10).I32(480);
    b.bytes.insert(b.bytes.end(), clean.begin(), clean.end());
    b.Tag("DUMM").I32(4).I32(0);
    TempFolder temp;
    SaveBytesToFile(temp / "odd.cd32", b.bytes);

    TDeltaStorage storage;
    DeltaTexturesGL textures;
    storage.SetTextureMaker(&textures);
    const uint32_t texture = storage[storage.LoadDelta(temp / "odd.cd32", true)].Texture;
    int w = 0, h = 0;
    // The texture is the 12 x 10 clean image, unscaled, and not the 4 x 4 delta block that comes
    // first in the file.
    EXPECT_EQ(ctx.ReadTextureBGRA(texture, &w, &h), clean);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 10);
    gl.glDeleteTextures(1, &texture);
}
