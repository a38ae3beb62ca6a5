/*
 * Tests the image record of a texture pack: initialising an image, writing and reading its binary
 * record, the pixel operations, drawing, import and export, and naming. A record is a 58-byte
 * header (four-byte tag, width, height, data size, a 20-byte name field, alpha flag, columns,
 * rows, max index, atlas count, 16 zero bytes), then 32 bytes per atlas rectangle, then the pixels
 * with the bottom row first. Raw images keep only their bitmap. Compressed images also keep DXT
 * blocks in data, which SaveToStream writes as they are. Several tests check that the bitmap keeps
 * its exact pixels while ShownPicture matches StoredPicture.
 */
#include "u_forge_image.h"

#include "DXT_decode.h"
#include "img_codecs.h"
#include "support/forge_fixtures.h"
#include "sys_errors.h"
#include "temp_folder.h"
#include "u_forge_compress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace {

// Turns hex text into bytes, skipping spaces and newlines. Pairs are taken two characters at a
// time, so every run between separators needs an even number of digits. For example, "0100 0300"
// gives 01 00 03 00.
std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> out;
    for (const char* p = text; *p;) {
        if (*p == ' ' || *p == '\n') {
            ++p;
            continue;
        }
        out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// One atlas rectangle of eight floats, which a record stores as its 32 raw bytes. For example,
// 1.5f appears little-endian as 0000C03F.
const IOffsettedRect kRect{{1.5f, 2.25f, 10, 20, 0, 1, 2, 3}};

// 2 x 2: top row A1B2C3D4 01020304, bottom row 05060708 090A0B0C.
TTeximagepack Raw2x2()
{
    TTeximagepack img;
    img.bitmap.SetSize(2, 2);
    img.bitmap.SetPixel(0, 0, 0xA1B2C3D4);
    img.bitmap.SetPixel(1, 0, 0x01020304);
    img.bitmap.SetPixel(0, 1, 0x05060708);
    img.bitmap.SetPixel(1, 1, 0x090A0B0C);
    return img;
}

// Colours and alphas (holes and opaque pixels in DXT1) that no DXT block keeps exactly.
TImage32 LossyPicture(int w, int h)
{
    TImage32 pic = PatternPicture(w, h);
    // Byte 3 of every four is a pixel's alpha, so alpha becomes i * 9 cut to a byte. That gives 27
    // for the first pixel, 63 for the second and 23 for the eighth (279 - 256).
    for (size_t i = 3; i < pic.ByteSize(); i += 4) pic.Bits()[i] = uint8_t(i * 9);
    return pic;
}

// Little-endian reads of the record's 16- and 32-bit fields. U32 joins two U16 reads, low half
// first.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | uint32_t(U16(b, at + 2)) << 16; }

}  // namespace

TEST(ForgeImage, InitGivesATransparent32x32RawImage)
{
    TTeximagepack img;
    img.name = "x";
    img.compression = CompressionDXT1;
    // Init must also clear the name and the compression set just above, not only the pixels.
    img.Init();
    EXPECT_EQ(img.bitmap, TImage32(32, 32));
    EXPECT_TRUE(img.name.empty() && img.data.empty() && img.atlas.empty());
    EXPECT_EQ(img.compression, CompressionNone);
    EXPECT_FALSE(img.alpha);
}

TEST(ForgeImage, RawRecordIsByteExactWithBottomRowFirst)
{
    TTeximagepack img = Raw2x2();
    img.name = "ab";
    img.alpha = true;
    img.columns = 3;
    img.rows = 2;
    img.maxIndex = 5;
    img.atlas = {kRect};
    std::vector<uint8_t> out;
    img.SaveToStream(out);
    // The expected bytes are: the tag, 2 x 2, a data size of 16, "ab" padded to 20 bytes, alpha 1,
    // columns 3, rows 2, max index 5, an atlas count of 1, 16 zero bytes, kRect, and then the
    // bottom row 05060708 090A0B0C before the top row, each pixel little-endian.
    EXPECT_EQ(out, Hex("33324250 0200 0200 10000000"
                       "6162 000000000000000000000000000000000000"
                       "0100 0300 0200 0500 0100 00000000000000000000000000000000"
                       "0000C03F 00001040 00002041 0000A041 00000000 0000803F 00000040 00004040"
                       "08070605 0C0B0A09 D4C3B2A1 04030201"));
}

