// The editing modes (roads, objects, zones; none of them down is block mode): what each toolbar button
// and side panel shows in a mode, and which selections entering it clears.
#pragma once

#include "Editor_view.h"

// The down state of the three mode buttons.
struct TModeButtons {
    bool Roads = false, Objects = false, Areas = false;
};
enum class TModeButton { Roads, Objects, Areas };

// The toolbar and the side panels after a switch.
struct TModeLayout {
    bool SelectPutDown = false;  // btn_select is put down (without running its handler)
    bool DropperEnabled = true;
    bool RotateEnabled = true;
    bool FlipMirrorVisible = true;
    bool MoveObjectVisible = false;
    bool BlockCommandsEnabled = true;
    // ShowRelevantEditorPanels
    bool ObjectParamsVisible = false;
    bool RoadParamsVisible = false;
    bool TerrainVisible = true;
    bool ObjectListVisible = false;
    bool TexturePickerVisible = true;
    bool ZonesEditorVisible = false;
    friend bool operator==(const TModeLayout&, const TModeLayout&) = default;
};

// A click on one mode button: the others are released.
TModeButtons ModeButtonsAfterClick(TModeButtons buttons, TModeButton clicked);
// The switches of all three buttons in turn (as a click and the window's first show run them): the
// mode flags of editor (RoadEditMode, ObjectEditMode, ZoneEditMode) are set, the selections cleared as
// the panels require, and the layout returned.
TModeLayout ApplyModeSwitches(const TModeButtons& buttons, TEditorView& editor);
