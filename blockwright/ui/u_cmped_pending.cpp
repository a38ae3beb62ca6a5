// Entries of modules not built yet; each moves into its module's file when that is built.
#include <QImage>
#include <QPoint>

#include "u_cmped.h"

void Twnd_cmped::settexturepicker(uint16_t Tile, int32_t Turns, bool Mirror)
{
    Editor.PaintTile = Tile;
    if (Turns >= 0 && Turns <= 3) Editor.PaintRotation = Turns;
    Editor.PaintMirror = Mirror;
    ChooseDrawTool();
}
void Twnd_cmped::createfilteredlist() {}
void Twnd_cmped::redrawMinimap() {}
void Twnd_cmped::ClearThumbnails() {}
QImage Twnd_cmped::SpriteThumbnail(int32_t, int32_t)
{
    return {};
}

void Twnd_cmped::ChooseDrawTool()
{
    Editor.EditTool = ToolDraw;
    Editor.EditSubTool = SubToolPaint;
}
void Twnd_cmped::RefreshShapeBox() {}
std::optional<uint64_t> Twnd_cmped::BlockClipboardBytes() const
{
    return std::nullopt;
}