TEST(ForgeImage, RecordFixturesReadBackFieldByField)
{
    struct Kind {
        const char* tag;
        uint8_t mode;
    };
    const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    for (const Kind kind : {Kind{"32BP", CompressionNone}, Kind{"DXT1", CompressionDXT1}, Kind{"DXT3", CompressionDXT3}}) {
        // Lengths 19, 20 and 25 fall below, at and past the 20-byte name field. A 20-character
        // name fills it with no terminating zero, and 25 is cut to 20.
        for (size_t len : {0, 19, 20, 25}) {
            SCOPED_TRACE(std::string(kind.tag) + " name of " + std::to_string(len));
            TTeximagepack img = kind.mode == CompressionNone ? Raw2x2() : TTeximagepack();
            img.name = name25.substr(0, len);
            // Odd lengths set the alpha flag, so each tag is written with both flag values.
            img.alpha = len % 2 == 1;
            img.columns = 3;
            img.rows = 2;
            img.maxIndex = 5;
            img.atlas = {kRect};
            std::vector<uint8_t> pixels;
            if (kind.mode == CompressionNone) {
                pixels = Hex("08070605 0C0B0A09 D4C3B2A1 04030201");
            } else {
                img.bitmap.SetSize(4, 4);
                img.compression = kind.mode;
                // Blocks supplied as they are: red/blue end points, mixed indices, DXT3 alpha ramp.
                img.data = kind.mode == CompressionDXT1 ? Hex("00F8 1F00 E4E4 1B1B")
                                                        : Hex("1032 5476 98BA DCFE 00F8 1F00 E4E4 1B1B");
                // A compressed record's pixel part is its blocks byte for byte: 8 bytes for a 4 x
                // 4 DXT1 block and 16 for DXT3.
                pixels = img.data;
            }
            std::vector<uint8_t> out;
            img.SaveToStream(out);

            // That is 58 header bytes, 32 for the one atlas rectangle, then the pixel bytes.
            ASSERT_EQ(out.size(), 58u + 32 + pixels.size());
            EXPECT_EQ(std::memcmp(out.data(), kind.tag, 4), 0);
            EXPECT_EQ(U16(out, 4), img.bitmap.Width());
            EXPECT_EQ(U16(out, 6), img.bitmap.Height());
            EXPECT_EQ(U32(out, 8), pixels.size());
            std::string field(20, '\0');
            // The expected name field holds the name's first bytes, at most 20, followed by zeros.
            std::memcpy(field.data(), img.name.data(), std::min<size_t>(len, 20));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 12), 20), field);
            EXPECT_EQ(U16(out, 32), img.alpha ? 1 : 0);
            EXPECT_EQ(U16(out, 34), 3);
            EXPECT_EQ(U16(out, 36), 2);
            EXPECT_EQ(U16(out, 38), 5);
            EXPECT_EQ(U16(out, 40), 1);
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 42, out.begin() + 58), std::vector<uint8_t>(16, 0));
            EXPECT_EQ(std::memcmp(out.data() + 58, &kRect, 32), 0);
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 90, out.end()), pixels);

            TTeximagepack back;
            size_t pos = 0;
            back.LoadFromStream(out, pos);
            // The reader must stop exactly at the record's end, so records in a pack can be read
            // back to back.
            EXPECT_EQ(pos, out.size());
            EXPECT_EQ(back.name, img.name.substr(0, 20));
            EXPECT_EQ(back.alpha, img.alpha);
            EXPECT_EQ(back.columns, 3);
            EXPECT_EQ(back.rows, 2);
            EXPECT_EQ(back.maxIndex, 5);
            ASSERT_EQ(back.atlas.size(), 1u);
            EXPECT_EQ(std::memcmp(&back.atlas[0], &kRect, 32), 0);
            EXPECT_EQ(back.compression, kind.mode);
            if (kind.mode == CompressionNone) {
                EXPECT_EQ(back.bitmap, img.bitmap);
            } else {
                EXPECT_EQ(back.data, img.data);
                std::vector<uint8_t> decoded;
                DecompressDXT(img.data, decoded, 4, 4, kind.mode, kind.mode == CompressionDXT3);
                // The first decoded row is the picture's bottom row.
                EXPECT_EQ(std::memcmp(back.bitmap.Row(3), decoded.data(), 16), 0);
                // Row 0, the top, is the last of the four decoded rows, 48 bytes in.
                EXPECT_EQ(std::memcmp(back.bitmap.Row(0), decoded.data() + 48, 16), 0);
            }
        }
    }
}

