// Tiles of the map's pack and the object types' sprites as pictures, for the side panels and the other
// windows, drawn once and kept until a map is opened or its pack reloaded.
#include <QImage>

#include <algorithm>
#include <cstring>

#include "Game_DeltaStorage.h"
#include "u_cmped.h"
#include "u_cmped_view.h"

namespace {

// What the kept pictures may take before they are forgotten together.
constexpr int64_t ThumbnailBudgetBytes = int64_t{128} << 20;

}  // namespace

QImage ImageToQImage(const TImage32& image)
{
    QImage out(image.Width(), image.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.Height(); ++y) std::memcpy(out.scanLine(y), image.Row(y), image.RowBytes());
    return out;
}

void Twnd_cmped::RenderTileToTexture(QImage& Bitmap, int32_t Tile, float Angle, bool Mirror, int32_t Width,
                                     int32_t Height)
{
    if (!viewReady_ || !Map.Loaded) return;
    if (!thumbnails_) thumbnails_ = std::make_unique<TThumbnailRenderer>();
    TImage32 picture;
    Panel1->makeCurrent();
    if (thumbnails_->RenderTileToTexture(Map, Editor.MaxTileIndex, picture, Tile, Angle, Mirror, Width, Height))
        Bitmap = ImageToQImage(picture);
}

QImage Twnd_cmped::TileThumbnail(int32_t tile, int32_t turn, bool mirror, int32_t width, int32_t height)
{
    if (!viewReady_ || !Map.Loaded) return {};
    const auto key = std::make_tuple(tile, turn, mirror, width, height);
    if (const auto it = tileThumbs_.find(key); it != tileThumbs_.end()) return it->second;
    QImage picture;
    RenderTileToTexture(picture, tile, float(turn) * 90, mirror, width, height);
    if (picture.isNull()) return picture;
    if (thumbBytes_ + picture.sizeInBytes() > ThumbnailBudgetBytes) ClearThumbnails();
    thumbBytes_ += picture.sizeInBytes();
    tileThumbs_.emplace(key, picture);
    return picture;
}

QImage Twnd_cmped::SpriteThumbnail(int32_t typeIndex, int32_t height)
{
    if (!viewReady_ || !Map.Loaded || height <= 0) return {};
    const auto key = std::make_pair(typeIndex, height);
    if (const auto it = spriteThumbs_.find(key); it != spriteThumbs_.end()) return it->second;
    const std::vector<TObjectTypeRef> types = ObjectTypeSprites();
    if (types.empty()) return {};
    // The width follows the sprite's clean image; an empty one or a side of 0 gives no picture.
    const TObjectTypeRef& type = types[typeIndex >= 0 && size_t(typeIndex) < types.size() ? size_t(typeIndex) : 0];
    const TDeltaStorage& deltas = DeltaStorage();
    if (type.DeltaIndex < 0 || type.DeltaIndex >= deltas.Count()) return {};
    const Cd32Rect& clean = deltas[type.DeltaIndex].CleanRect;
    if (clean.Right <= 0 || clean.Bottom <= 0) return {};
    // As tall as the item with the sprite's ratio; a sprite wider than tall is as wide as the item is
    // tall instead, so that a long thin one stays inside the item.
    int64_t width = std::max<int64_t>(1, int64_t(height) * clean.Right / clean.Bottom);
    int64_t tall = height;
    if (width > height) {
        width = height;
        tall = std::max<int64_t>(1, int64_t(height) * clean.Bottom / clean.Right);
    }
    if (!thumbnails_) thumbnails_ = std::make_unique<TThumbnailRenderer>();
    TImage32 picture;
    Panel1->makeCurrent();
    if (!thumbnails_->renderSprite(Map, types, picture, typeIndex, TRect{0, 0, int32_t(width), int32_t(tall)}))
        return {};
    QImage out = ImageToQImage(picture);
    if (thumbBytes_ + out.sizeInBytes() > ThumbnailBudgetBytes) ClearThumbnails();
    thumbBytes_ += out.sizeInBytes();
    spriteThumbs_.emplace(key, out);
    return out;
}

void Twnd_cmped::ClearThumbnails()
{
    tileThumbs_.clear();
    spriteThumbs_.clear();
    thumbBytes_ = 0;
}
