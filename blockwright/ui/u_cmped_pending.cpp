// Entries of modules not built yet; each moves into its module's file when that is built.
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
void Twnd_cmped::SetViewButton(int32_t tag)
{
    Editor.Flags.OverlayMode = tag;
}
void Twnd_cmped::ToggleRenderOverlays()
{
    Editor.Flags.ShowOverlays = !Editor.Flags.ShowOverlays;
}

// The sprites of the object types read from the game databases (none until they are read).
std::vector<TObjectTypeRef> Twnd_cmped::ObjectTypeSprites() const
{
    return {};
}
