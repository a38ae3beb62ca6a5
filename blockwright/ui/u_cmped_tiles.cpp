// Tiles of the map's pack as pictures, for the side panels and the other windows.
#include <QImage>

#include "u_cmped.h"

void Twnd_cmped::RenderTileToTexture(QImage&, int32_t, float, bool, int32_t, int32_t) {}

QImage Twnd_cmped::TileThumbnail(int32_t, int32_t, bool, int32_t, int32_t)
{
    return {};
}
