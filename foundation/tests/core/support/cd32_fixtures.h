// Small cd32 sprites built in test code: a byte builder for hand-assembled records and a sprite
// maker for the model side.
#pragma once

#include "cd32_format.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends little-endian fields to a byte vector, for fixtures written out by hand.
struct Cd32Bytes {
    std::vector<uint8_t> bytes;

    Cd32Bytes& Tag(const char* t)
    {
        bytes.insert(bytes.end(), t, t + 4);
        return *this;
    }
    Cd32Bytes& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Cd32Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Cd32Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Cd32Bytes& F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
    Cd32Bytes& Fill(size_t n, uint8_t v)
    {
        bytes.insert(bytes.end(), n, v);
        return *this;
    }
};

inline Tfile TfileOf(const std::vector<uint8_t>& bytes)
{
    Tfile f;
    f.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    f.Seek(0, 0);
    return f;
}

inline std::vector<uint8_t> BytesOf(const Tfile& f) { return {f.Bytes().begin(), f.Bytes().end()}; }

// Pixels of a w x h block whose every byte tells its position (seeded so that slots differ).
inline std::vector<uint8_t> PatternPixels(int w, int h, uint8_t seed)
{
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + seed);
    return px;
}

// A side x side block of four colours, rows top-down: top left red, top right green, bottom left blue,
// bottom right yellow, all opaque. A picture flipped, mirrored or turned puts a colour elsewhere.
inline std::vector<uint8_t> QuadrantPixels(int side)
{
    std::vector<uint8_t> px;
    px.reserve(size_t(side) * size_t(side) * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2, bottom = y >= side / 2;
            const uint8_t r = right == bottom ? 255 : 0, g = right ? 255 : 0, b = bottom && !right ? 255 : 0;
            px.insert(px.end(), {b, g, r, 255});  // blue, green, red, alpha
        }
    return px;
}

inline void UseSlot(Cd32Sprite& s, int slot, Cd32Rect r, uint8_t seed = 0)
{
    Cd32Slot& block = s.Slots[size_t(slot)];
    block.Used = true;
    block.Rect = r;
    block.Pixels = PatternPixels(r.Right - r.Left, r.Bottom - r.Top, seed);
}

inline Tdummy MakeDummy(uint8_t type, float x, float y, std::vector<Vector2> points = {})
{
    Tdummy d;
    d.Type = type;
    d.X = x;
    d.Y = y;
    d.Points = std::move(points);
    d.VertexCount = static_cast<int32_t>(d.Points.size());
    d.ExtraSize = Cd32DummyExtraSize;
    return d;
}

// A clean image of w x h and the given dummies.
inline Cd32Sprite CleanSprite(int w, int h, std::vector<Tdummy> dummies = {})
{
    Cd32Sprite s;
    UseSlot(s, 0, {0, 0, w, h});
    s.Dummies = std::move(dummies);
    return s;
}
