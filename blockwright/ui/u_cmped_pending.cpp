// Entries of modules not built yet; each moves into its module's file when that is built.
#include <QImage>
#include <QPoint>

#include "u_cmped.h"

void Twnd_cmped::CreatePoint1Click() {}
void Twnd_cmped::ConnectTo1Click() {}
void Twnd_cmped::Connectwiththisnode1Click() {}
void Twnd_cmped::Deletepoint1Click() {}
void Twnd_cmped::Alignnode1Click() {}
void Twnd_cmped::selectedroadnodechange() {}
void Twnd_cmped::Addobject1Click() {}
void Twnd_cmped::Deleteobject1Click() {}
void Twnd_cmped::selectedMapObjectChanged() {}
void Twnd_cmped::btn_refresh_zonesClick() {}
void Twnd_cmped::PopupRoadMenu(const QPoint&) {}
void Twnd_cmped::PopupObjectMenu(const QPoint&) {}
// The tag is stored as the overlay mode as it comes, without a range check.
void Twnd_cmped::SetViewButton(int32_t tag)
{
    Editor.Flags.OverlayMode = tag;
}
void Twnd_cmped::ToggleRenderOverlays()
{
    Editor.Flags.ShowOverlays = !Editor.Flags.ShowOverlays;
}

// Turns counts quarter turns: only 0 to 3 replace the rotation, so a Turns of 5 or -1 keeps the
// previous one while the tile and mirror are still taken. Choosing a texture always switches to
// the paint tool.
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
// The null image returned here makes the object list's delegate draw each type's text alone, with
// no sprite.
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
void Twnd_cmped::MakeUndo(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
