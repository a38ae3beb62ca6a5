#include "Map_render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>


bool ObjectTypeNameMatches(const TNameField& typeName, std::string_view internalId) noexcept
{
    // The field need not hold a terminating zero; never look past its 33 bytes or 32 characters.
    constexpr size_t MaxChars = 32;
    size_t n = 0;
    while (n < MaxChars && typeName[n] != 0) ++n;
    const std::string_view field(reinterpret_cast<const char*>(typeName.data()), n);
    internalId = internalId.substr(0, std::min(internalId.find('\0'), MaxChars));
    return field == internalId;
}

// ---- rectangles

namespace {

int32_t SaturateInt32(int64_t v) noexcept
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Trunc of a float that may be anything: NaN counts as 0, huge values saturate.
int64_t TruncCoordinate(float v) noexcept
{
    if (std::isnan(v)) return 0;
    const double t = std::trunc(double(v));
    return static_cast<int64_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

}  // namespace

TCellRect MapViewRectangle(float cameraX, float cameraY, int32_t viewRadius) noexcept
{
    const int64_t cx = TruncCoordinate(cameraX);
    const int64_t cy = -TruncCoordinate(cameraY);
    return {SaturateInt32(cx - viewRadius), SaturateInt32(cy - viewRadius), SaturateInt32(cx + viewRadius),
            SaturateInt32(cy + viewRadius)};
}

TCellRect ClampRectToMap(TCellRect rect, const TPlexburyCubeMap& map) noexcept
{
    rect.Left = std::max(rect.Left, 0);
    rect.Top = std::max(rect.Top, 0);
    rect.Right = std::min(rect.Right, map.MapMaxX);
    rect.Bottom = std::min(rect.Bottom, map.MapMaxY);
    return rect;
}

// ---- faces

TTileImage RemappedTileImage(const TPlexburyCubeMap& map, int32_t tile, TTileAlphaFlags alpha) noexcept
{
    if (tile < 0 || size_t(tile) >= map.TileRemap.size()) return {};
    const int32_t image = map.TileRemap[size_t(tile)];
    if (image < 0 || size_t(image) >= alpha.size()) return {};
    return {true, alpha[size_t(image)] != 0};
}

Vector2 TransformTexCoord(float s, float t, uint16_t faceWord) noexcept
{
    const int32_t turns = FaceRotation(faceWord);
    if (FaceMirror(faceWord)) {
        if (turns % 2 == 0)
            s = 1 - s;
        else
            t = 1 - t;
    }
    if (turns == 0) return {s, t};
    // Cosine and sine of 90, 180 and 270 degrees, exact: the turn is a whole number of quarters.
    static constexpr double Cos[4] = {1, 0, -1, 0};
    static constexpr double Sin[4] = {0, 1, 0, -1};
    const double c = Cos[turns], sn = Sin[turns];
    const double ds = double(s) - 0.5, dt = double(t) - 0.5;
    return {float(c * ds - sn * dt + 0.5), float(sn * ds + c * dt + 0.5)};
}

namespace {

const T3DFace* TemplateFace(const TPlexburyCubeMap& map, const Tblock& cell, int32_t faceNumber) noexcept
{
    const size_t shape = size_t(cell.ShapeIndex());
    if (shape >= map.GeometryTemplates.size() || faceNumber < 0 || faceNumber > FaceSouth) return nullptr;
    return &map.GeometryTemplates[shape].Faces[size_t(faceNumber)];
}

// trianglenormal of the first three distinct corners (in corner order), (0, 0, 0) without three. Kept on
// the stack: this runs for every quad of every frame.
Vector QuadNormal(const std::array<Vector, 4>& corners)
{
    Vector unique[4];
    size_t n = 0;
    for (const Vector& v : corners)
        if (std::find(unique, unique + n, v) == unique + n) unique[n++] = v;
    return n > 2 ? trianglenormal(unique[0], unique[1], unique[2]) : Vector{};
}

}  // namespace

void BuildBlockFace(const TPlexburyCubeMap& map, const Tblock& cell, const Vector& corner, uint16_t faceWord,
                    int32_t faceNumber, bool cull, TTileAlphaFlags alpha, TMapLayerCache& cache)
{
    const T3DFace* face = TemplateFace(map, cell, faceNumber);
    if (!face) return;
    const int32_t tile = FaceTile(faceWord);
    if (cull) {
        const TTileImage image = RemappedTileImage(map, tile, alpha);
        if (image.Exists) cull = !image.HasAlpha;  // faces with alpha show from both sides
    }
    const float height = corner.z * map.MapData.CubeZHeight;
    const size_t quads = face->Vertices.size() / 4;
    for (size_t q = 0; q < quads; ++q) {
        TBuiltFace& built = cache.Faces.emplace_back();
        std::array<Vector, 4> local;
        for (size_t k = 0; k < 4; ++k) {
            const TGL_T2F_V3F& v = face->Vertices[4 * q + k];
            const Vector2 st = TransformTexCoord(v.s, v.t, faceWord);
            built.TexCoords[k] = {st.x, st.y, v.r};
            local[k] = {v.x, v.y, v.z};
            built.Vertices[k] = {corner.x + v.x, corner.y + v.y, height + v.z};
        }
        built.Normal = QuadNormal(local);
        built.Cull = cull;
        built.Tile = tile;
        built.CellPosition = corner;
        built.Face = faceNumber;
    }
    cache.Sorted = false;
}

TRGB MaterialViewLidColour(const Tblock& cell) noexcept
{
    if (cell.Solidity() == 0) return {255, 0, 0};
    if (cell.Pedestrian()) return {200, 200, 200};
    return {0, 200, 0};
}

void BuildLidFace(const TPlexburyCubeMap& map, const Tblock& cell, int32_t x, int32_t y, int32_t z,
                  uint8_t overlayMode, TTileAlphaFlags alpha, TMapLayerCache& cache)
{
    cache.Colour = overlayMode == 1 ? MaterialViewLidColour(cell) : TRGB{255, 255, 255};
    BuildBlockFace(map, cell, Vector{float(x), -float(y), float(z)}, cell.Faces[FaceLid], FaceLid, true, alpha, cache);
}

void BuildSideFaces(const TPlexburyCubeMap& map, const Tblock& cell, int32_t x, int32_t y, int32_t z,
                    TTileAlphaFlags alpha, TMapLayerCache& cache)
{
    cache.Colour = {255, 255, 255};
    const bool hasLid = FaceTile(cell.Faces[FaceLid]) != 0;  // walls without a lid show from both sides
    const Vector corner{float(x), -float(y), float(z)};
    for (int32_t f = FaceWest; f <= FaceSouth; ++f)
        if (FaceTile(cell.Faces[f]) != 0) BuildBlockFace(map, cell, corner, cell.Faces[f], f, hasLid, alpha, cache);
}

TViewWindow::TViewWindow(const Matrix& modelview, const Matrix& projection, int32_t width, int32_t height) noexcept
    : width_(width), height_(height)
{
    for (size_t c = 0; c < 4; ++c)
        for (size_t r = 0; r < 4; ++r) {
            double sum = 0, sumAbs = 0;
            for (size_t k = 0; k < 4; ++k) {
                sum += double(projection[4 * k + r]) * double(modelview[4 * c + k]);
                sumAbs += std::fabs(double(projection[4 * k + r])) * std::fabs(double(modelview[4 * c + k]));
            }
            clip_[4 * c + r] = sum;
            clipAbs_[4 * c + r] = sumAbs;
        }
}

// The window box of corners as minX, maxX, minY, maxY, each corner widened by how far the GL's
// float arithmetic may move it; nothing when a corner may lie at or behind the eye or is not finite.
std::optional<std::array<double, 4>> TViewWindow::WindowBox(std::span<const Vector> corners) const noexcept
{
    // The GL transforms in single precision, whether by the two matrices in turn or by their product: each
    // clip coordinate may be off by a few units in the last place of the sum of the absolute terms of
    // |Projection| |Modelview| |v|, which grows with the coordinates of the vertex and the camera. The
    // factor covers both orders of evaluation twice over.
    constexpr double FloatError = 16.0 / (1 << 24);
    std::array<double, 4> box{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const double w = width_, h = height_;
    for (const Vector& v : corners) {
        const double ax = std::fabs(double(v.x)), ay = std::fabs(double(v.y)), az = std::fabs(double(v.z));
        double clip[4], error[4];
        for (size_t r = 0; r < 4; ++r) {
            clip[r] = clip_[r] * v.x + clip_[4 + r] * v.y + clip_[8 + r] * v.z + clip_[12 + r];
            error[r] = (clipAbs_[r] * ax + clipAbs_[4 + r] * ay + clipAbs_[8 + r] * az + clipAbs_[12 + r]) * FloatError;
        }
        const double low = clip[3] - error[3];  // the least w the GL may compute
        if (!(low > 1e-6)) return std::nullopt;
        const double nx = clip[0] / clip[3], ny = clip[1] / clip[3];
        // How far the quotients may move with the clip coordinates inside their error.
        const double ex = (error[0] + std::fabs(nx) * error[3]) / low;
        const double ey = (error[1] + std::fabs(ny) * error[3]) / low;
        const double x = (nx * 0.5 + 0.5) * w, y = (ny * 0.5 + 0.5) * h;
        const double dx = ex * 0.5 * w + FloatError * (std::fabs(x) + w);
        const double dy = ey * 0.5 * h + FloatError * (std::fabs(y) + h);
        if (!std::isfinite(x - dx) || !std::isfinite(x + dx) || !std::isfinite(y - dy) || !std::isfinite(y + dy))
            return std::nullopt;
        box[0] = std::min(box[0], x - dx);
        box[1] = std::max(box[1], x + dx);
        box[2] = std::min(box[2], y - dy);
        box[3] = std::max(box[3], y + dy);
    }
    return box;
}

namespace {

// A pixel of slack on every side for the rasteriser's own rounding, and a quad drawn too many is only a
// quad drawn.
constexpr double WindowSlack = 1;

}  // namespace

// Whether the quad's window box, widened by the slack, meets [x0, x1] x [y0, y1]; true when it has none.
bool TViewWindow::BoxMeets(std::span<const Vector> corners, double x0, double x1, double y0, double y1) const noexcept
{
    const auto box = WindowBox(corners);
    if (!box) return true;
    return (*box)[0] <= x1 + WindowSlack && (*box)[1] >= x0 - WindowSlack && (*box)[2] <= y1 + WindowSlack &&
           (*box)[3] >= y0 - WindowSlack;
}

bool TViewWindow::MayCover(std::span<const Vector> corners, int32_t column, int32_t row) const noexcept
{
    const double x = column + 0.5, y = row + 0.5;
    return BoxMeets(corners, x, x, y, y);
}

bool TViewWindow::MayShow(std::span<const Vector> corners) const noexcept
{
    return BoxMeets(corners, 0, width_, 0, height_);
}

void SortLayerCache(TMapLayerCache& cache)
{
    if (cache.Faces.empty() || cache.Sorted) return;
    cache.DrawOrder.resize(cache.Faces.size());
    std::iota(cache.DrawOrder.begin(), cache.DrawOrder.end(), 0);
    const auto byTile = [&](int32_t a, int32_t b) { return cache.Faces[size_t(a)].Tile < cache.Faces[size_t(b)].Tile; };
    if (cache.DrawOrder.size() <= 16) {
        // A cell has a handful of faces: an insertion sort, stable and without the merge buffer.
        for (size_t i = 1; i < cache.DrawOrder.size(); ++i)
            for (size_t j = i; j > 0 && byTile(cache.DrawOrder[j], cache.DrawOrder[j - 1]); --j)
                std::swap(cache.DrawOrder[j], cache.DrawOrder[j - 1]);
    } else {
        std::stable_sort(cache.DrawOrder.begin(), cache.DrawOrder.end(), byTile);
    }
    cache.Sorted = true;
}

int32_t TopLidLevel(const TPlexburyCubeMap& map, int32_t x, int32_t y, TTileAlphaFlags alpha)
{
    int32_t result = map.MapMaxZ;
    for (int32_t z = 0; z <= map.MapMaxZ; ++z) {
        const int32_t tile = FaceTile(map.Grid[size_t(map.LookupBlock2Index3D(z, y, x))].Faces[FaceLid]);
        if (tile != 0 && !RemappedTileImage(map, tile, alpha).HasAlpha) result = z;
    }
    return result;
}

void AnimateTiles(TPlexburyCubeMap& map, uint32_t nowMs)
{
    for (Tanimation& anim : map.TileAnimations) {
        const uint32_t cycle = anim.CycleTime;
        // Frames come from the map file: an animation that names no tile, or one beyond the remap table,
        // is left alone.
        if (cycle == 0 || anim.Frames.empty() || anim.Frames[0] >= map.TileRemap.size()) continue;
        const uint64_t phase = nowMs % cycle;
        const size_t frame = size_t(uint64_t(anim.Frames.size()) * phase / cycle);
        anim.CurrentFrame = static_cast<uint16_t>(frame);
        map.TileRemap[anim.Frames[0]] = anim.Frames[frame];
    }
}

// ---- picking

void TPickingTable::Clear()
{
    entries_.clear();
    entries_.emplace_back();  // index 0: the clear colour
}

uint32_t TPickingTable::Add(const TpickingEntry& entry)
{
    if (entries_.size() > limit_) return 0;  // a further index would alias in three colour bytes
    entries_.push_back(entry);
    return static_cast<uint32_t>(entries_.size() - 1);
}

const TpickingEntry* TPickingTable::Find(uint32_t index) const noexcept
{
    if (index == 0 || index >= entries_.size()) return nullptr;
    return &entries_[index];
}

TRGB PickingColour(uint32_t index) noexcept
{
    return {uint8_t(index & 0xFF), uint8_t((index >> 8) & 0xFF), uint8_t((index >> 16) & 0xFF)};
}

uint32_t PickingIndexFromColour(uint8_t r, uint8_t g, uint8_t b) noexcept
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

void TQuadBatch::Append(const TBuiltFace& face, const TRGB& colour)
{
    static_assert(sizeof(Vector) == 3 * sizeof(float));
    const auto* tex = reinterpret_cast<const float*>(face.TexCoords.data());
    const auto* pos = reinterpret_cast<const float*>(face.Vertices.data());
    TexCoords.insert(TexCoords.end(), tex, tex + 12);
    Vertices.insert(Vertices.end(), pos, pos + 12);
    for (int k = 0; k < 4; ++k) Colours.insert(Colours.end(), colour.begin(), colour.end());
}
