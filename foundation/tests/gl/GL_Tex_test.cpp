/*
 * Tests texture creation and GL2D loading against a real offscreen context. CreateTexture is
 * checked in four ways: compressed upload against software DXT decoding, halving of textures over
 * GLMaxTextureSize, refusal of short data, and the state it leaves bound. LoadGL2D is checked on
 * packs written by WriteGL2D, both plain and wrapped by MakeZlibContainer, with and without S3TC.
 * It is also checked on damaged packs, whose messages ScriptedDialogs captures. Tests change
 * S3TCSupported and GLMaxTextureSize freely, because the fixture's DriverFacts puts them back
 * after each test.
 */
#include "GL_Tex.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>

#include <algorithm>
#include <filesystem>

#include "DXT_decode.h"
#include "GL2D_format.h"
#include "gl_context.h"
#include "scripted_dialogs.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "sys_format.h"
#include "sys_zlib.h"
#include "temp_folder.h"

namespace {

void PutBlock(std::vector<uint8_t>& out, uint16_t c0, uint16_t c1, uint32_t indices)
{
    // Each block is 8 bytes: c0 in the low half and c1 in the high half of the first word, then
    // the index word. Each word is written lowest byte first, so c0 = 0x1234 gives 34 12.
    for (uint32_t v : {uint32_t(c0) | (uint32_t(c1) << 16), indices})
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

// 8 x 8 DXT1: a four-colour block, a three-colour block using index 3 (punch-through), c0 = c1, and
// white against black with mixed indices; every index in every block position.
std::vector<uint8_t> Dxt1Image8x8()
{
    // Four 8-byte blocks, 32 bytes in all, cover the 8 x 8 image as 2 x 2 blocks.
    std::vector<uint8_t> d;
    PutBlock(d, 0xF800, 0x001F, 0xE4E4E4E4);
    PutBlock(d, 0x07E0, 0xFFE0, 0x1B1B1B1B);
    PutBlock(d, 0x1234, 0x1234, 0x00000000);
    PutBlock(d, 0xFFFF, 0x0000, 0x4E4EB1B1);
    return d;
}

std::vector<uint8_t> Dxt3Image4x4()
{
    // One 4 x 4 DXT3 block is 16 bytes: eight alpha bytes, then a colour block laid out as in
    // DXT1.
    std::vector<uint8_t> d = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};  // alpha 0..15
    PutBlock(d, 0x001F, 0xF800, 0xE4E4E4E4);
    return d;
}

std::vector<uint8_t> Raw(int w, int h)
{
    std::vector<uint8_t> d(size_t(w) * h * 4);
    // Each byte is i * 7 + 3 mod 256, so neighbouring bytes differ and a misplaced row, pixel or
    // channel shows up in the comparison.
    for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i * 7 + 3);
    return d;
}

// Restores the driver facts a test changes.
struct DriverFacts {
    bool s3tc = S3TCSupported;
    int32_t max = GLMaxTextureSize;
    ~DriverFacts()
    {
        S3TCSupported = s3tc;
        GLMaxTextureSize = max;
    }
};

class GLTex : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ctx.Ok()) << ctx.Error(); }
    // Members are built in declaration order. The context exists before facts records the globals,
    // and facts restores them before the context is destroyed.
    GLTestContext ctx{8, 8};
    DriverFacts facts;
    TempFolder dir;
};

// A pack of three images: 8x8 DXT1, 4x4 raw (or the size given), 4x4 DXT3, with names, grids and an
// atlas rectangle.
const std::vector<uint8_t> kRaw = Raw(4, 4);
const std::vector<uint8_t> kDxt1 = Dxt1Image8x8();
const std::vector<uint8_t> kDxt3 = Dxt3Image4x4();
const IOffsettedRect kRect{{1, 2, 3, 4, 5, 6, 7, 8}};

std::vector<uint8_t> ThreeImagePack(uint16_t rawWidth = 4, uint16_t rawHeight = 4,
                                    const std::vector<uint8_t>& raw = kRaw)
{
    GL2DImageSource images[3];
    images[0] = {GL2DData::DXT1, 8, 8, "dxt1", false, 1, 1, 0, {}, kDxt1};
    // The values the pack test reads back come from this image: the 20-character name, then 2, 3
    // and 5 as columns, rows and maxIndex, and the one atlas rectangle.
    images[1] = {GL2DData::Raw32, rawWidth, rawHeight, "twenty-char-name-xyz", true, 2, 3, 5, {&kRect, 1}, raw};
    images[2] = {GL2DData::DXT3, 4, 4, "dxt3", true, 0, 0, 0, {}, kDxt3};
    return WriteGL2D(images);
}

