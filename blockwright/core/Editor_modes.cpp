/*
 * Resolves the three mode buttons into editor mode flags and a toolbar and panel layout. A click
 * first releases the other buttons. Each button's switch then writes into one shared layout,
 * released buttons before the pressed one, so the pressed mode's settings win wherever fields
 * overlap.
 */
#include "Editor_modes.h"

#include <array>

TModeButtons ModeButtonsAfterClick(TModeButtons buttons, TModeButton clicked)
{
    // The clicked button keeps whatever state it was given; only the other two are cleared.
    if (clicked != TModeButton::Roads) buttons.Roads = false;
    if (clicked != TModeButton::Objects) buttons.Objects = false;
    if (clicked != TModeButton::Areas) buttons.Areas = false;
    return buttons;
}

namespace {

void RoadModeSwitch(const TModeButtons& b, TEditorView& editor, TModeLayout& layout)
{
    const bool m = b.Roads;
    editor.RoadEditMode = m;
    layout.SelectPutDown = layout.SelectPutDown || m;
    layout.DropperEnabled = layout.RotateEnabled = layout.FlipMirrorVisible = layout.BlockCommandsEnabled = !m;
    layout.MoveObjectVisible = b.Objects;
}

void ObjectModeSwitch(const TModeButtons& b, TEditorView& editor, TModeLayout& layout)
{
    const bool m = b.Objects;
    editor.ObjectEditMode = m;
    // RoadEditMode is cleared here even when Objects is up, which is why ApplyModeSwitches sets it
    // again at the end.
    editor.RoadEditMode = false;
    layout.SelectPutDown = layout.SelectPutDown || b.Roads || m;
    layout.DropperEnabled = layout.FlipMirrorVisible = layout.BlockCommandsEnabled = !m;
    layout.RotateEnabled = true;
    layout.MoveObjectVisible = m;
}

void AreasModeSwitch(const TModeButtons& b, TEditorView& editor, TModeLayout& layout)
{
    const bool m = b.Areas;
    editor.ZoneEditMode = m;
    layout.SelectPutDown = layout.SelectPutDown || m;
    layout.DropperEnabled = layout.RotateEnabled = layout.FlipMirrorVisible = layout.BlockCommandsEnabled = !m;
    layout.MoveObjectVisible = m;
}

}  // namespace

TModeLayout ApplyModeSwitches(const TModeButtons& buttons, TEditorView& editor)
{
    using Switch = void (*)(const TModeButtons&, TEditorView&, TModeLayout&);
    struct Entry {
        bool down;
        Switch run;
    };
    const std::array<Entry, 3> switches{
        Entry{buttons.Roads, RoadModeSwitch}, Entry{buttons.Objects, ObjectModeSwitch}, Entry{buttons.Areas, AreasModeSwitch}};
    // The released buttons' switches run first, the pressed one's last, as each click handler orders them.
    TModeLayout layout;
    for (const Entry& e : switches)
        if (!e.down) e.run(buttons, editor, layout);
    for (const Entry& e : switches)
        if (e.down) e.run(buttons, editor, layout);
    // Recomputed because ObjectModeSwitch clears it. With only Roads down it ends true; with Roads
    // and Objects both down, object mode wins and it ends false.
    editor.RoadEditMode = buttons.Roads && !buttons.Objects;

    // ShowRelevantEditorPanels
    layout.ObjectParamsVisible = buttons.Objects;
    layout.RoadParamsVisible = buttons.Roads;
    layout.TerrainVisible = !buttons.Roads && !buttons.Objects;
    layout.ObjectListVisible = buttons.Objects && !buttons.Areas;
    layout.TexturePickerVisible = !buttons.Objects && !buttons.Areas;
    layout.ZonesEditorVisible = buttons.Areas;
    // The road-node and object selections survive only in object mode, while the zone selection is
    // cleared on every switch.
    if (!buttons.Objects) {
        editor.Selected.RoadNode = -1;
        editor.Selected.StaticObject = -1;
    }
    editor.Selected.Zone = -1;
    return layout;
}