TEST(ForgeImage, TagDecidesHowTheRecordIsRead)
{
    struct Case {
        const char tag[5];
        uint8_t mode;
    };
    // DXT5 records are read as DXT3. The last case, whose tag bytes are all zero, is read as raw
    // like 32BP.
    for (const Case& c : {Case{"DXT1", 1}, Case{"DXT3", 3}, Case{"DXT5", 3}, Case{"32BP", 0}, Case{{0, 0, 0, 0, 0}, 0}}) {
        SCOPED_TRACE(c.mode);
        // A 4 x 4 record of the tag's size whose blocks are all red, retagged; raw rows are 0x7F bytes.
        TTeximagepack src;
        src.bitmap.SetSize(4, 4);
        src.compression = c.mode == CompressionDXT1 ? CompressionDXT1 : CompressionDXT3;
        // Both end colours are 0xF800, which is pure red in 565, and all indices are 0. The DXT3
        // alpha nibbles are all F. Widened without bit replication the red becomes 0xF8, so the
        // first pixel reads 0xFFF80000.
        src.data = c.mode == CompressionDXT1 ? Hex("00F8 00F8 0000 0000") : Hex("FFFF FFFF FFFF FFFF 00F8 00F8 0000 0000");
        std::vector<uint8_t> rec;
        src.SaveToStream(rec);
        std::memcpy(rec.data(), c.tag, 4);
        // A raw read takes 4 x 4 x 4 bytes after the header, whatever the data size field says (16
        // here). Only the added bytes are 0x7F, but the top row is stored last and lies wholly
        // inside them.
        if (c.mode == CompressionNone) rec.resize(58 + 4 * 4 * 4, 0x7F);  // the data size is not used

        // Read into an image that was compressed and had an atlas before.
        TTeximagepack img;
        img.compression = CompressionDXT1;
        img.atlas = {kRect};
        size_t pos = 0;
        img.LoadFromStream(rec, pos);
        EXPECT_EQ(pos, rec.size());
        EXPECT_EQ(img.compression, c.mode);
        // These records state no atlas rectangles, so the atlas held before is dropped rather than
        // kept.
        EXPECT_TRUE(img.atlas.empty());
        EXPECT_EQ(img.bitmap.Pixel(0, 0), c.mode == CompressionNone ? 0x7F7F7F7Fu : 0xFFF80000u);
    }
}

TEST(ForgeImage, ShortRecordLeavesTheImageAsItWas)
{
    TTeximagepack src = Raw2x2();
    std::vector<uint8_t> rec;
    src.SaveToStream(rec);
    // Cutting the last pixel byte makes the read fail only after the whole header has been read.
    // The position and the image must still be untouched.
    rec.pop_back();
    TTeximagepack img = Raw2x2();
    img.name = "kept";
    size_t pos = 0;
    EXPECT_THROW(img.LoadFromStream(rec, pos), FileFormatError);
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(img.name, "kept");
    EXPECT_EQ(img.bitmap, Raw2x2().bitmap);
}

