// Draws the editor's icon pack, editorobjects.gl2d: the images the map view draws its selection box,
// road network, object markers, pedestrian marks and material views with, at fixed indexes.
//
//     make_editorobjects <output file>
//
// Every picture is drawn here from simple shapes, so the pack is the same on every build.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "GL2D_format.h"
#include "sys_file.h"

namespace {

// Every picture is Size by Size pixels; main writes this as each image's width and height, and
// Picture's buffer and indexing assume it.
constexpr int Size = 64;

// Straight 8-bit channels with alpha defaulting to 255, so a default Rgba is opaque black;
// Material starts from that before overwriting every pixel.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A picture held top row first.
class Picture {
public:
    // Fills all 4096 pixels with one colour; the default argument gives an opaque black picture.
    explicit Picture(Rgba fill = {}) : px_(Size * Size, fill) {}

    void Set(int x, int y, Rgba c)
    {
        // Pixels outside 0..63 are dropped, which lets Rect, Frame and the diagonals in
        // UnknownObject run past the edges without their own checks.
        if (x >= 0 && y >= 0 && x < Size && y < Size) px_[size_t(y) * Size + x] = c;
    }
    // Unlike Set, Get does no bounds check, so x and y must already be in 0..63.
    Rgba Get(int x, int y) const { return px_[size_t(y) * Size + x]; }
    // Replaces each pixel, row by row, with f(x, y, old); shapes return old where they leave a
    // pixel alone, so later calls paint over earlier ones.
    template <class F>
    void Each(F f)
    {
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) px_[size_t(y) * Size + x] = f(x, y, px_[size_t(y) * Size + x]);
    }
    // Both corners are inclusive, so Rect(0, 0, 0, 0) sets one pixel; with x0 > x1 or y0 > y1
    // nothing is drawn.
    void Rect(int x0, int y0, int x1, int y1, Rgba c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    // Draws width nested one-pixel rings, the outermost inset pixels from the edge; Frame(0, 4, c)
    // covers rows and columns 0..3 and 60..63.
    void Frame(int inset, int width, Rgba c)
    {
        for (int i = 0; i < width; ++i) {
            const int lo = inset + i;
            const int hi = Size - 1 - inset - i;
            Rect(lo, lo, hi, lo, c);
            Rect(lo, hi, hi, hi, c);
            Rect(lo, lo, lo, hi, c);
            Rect(hi, lo, hi, hi, c);
        }
    }
    // A filled disc (radius r) around the pixel centre (cx, cy).
    void Disc(double cx, double cy, double r, Rgba c)
    {
        // Each pixel's centre (x + 0.5, y + 0.5) is tested, so Disc(32, 32, r) is centred on the
        // corner shared by pixels 31 and 32 and is symmetric on the 64-pixel grid.
        Each([&](int x, int y, Rgba old) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r ? c : old; });
    }

    // Blue, green, red, alpha bytes, top row first.
    std::vector<uint8_t> BGRA() const
    {
        std::vector<uint8_t> out;
        out.reserve(px_.size() * 4);
        // Four bytes per pixel in B, G, R, A order, keeping px_'s top-row-first order.
        for (const Rgba& p : px_) out.insert(out.end(), {p.b, p.g, p.r, p.a});
        return out;
    }

private:
    std::vector<Rgba> px_;
};