std::u16string Save(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    SaveBytesToFile(p, bytes);
    return p.u16string();
}

void ExpectNear(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    // Alpha must match exactly, while colour bytes may differ by up to tolerance.
    for (size_t i = 0; i < a.size(); i += 4) {
        EXPECT_EQ(a[i + 3], b[i + 3]) << "alpha of pixel " << i / 4;
        if (a[i + 3] == 0) continue;  // the colour of a transparent texel is not shown
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[i + c], b[i + c], tolerance) << "pixel " << i / 4 << " byte " << c;
    }
}

}  // namespace

TEST_F(GLTex, Dxt1ByS3TCAndBySoftwareReadsBackTheSame)
{
    std::vector<uint8_t> decoded;
    DecompressDXT(kDxt1, decoded, 8, 8, DXTKind1, true);

    const int64_t before = TextureBytesLoaded;
    // The counter grows by the compressed size, not by the 256 bytes of the decoded image.
    GLuint hw = CreateTexture(u"hw", 8, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kDxt1.data(), int64_t(kDxt1.size()));
    EXPECT_EQ(TextureBytesLoaded - before, 32);  // four 8-byte blocks
    GLuint sw = CreateTexture(u"sw", 8, 8, GL_BGRA, decoded.data(), int64_t(decoded.size()));
    EXPECT_EQ(ctx.ReadTextureBGRA(sw), decoded);
    // The driver widens 565 with bit replication, the software decoder does not: up to 8 apart.
    ExpectNear(ctx.ReadTextureBGRA(hw), decoded, 8);
    // Index 3 of the three-colour block is see-through on both paths.
    EXPECT_EQ(ctx.ReadTextureBGRA(hw)[(0 * 8 + 4) * 4 + 3], 0);

    // Without a compressed upload the data is decoded and goes up as pixels.
    auto upload = gl.glCompressedTexImage2DARB;
    // The pointer is cleared to force the decode path and then restored at once, so later calls
    // and tests get the real function.
    gl.glCompressedTexImage2DARB = nullptr;
    GLuint fallback = CreateTexture(u"fb", 8, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kDxt1.data(), int64_t(kDxt1.size()));
    gl.glCompressedTexImage2DARB = upload;
    EXPECT_EQ(ctx.ReadTextureBGRA(fallback), decoded);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTex, TexturesAboveTheLimitAreHalvedWithTheirOwnPixelSize)
{
    GLMaxTextureSize = 4;
    const int64_t before = TextureBytesLoaded;
    const std::vector<uint8_t> raw = Raw(8, 8);
    int w = 0, h = 0;
    // With the limit at 4, the 8 x 8 image comes back 4 x 4, each texel copied from source pixel
    // (2x, 2y) without averaging. For example, texel (1, 1) is source bytes 72 to 75.
    std::vector<uint8_t> got = ctx.ReadTextureBGRA(CreateTexture(u"big", 8, 8, GL_BGRA, raw.data(), 256), &w, &h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(got[(y * 4 + x) * 4 + c], raw[((2 * y) * 8 + 2 * x) * 4 + c]);
    // The counter sees the 64 bytes actually uploaded, not the 256 supplied.
    EXPECT_EQ(TextureBytesLoaded - before, 4 * 4 * 4);

    // Three bytes a pixel: sampled as such, uploaded with tight rows.
    const std::vector<uint8_t> rgb(8 * 2 * 3, 0x40);
    ctx.ReadTextureBGRA(CreateTexture(u"rgb", 8, 2, GL_RGB, rgb.data(), int64_t(rgb.size())), &w, &h);
    // Only the side over the limit is halved: the width of 8 becomes 4 and the height of 2 stays.
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);

    // Compressed data is decoded before it is scaled.
    std::vector<uint8_t> decoded;
    DecompressDXT(kDxt1, decoded, 8, 8, DXTKind1, true);
    // The 32 DXT1 bytes are decoded to 8 x 8 pixels first and then sampled like the raw image.
    got = ctx.ReadTextureBGRA(CreateTexture(u"dxt", 8, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kDxt1.data(), 32), &w, &h);
    ASSERT_EQ(w, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(got[(y * 4 + x) * 4 + c], decoded[((2 * y) * 8 + 2 * x) * 4 + c]);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTex, ShortDataIsRefusedBeforeUpload)
{
    const std::vector<uint8_t> raw = Raw(4, 4);
    // Making a name first predicts the one the refused call receives, before + 1, given that names
    // are handed out in order.
    GLuint before = 0;
    gl.glGenTextures(1, &before);
    EXPECT_THROW(CreateTexture(u"t", 4, 4, GL_BGRA, raw.data(), 63), AssertionFailure);
    EXPECT_FALSE(gl.glIsTexture(before + 1));  // the name it made is freed
    // 8 x 8 DXT3 needs four 16-byte blocks, 64 bytes in all, so 32 are too few.
    EXPECT_THROW(CreateTexture(u"t", 8, 8, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, kDxt1.data(), 32), AssertionFailure);
    EXPECT_THROW(CreateSimpleTexture(4, 4, GL_BGRA, raw.data(), 32), AssertionFailure);
    // A 2 x 2 compressed image is one whole block.
    EXPECT_NE(CreateSimpleTexture(2, 2, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kDxt1.data(), 8), 0u);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTex, LoadGL2DMakesOneTexturePerImage)
{
    const std::vector<uint8_t> pack = ThreeImagePack();
    std::vector<uint8_t> dxt1Pixels, dxt3Pixels;
    DecompressDXT(kDxt1, dxt1Pixels, 8, 8, DXTKind1, true);
    DecompressDXT(kDxt3, dxt3Pixels, 4, 4, DXTKind3, true);

    // Plain and ZLIB-wrapped, with S3TC and without: the same pack.
    for (bool wrapped : {false, true}) {
        for (bool s3tc : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "wrapped " << wrapped << ", s3tc " << s3tc);
            S3TCSupported = s3tc;
            const std::u16string file = Save(dir / "pack.gl2d", wrapped ? MakeZlibContainer(pack) : pack);
            ScriptedDialogs dialogs;  // no message expected
            GLTextures t;
            LoadGL2D(t, file);
            EXPECT_EQ(t.name, file);
            ASSERT_EQ(t.items.size(), 3u);

            const Texrec& a = t.items[1];
            // The name field is read as exactly 20 bytes, which this name fills.
            EXPECT_EQ(std::string(a.name.data(), 20), "twenty-char-name-xyz");
            EXPECT_EQ(a.width, 4);
            EXPECT_EQ(a.dataSize, 64u);
            EXPECT_TRUE(a.hasAlpha);
            EXPECT_EQ(a.columns, 2);
            EXPECT_EQ(a.rows, 3);
            EXPECT_EQ(a.maxIndex, 5);
            ASSERT_EQ(a.atlas.size(), 1u);
            EXPECT_EQ(a.atlas[0].values[7], 8.0f);
            EXPECT_EQ(ctx.ReadTextureBGRA(a.texture), kRaw);  // file rows go up as they are, bottom row first

            EXPECT_FALSE(t.items[0].hasAlpha);
            GLint internal = 0;
            gl.glBindTexture(GL_TEXTURE_2D, t.items[0].texture);
            gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
            // The first image stays in S3TC form only when S3TC is on. Otherwise it was decoded
            // first, so its read-back matches the software decoder exactly.
            EXPECT_EQ(internal == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, s3tc);
            if (s3tc) {
                ExpectNear(ctx.ReadTextureBGRA(t.items[0].texture), dxt1Pixels, 8);
            } else {
                EXPECT_EQ(ctx.ReadTextureBGRA(t.items[0].texture), dxt1Pixels);
                EXPECT_EQ(ctx.ReadTextureBGRA(t.items[2].texture), dxt3Pixels);
            }

            const GLuint first = t.items[0].texture;
            // FreeGL2D empties the record and deletes its textures, so the old name is no longer a
            // texture.
            FreeGL2D(t);
            EXPECT_TRUE(t.items.empty());
            EXPECT_TRUE(t.name.empty());
            EXPECT_FALSE(gl.glIsTexture(first));
        }
    }
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTex, SimpleUploadAndTheStateCreateTextureSets)
{
    // BGRA goes up as it is, rows as given.
    const std::vector<uint8_t> raw = Raw(4, 2);
    EXPECT_EQ(ctx.ReadTextureBGRA(CreateSimpleTexture(4, 2, GL_BGRA, raw.data(), int64_t(raw.size()))), raw);

    // The parameter queries below read the texture that CreateTexture left bound.
    CreateTexture(u"t", 4, 2, GL_BGRA, raw.data(), int64_t(raw.size()));
    GLint minFilter = 0, wrapS = 0, wrapT = 0, envMode = 0;
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    // Not in our table (nothing but this check reads it back).
    using GetTexEnviv = void (*)(GLenum, GLenum, GLint*);
    const auto getTexEnviv =
        reinterpret_cast<GetTexEnviv>(QOpenGLContext::currentContext()->getProcAddress("glGetTexEnviv"));
    ASSERT_NE(getTexEnviv, nullptr);
    getTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(envMode, GL_MODULATE);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTex, LoadGL2DIntoAFilledRecordFreesItsTextures)
{
    const std::u16string file = Save(dir / "pack.gl2d", ThreeImagePack());
    ScriptedDialogs dialogs;
    GLTextures t;
    LoadGL2D(t, file);
    std::vector<GLuint> first;
    for (const Texrec& item : t.items) first.push_back(item.texture);
    // The second load into the same record must release the first load's textures. A name the
    // driver reused for the new ones is skipped, because it is a live texture again.
    LoadGL2D(t, file);
    ASSERT_EQ(t.items.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(gl.glIsTexture(t.items[i].texture));
        if (std::find_if(t.items.begin(), t.items.end(), [&](const Texrec& r) { return r.texture == first[i]; }) ==
            t.items.end())
            EXPECT_FALSE(gl.glIsTexture(first[i])) << i;
    }
    FreeGL2D(t);
}