TEST(ForgeImage, PixelOperationsOnRawAndCompressedImages)
{
    // The bitmap must keep the pixels, what is shown (the blocks decoded) cannot.
    const TImage32 pic = LossyPicture(8, 8);
    struct Op {
        const char* name;
        void (TTeximagepack::*run)();
        TImage32 expected;
    };
    // flipped takes row 7 - y for each row y. opaque is pic with every alpha set to 255, which
    // ZeroAlpha must give. zero is a fresh 8 x 8 image, which ZeroAll must give.
    TImage32 flipped(8, 8), opaque = pic, zero(8, 8);
    for (int y = 0; y < 8; ++y) std::memcpy(flipped.Row(y), pic.Row(7 - y), pic.RowBytes());
    for (size_t i = 3; i < opaque.ByteSize(); i += 4) opaque.Bits()[i] = 255;
    const Op ops[] = {{"FlipVertical", &TTeximagepack::FlipVertical, flipped},
                      {"ZeroAlpha", &TTeximagepack::ZeroAlpha, opaque},
                      {"ZeroAll", &TTeximagepack::ZeroAll, zero}};

    for (const Op& op : ops) {
        for (uint8_t mode : {CompressionNone, CompressionDXT1, CompressionDXT3}) {
            SCOPED_TRACE(std::string(op.name) + " mode " + std::to_string(mode));
            TTeximagepack img;
            img.bitmap = pic;
            // The compressed cases start from the blocks of pic itself, so any change to data
            // below can only come from the operation.
            if (mode != CompressionNone) img.StoreBlocks(mode, CompressImageData(mode, pic));
            const std::vector<uint8_t> before = img.data;
            (img.*op.run)();
            EXPECT_EQ(img.bitmap, op.expected);
            if (mode == CompressionNone) {
                EXPECT_EQ(ShownPicture(img), img.bitmap);
                continue;
            }
            // The lossy picture's blocks differ after each operation, so unchanged data would mean
            // the blocks were not rebuilt.
            EXPECT_NE(img.data, before);
            EXPECT_EQ(img.data, CompressImageData(mode, op.expected));  // the blocks of the changed picture
            EXPECT_EQ(ShownPicture(img), StoredPicture(img));
        }
    }
}

// Flipping a compressed image twice gives its pixels back bit for bit: each flip compresses the
// bitmap's own pixels, never pixels decoded from blocks.
TEST(ForgeImage, FlippedTwiceACompressedImageHasItsPixelsBack)
{
    const TImage32 pic = LossyPicture(12, 8);
    for (uint8_t mode : {CompressionDXT1, CompressionDXT3}) {
        SCOPED_TRACE(int(mode));
        TTeximagepack img;
        img.bitmap = pic;
        img.StoreBlocks(mode, CompressImageData(mode, pic));
        // The blocks must first be shown to lose pixels. Otherwise getting pic back would not show
        // that the bitmap, rather than the decoded blocks, was flipped.
        ASSERT_NE(ShownPicture(img), pic);  // the blocks lose pixels
        img.FlipVertical();
        img.FlipVertical();
        EXPECT_EQ(img.bitmap, pic);
        EXPECT_EQ(img.data, CompressImageData(mode, pic));
        EXPECT_EQ(ShownPicture(img), StoredPicture(img));
    }
}

