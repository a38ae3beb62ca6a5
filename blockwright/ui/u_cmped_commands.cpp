// What the window offers follows its state: the enabled commands and the panels of the selected items.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <initializer_list>

#include "Map_edit_world.h"
#include "u_cmped.h"

namespace {

void Enable(QWidget* control, bool enabled)
{
    if (control != nullptr) control->setEnabled(enabled);
}

void Enable(QAction* action, bool enabled)
{
    if (action != nullptr) action->setEnabled(enabled);
}

}  // namespace

void Twnd_cmped::UpdateCommands()
{
    const bool loaded = Map.Loaded;
    // History and clipboard; each button shows its menu item's action, and the keys run the actions.
    Enable(Undo1, loaded && UndoHistory.CanUndo());
    Enable(Redo1, loaded && UndoHistory.CanRedo());
    Enable(Paste1, loaded && Clipboard.BlockClipboard.has_value());

    // The commands over the selected cells act in block mode only; the tools by the mode's rule; the block
    // and terrain panels on any loaded map (the mode hides them where they do not belong).
    for (QToolButton* b : {btn_field, btn_construct, btn_air, btn_fence, btn_pavement, btn_road, btn_water})
        Enable(b, loaded && modeLayout_.BlockCommandsEnabled);
    Enable(btn_dropper, modeLayout_.DropperEnabled);
    Enable(btn_rotate, modeLayout_.RotateEnabled);
    Enable(pnl_terrainsculpturing, loaded);
    if (EditBar != nullptr) Enable(EditBar->findChild<QWidget*>(QStringLiteral("BlockPanel")), loaded);

    // The open map's own commands.
    for (QAction* a : {Save1, Saveas1, ReloadGL2D1, MenuItem3, Import}) Enable(a, loaded);
    Enable(btn_savemap, loaded);
    Enable(Map1, loaded);

    // What acts on a selected node, object or zone needs one; "Delete object" says so while objects exist.
    const bool node = IsRoadNode(Map, Editor.Selected.RoadNode);
    for (QAction* a : {ConnectTo1, Connectwiththisnode1, Deletepoint1, Alignnode1}) Enable(a, node);
    Enable(Deleteobject1, !Map.StaticObjects.empty());
    if (panel_zones_editor != nullptr) {
        const bool zone = IsZone(Map, Editor.Selected.Zone);
        const auto button = [this](const char* name) {
            return panel_zones_editor->findChild<QPushButton*>(QLatin1String(name));
        };
        Enable(button("btn_add_zone"), loaded);
        for (const char* name : {"btn_delete_zone", "BitBtn2", "BitBtn6"}) Enable(button(name), zone);
    }
}

void Twnd_cmped::ShowSelections()
{
    selectedroadnodechange();
    selectedMapObjectChanged();
    ShowSelectedZone();
}