// Small deterministic noise for the surface materials: 0..1 per pixel and seed.
double Noise(int x, int y, uint32_t seed)
{
    // Unsigned multiplication wraps modulo 2^32, so the value depends only on x, y and seed and
    // repeats exactly on every run.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Only the low 16 bits are kept, giving 0 to 1 inclusive in steps of 1/65535.
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

Rgba Shade(Rgba c, double f)
{
    // Scales r, g and b by f, rounds, clamps to 0..255 and keeps alpha; the red lamp {230, 30, 30}
    // at 1.6 gives 368 clamped to 255, so its highlight is {255, 48, 48}.
    auto s = [f](uint8_t v) { return uint8_t(std::clamp(int(std::lround(v * f)), 0, 255)); };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

const Rgba Clear{0, 0, 0, 0};
const Rgba White{255, 255, 255, 255};
const Rgba Black{0, 0, 0, 255};

Picture SelectionBox()
{
    // A faint white fill at alpha 48 under a 4-pixel near-opaque white border, with a one-pixel
    // dark line just inside at inset 4.
    Picture p(Rgba{255, 255, 255, 48});
    p.Frame(0, 4, Rgba{255, 255, 255, 230});
    p.Frame(4, 1, Rgba{40, 40, 40, 160});
    return p;
}

// An arrow pointing to the bottom of the picture: the texture's t = 0 edge, which the marker turns
// towards the node the link runs to.
Picture RoadArrow()
{
    Picture p(Clear);
    p.Each([](int x, int y, Rgba old) {
        const double dx = std::fabs(x + 0.5 - Size / 2.0);
        // dx is the pixel centre's distance from the vertical midline: white within 4, a black
        // outline out to 6; rows 0..3 and 60..63 stay clear.
        if (y >= 4 && y < 34) return dx < 4 ? White : (dx < 6 ? Black : old);  // the shaft
        if (y >= 34 && y < 60) {
            // The half-width is 28.6 at y = 34 and drops 1.1 per row; since dx is never below 0.5,
            // rows 58 and 59 have no white core and the tip is black only.
            const double wing = (60 - y) * 1.1;  // the head narrows to its tip
            return dx < wing - 2 ? White : (dx < wing ? Black : old);
        }
        return old;
    });
    return p;
}

Picture RoadNode()
{
    Picture p(Clear);
    // Discs are painted largest first, each over the last, leaving a black ring from 23 to 26,
    // white to 10, black from 7 to 10 and a white centre.
    p.Disc(32, 32, 26, Black);
    p.Disc(32, 32, 23, White);
    p.Disc(32, 32, 10, Black);
    p.Disc(32, 32, 7, White);
    return p;
}

Picture TrafficLight(Rgba lamp)
{
    Picture p(Clear);
    // The dark housing spans columns 18..45 and rows 4..59, wide enough for the radius-11 lamp;
    // the brighter spot sits up and left of the lamp's centre.
    p.Rect(18, 4, 45, 59, Rgba{30, 30, 30, 255});
    p.Disc(32, 32, 11, lamp);
    p.Disc(29, 29, 3, Shade(lamp, 1.6));
    return p;
}

Picture UnknownObject()
{
    Picture p(Clear);
    p.Rect(6, 6, 57, 57, Rgba{255, 0, 255, 200});
    p.Frame(6, 3, Black);
    // Two 5-pixel-wide diagonals, from (9, 9) to (54, 54) and from (54, 9) to (9, 54), cross
    // inside the frame; w shifts each point sideways.
    for (int i = 9; i < 55; ++i)
        for (int w = -2; w <= 2; ++w) {
            p.Set(i + w, i, Black);
            p.Set(Size - 1 - i + w, i, Black);
        }
    return p;
}

Picture Plain(Rgba c)
{
    return Picture(c);
}

Picture OverlayBase()
{
    Picture p(White);
    p.Frame(0, 2, Rgba{150, 150, 150, 255});
    return p;
}

// Footprints over a see-through lid.
Picture PedestrianMark()
{
    Picture p(Clear);
    const Rgba foot{255, 255, 255, 200};
    // Four footprints alternate left and right down the picture; each is an ellipse with radii 5
    // across and 8 down, plus a radius-3 toe centred 11 pixels above.
    for (const auto& [x, y] : std::array<std::pair<double, double>, 4>{{{20, 14}, {40, 26}, {22, 38}, {42, 50}}}) {
        p.Each([&](int px, int py, Rgba old) {
            const double dx = (px + 0.5 - x) / 5.0;
            const double dy = (py + 0.5 - y) / 8.0;
            return dx * dx + dy * dy <= 1 ? foot : old;
        });
        p.Disc(x, y - 11, 3, foot);
    }
    return p;
}

// Surface materials 0 to 10, in the order of their numbers.
Picture Material(int m)
{
    // Every case below sets every pixel and ignores the old value, so the black start never shows.
    Picture p;
    switch (m) {
    case 0:  // pavement: slabs
        p.Each([](int x, int y, Rgba) {
            // Joints fall on rows and columns 0, 16, 32 and 48, giving 16-pixel slabs.
            const bool joint = x % 16 == 0 || y % 16 == 0;
            return joint ? Rgba{120, 120, 120, 255} : Shade(Rgba{190, 190, 185, 255}, 0.92 + 0.08 * Noise(x, y, 1));
        });
        break;
    case 1:  // road: asphalt with a dashed line
        p.Each([](int x, int y, Rgba) {
            // The four-pixel yellow line down columns 30..33 is drawn where y / 8 is even: rows
            // 0..7, 16..23, 32..39 and 48..55.
            const bool line = x >= 30 && x <= 33 && (y / 8) % 2 == 0;
            return line ? Rgba{230, 200, 40, 255} : Shade(Rgba{60, 60, 64, 255}, 0.85 + 0.3 * Noise(x, y, 2));
        });
        break;
    case 2:  // grass
        p.Each([](int x, int y, Rgba) { return Shade(Rgba{60, 150, 50, 255}, 0.75 + 0.45 * Noise(x, y, 3)); });
        break;
    case 3:  // dirt
        // Halving the coordinates gives each 2 by 2 block one noise value, so dirt is coarser than
        // grass.
        p.Each([](int x, int y, Rgba) { return Shade(Rgba{130, 95, 60, 255}, 0.7 + 0.5 * Noise(x / 2, y / 2, 4)); });
        break;
    case 4:  // metal: plates with rivets
        p.Each([](int x, int y, Rgba) {
            if (x % 32 == 0 || y % 32 == 0) return Rgba{90, 95, 100, 255};
            // Rivets sit 4 pixels in from each plate corner, at rows and columns 4, 28, 36 and 60.
            if ((x % 32 == 4 || x % 32 == 28) && (y % 32 == 4 || y % 32 == 28)) return Rgba{220, 225, 230, 255};
            return Shade(Rgba{160, 165, 170, 255}, 0.95 + 0.1 * double((x + y) % 8) / 8);
        });
        break;
    case 5:  // water: waves
        p.Each([](int x, int y, Rgba) {
            // The inner sine shifts each row by up to 6 pixels, bending the stripes; brightness
            // runs from 0.65 to 1.05 of the base.
            const double wave = std::sin((x + 6 * std::sin(y * 0.4)) * 0.3);
            return Shade(Rgba{40, 90, 200, 255}, 0.85 + 0.2 * wave);
        });
        break;
    case 6:  // electrified: warning stripes
        p.Each([](int x, int y, Rgba) { return ((x + y) / 8) % 2 == 0 ? Rgba{240, 210, 20, 255} : Black; });
        break;
    case 7:  // wood: planks
        p.Each([](int x, int y, Rgba) {
            if (y % 16 == 0) return Rgba{70, 45, 25, 255};
            const double grain = 0.85 + 0.15 * std::sin(x * 0.35 + (y / 16) * 1.7 + Noise(x / 8, y, 7));
            return Shade(Rgba{160, 110, 60, 255}, grain);
        });
        break;
    case 8:  // solid except for bullets: a fence grid
        p.Each([](int x, int y, Rgba) {
            return (x % 8 < 2 || y % 8 < 2) ? Rgba{60, 70, 90, 255} : Rgba{170, 200, 230, 255};
        });
        break;
    case 9:  // mirage: a pale checker
        p.Each([](int x, int y, Rgba) {
            return ((x / 8 + y / 8) % 2 == 0) ? Rgba{200, 160, 230, 255} : Rgba{245, 235, 250, 255};
        });
        break;
    // Any m other than 0..9 lands here, including the 10 that EditorImages passes.
    default:  // concrete wall: blocks in running bond
        p.Each([](int x, int y, Rgba) {
            const int row = y / 16;
            // Odd block rows shift by 16, half a 32-pixel block, so vertical joints alternate
            // between rows.
            const int xx = x + (row % 2) * 16;
            const bool joint = y % 16 == 0 || xx % 32 == 0;
            return joint ? Rgba{100, 100, 100, 255} : Shade(Rgba{175, 170, 165, 255}, 0.9 + 0.15 * Noise(x, y, 10));
        });
        break;
    }
    return p;
}

struct Entry {
    std::string name;
    Picture picture;
    bool alpha;
};

// Entries go to WriteGL2D in push order, and the trailing numbers record each position; inserting
// an entry moves every later one.
std::vector<Entry> EditorImages()
{
    std::vector<Entry> e;
    e.push_back({"selection", SelectionBox(), true});              // 0
    e.push_back({"road_arrow", RoadArrow(), true});                // 1
    e.push_back({"road_start", RoadNode(), true});                 // 2
    e.push_back({"pick_plain", Plain(White), false});              // 3
    e.push_back({"light_side_a", TrafficLight({230, 30, 30, 255}), true});  // 4
    e.push_back({"light_side_b", TrafficLight({30, 220, 60, 255}), true});  // 5
    e.push_back({"unknown_object", UnknownObject(), true});        // 6
    e.push_back({"spare", Plain(Rgba{128, 128, 128, 255}), false});  // 7
    e.push_back({"overlay_base", OverlayBase(), false});           // 8
    e.push_back({"pedestrians", PedestrianMark(), true});          // 9
    for (int m = 0; m <= 10; ++m) e.push_back({"material_" + std::to_string(m), Material(m), false});  // 10..20
    return e;
}

}  // namespace

int main(int argc, char** argv)
{
    // Anything but exactly one argument prints usage and exits with 2, kept apart from the 1 used
    // when building or writing fails.
    if (argc != 2) {
        std::fputs("usage: make_editorobjects <output.gl2d>\n", stderr);
        return 2;
    }
    // Any std::exception from drawing, encoding or saving is caught below and reported with its
    // message.
    try {
        const std::vector<Entry> images = EditorImages();
        std::vector<std::vector<uint8_t>> pixels;
        std::vector<GL2DImageSource> sources;
        for (const Entry& e : images) pixels.push_back(e.picture.BGRA());
        for (size_t i = 0; i < images.size(); ++i) {
            GL2DImageSource s;
            s.kind = GL2DData::Raw32;
            s.width = Size;
            s.height = Size;
            s.name = images[i].name;
            s.alpha = images[i].alpha;
            s.data = pixels[i];
            // Marks the rows as top row first, matching the order BGRA writes them.
            s.rawTopDown = true;
            sources.push_back(s);
        }
        SaveBytesToFile(argv[1], WriteGL2D(sources));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_editorobjects: %s\n", e.what());
        return 1;
    }
    return 0;
}