TEST(ForgeImage, DrawToShowsColoursOpaqueOrAlphaAsGrey)
{
    TTeximagepack img;
    img.bitmap.SetSize(2, 1);
    img.bitmap.SetPixel(0, 0, 0x80102030);
    img.bitmap.SetPixel(1, 0, 0x00FFFFFF);
    TImage32 view(7, 7);
    // DrawTo resizes the view to the image, from 7 x 7 to 2 x 1. Without the alpha view each
    // colour is drawn opaque, whatever its alpha.
    img.DrawTo(view, false);
    EXPECT_EQ(view.Width(), 2);
    EXPECT_EQ(view.Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(view.Pixel(1, 0), 0xFFFFFFFFu);
    // With the alpha view each pixel becomes an opaque grey of its alpha: 0x80 gives 808080 and
    // 0x00 gives black.
    img.DrawTo(view, true);
    EXPECT_EQ(view.Pixel(0, 0), 0xFF808080u);
    EXPECT_EQ(view.Pixel(1, 0), 0xFF000000u);
}

TEST(ForgeImage, ImportReplacesOnlyThePixelsAndRecompresses)
{
    const TempFolder temp;
    const std::filesystem::path& dir = temp.path();
    TImage32 pic(5, 3);
    pic.Fill(0xFF100408);
    SaveImageFile(pic, dir / "in.png");

    TTeximagepack img = Raw2x2();
    img.name = "keep";
    img.alpha = true;
    img.columns = 4;
    img.atlas = {kRect};
    img.compression = CompressionDXT1;
    // The image starts in DXT1 with blocks matching its bitmap, so the import must recompress in
    // that same mode.
    img.data = CompressImageData(CompressionDXT1, img.bitmap);
    img.ImportFromFile(dir / "in.png");
    EXPECT_EQ(img.bitmap, pic);
    EXPECT_EQ(img.data, CompressImageData(CompressionDXT1, pic));
    EXPECT_EQ(img.name, "keep");
    EXPECT_TRUE(img.alpha);
    EXPECT_EQ(img.columns, 4);
    EXPECT_EQ(img.atlas.size(), 1u);

    // An unreadable file changes nothing and names the file.
    const TTeximagepack before = img;
    // The same PNG bytes under a .bmp name must be refused with a FileFormatError that names the
    // file, and the image must stay as it was.
    std::filesystem::copy_file(dir / "in.png", dir / "in.bmp");
    try {
        img.ImportFromFile(dir / "in.bmp");
        ADD_FAILURE();
    } catch (const FileFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("in.bmp"), std::string::npos);
    }
    EXPECT_EQ(img.bitmap, before.bitmap);
    EXPECT_EQ(img.data, before.data);

    img.ExportToFile(dir / "out.tga");
    EXPECT_EQ(LoadImageFile(dir / "out.tga"), pic);

    // A see-through picture imported into a DXT1 image keeps its pixels and shows the hole the pack
    // stores; the export writes the pixels.
    pic.SetPixel(2, 1, 0x10100408);
    SaveImageFile(pic, dir / "hole.png");
    img.ImportFromFile(dir / "hole.png");
    EXPECT_EQ(img.bitmap, pic);
    // Alpha 0x10 takes DXT1's transparent index, which shows as transparent white. The opaque
    // pixels keep their colour because 0x100408 has no low bits to lose.
    EXPECT_EQ(ShownPicture(img).Pixel(2, 1), 0x00FFFFFFu);
    EXPECT_EQ(ShownPicture(img).Pixel(0, 0), 0xFF100408u);
    img.ExportToFile(dir / "hole.tga");
    EXPECT_EQ(LoadImageFile(dir / "hole.tga"), pic);
}

TEST(ForgeImage, TypedNamesAreCutToTwentyBytes)
{
    TTeximagepack img;
    // The UTF-16 name is stored one byte per character, with ß as 0xDF, and cut to 20 bytes:
    // "Stra" is 4, ß is 1 and "e mit sehr lang" is 15.
    img.SetNameFromUser(u"Stra\u00DFe mit sehr langem Namen");
    EXPECT_EQ(img.name, std::string("Stra\xDF" "e mit sehr lang"));
    EXPECT_EQ(img.name.size(), 20u);
}