TEST_F(GLTex, LoadGL2DFailuresKeepTheImagesBefore)
{
    // A pack whose middle image is not a power of two (64 x 48 raw; 8 x 12 DXT1, named after the pack and
    // its index on both upload paths): its texture name is freed, and the images after it stay empty.
    const std::vector<uint8_t> blocks(DXTDataSize(8, 12, DXTKind1), 0);
    GL2DImageSource dxtImages[2];
    dxtImages[0] = {GL2DData::Raw32, 4, 4, "raw", false, 0, 0, 0, {}, kRaw};
    dxtImages[1] = {GL2DData::DXT1, 8, 12, "npot", false, 0, 0, 0, {}, blocks};
    const std::vector<uint8_t> dxtPack = WriteGL2D(dxtImages);
    struct Npot {
        const char* what;
        std::vector<uint8_t> bytes;
        bool s3tc;
        std::u16string nameSuffix;  // after the file name
        std::u16string sides;
        size_t items;
    };
    // In the raw case the failing image is the middle of three with a side of 48. In the DXT cases
    // it is the second of two, with a side of 12, and is named as subimage 1. items is the record
    // count, which stays at the pack's count.
    const Npot npots[] = {
        {"raw", ThreeImagePack(64, 48, Raw(64, 48)), true, u"", u"64 x 48", 3},
        {"DXT1 by S3TC", dxtPack, true, u" subimage 1", u"8 x 12", 2},
        {"DXT1 decoded", dxtPack, false, u" subimage 1", u"8 x 12", 2},
    };
    for (const Npot& c : npots) {
        SCOPED_TRACE(c.what);
        S3TCSupported = c.s3tc;
        const std::u16string file = Save(dir / "npot.gl2d", c.bytes);
        ScriptedDialogs dialogs;
        // Two Ok answers are queued: one for the NPOT warning and one for the failure report.
        dialogs.AnswerMessage(DialogButton::Ok).AnswerMessage(DialogButton::Ok);
        GLTextures t;
        LoadGL2D(t, file);
        const auto texts = dialogs.MessageTexts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], u"This is not funny, NPOT textures are not to be used for a reason!\r" + file + c.nameSuffix);
        const std::u16string failed = u"Loading GL2D FAILED: " + file + u" = Texture " + file + c.nameSuffix +
                                      u" = NOT POWER OF TWO: " + c.sides + u" (GL_Tex.cpp, line ";
        // Only the start is compared, because the text goes on with a source line number.
        EXPECT_EQ(texts[1].substr(0, failed.size()), failed) << UTF16ToUTF8(texts[1]);
        ASSERT_EQ(t.items.size(), c.items);
        EXPECT_NE(t.items[0].texture, 0u);
        EXPECT_NE(t.items[0].width, 0);  // filled before the failure
        EXPECT_EQ(t.items[1].texture, 0u);
        EXPECT_EQ(t.items[1].width, 0);
        for (size_t k = 2; k < t.items.size(); ++k) EXPECT_EQ(t.items[k].texture, 0u);
        // Names are handed out in order: the one made for the failing image is the next one.
        EXPECT_FALSE(gl.glIsTexture(t.items[0].texture + 1));
        FreeGL2D(t);
    }

    const std::vector<uint8_t> pack = ThreeImagePack();
    // This is the offset of the second image's record, past the file header, the first image
    // header and the 32 DXT1 bytes. Its first four bytes are the image tag.
    const size_t secondRecord = GL2DFileHeaderSize + GL2DImageHeaderSize + kDxt1.size();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::u16string> messageStarts;  // "%f" stands for the file name
        size_t items;
        size_t textured;
    };
    std::vector<uint8_t> badTag = pack;
    badTag[0] = 'X';
    std::vector<uint8_t> cut(pack.begin(), pack.end() - 5);
    std::vector<uint8_t> unknownTag = pack;
    std::memcpy(unknownTag.data() + secondRecord, "DXT5", 4);
    std::vector<uint8_t> lyingCount = pack;
    // Byte 4 starts the image count, as the header-only case shows by zeroing it. 0xFF there
    // claims more images than the file holds, and 0x80 in byte 7 makes the count negative.
    lyingCount[4] = 0xFF;
    std::vector<uint8_t> negativeCount = pack;
    negativeCount[7] = 0x80;
    std::vector<uint8_t> empty(pack.begin(), pack.begin() + GL2DFileHeaderSize);
    empty[4] = 0;
    // A bad file tag only warns, and all three images still load. An unknown image tag is skipped
    // without a message, leaving three records with two textures. A cut in the last image keeps
    // the two before it, and a bad count loads nothing.
    const Case cases[] = {
        {"file tag", badTag, {u"GL2D \"%f\" is probably invalid"}, 3, 3},
        {"cut in the last image's data", cut, {u"Loading GL2D FAILED: %f = "}, 2, 2},
        {"unknown image tag", unknownTag, {}, 3, 2},
        {"count beyond the file", lyingCount, {u"Loading GL2D FAILED: %f = "}, 0, 0},
        {"negative count", negativeCount, {u"Loading GL2D FAILED: %f = "}, 0, 0},
        {"header only, count 0", empty, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string file = Save(dir / "case.gl2d", c.bytes);
        ScriptedDialogs dialogs;
        // One Ok is queued per expected message, and %f in each expected start is replaced by the
        // saved path.
        for (size_t k = 0; k < c.messageStarts.size(); ++k) dialogs.AnswerMessage(DialogButton::Ok);
        GLTextures t;
        LoadGL2D(t, file);
        EXPECT_EQ(t.items.size(), c.items);
        size_t textured = 0;
        for (const Texrec& r : t.items) textured += r.texture != 0;
        EXPECT_EQ(textured, c.textured);
        const auto texts = dialogs.MessageTexts();
        ASSERT_EQ(texts.size(), c.messageStarts.size());
        for (size_t k = 0; k < texts.size(); ++k) {
            std::u16string start = c.messageStarts[k];
            start.replace(start.find(u"%f"), 2, file);
            EXPECT_EQ(texts[k].substr(0, start.size()), start) << UTF16ToUTF8(texts[k]);
        }
        FreeGL2D(t);
    }

    // A file that is not there.
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(DialogButton::Ok);
    GLTextures t;
    const std::u16string missing = (dir / "missing.gl2d").u16string();
    LoadGL2D(t, missing);
    EXPECT_TRUE(t.items.empty());
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    // rfind from position 0 returns 0 only when the text begins with the expected prefix.
    EXPECT_EQ(dialogs.MessageTexts()[0].rfind(u"Loading GL2D FAILED: " + missing + u" = ", 0), 0u);
}
