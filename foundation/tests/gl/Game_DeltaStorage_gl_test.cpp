#include "Game_DeltaStorage_gl.h"
#include "gl_context.h"

#include "../core/support/cd32_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

TEST(DeltaTexturesGL, TheCleanImageBecomesATextureOfItsPixels)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();

    TempFolder temp;
    Cd32Sprite sprite = CleanSprite(8, 4);
    UseSlot(sprite, 3, {1, 1, 3, 2}, 99);  // deltas stay out of the texture
    WriteCd32(sprite).SaveToFile(temp / "car.cd32");

    TDeltaStorage storage;
    DeltaTexturesGL textures;
    storage.SetTextureMaker(&textures);
    const int32_t index = storage.LoadDelta(temp / "car.cd32", true);
    const uint32_t texture = storage[index].Texture;
    ASSERT_NE(texture, NoDeltaTexture);
    ASSERT_NE(texture, 0u);

    int w = 0, h = 0;
    const std::vector<uint8_t> texels = ctx.ReadTextureBGRA(texture, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(texels, sprite.Slots[0].Pixels);  // rows as stored, top row first
    gl.glDeleteTextures(1, &texture);
}
