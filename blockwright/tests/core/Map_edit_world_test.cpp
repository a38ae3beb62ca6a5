/*
 * Exercises the world editing operations directly on a TPlexburyCubeMap, TMapViewState and
 * TEditorView, with no window. Road nodes are created, linked, snapped and deleted, and the links
 * of the remaining nodes are renumbered. Static objects get type names, crate pickups and amounts.
 * Zones are built from the selection, and their editor texts are parsed back field by field, with
 * numbers saturated and clamped and a value typed back unchanged reporting no change.
 * ApplyModeSwitches turns the mode buttons into one edit mode and a panel layout.
 */
#include "Map_edit_world.h"

#include <functional>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>

#include "../core/support/render_fixtures.h"
#include "Editor_modes.h"
#include "Game_MapViewState.h"
#include "sys_code_report.h"
#include "sys_format.h"

namespace {

// Gathers the five link slots into an array so that a whole node's links compare in one check.
std::array<int32_t, 5> LinksOf(const TRoadVertex& n)
{
    return {n.Links[0], n.Links[1], n.Links[2], n.Links[3], n.Links[4]};
}

// Five nodes lie at x = 0..4. Deleting node 2 sets every link to it to -1 and lowers each link
// above 2 by one. The remaining links keep their slots and are not compacted.
TEST(Roads, DeletingANodeRenumbersTheLinks)
{
    TPlexburyCubeMap map;
    for (int i = 0; i < 5; ++i) CreateRoadNode(map, Vector{float(i), 0, 0});
    map.RoadNetwork[0].Links[0] = 2;
    map.RoadNetwork[0].Links[1] = 3;
    map.RoadNetwork[1].Links[0] = 4;
    map.RoadNetwork[4].Links[2] = 2;
    map.RoadNetwork[3].Links[4] = 1;
    ASSERT_TRUE(DeleteRoadNode(map, 2));
    ASSERT_EQ(map.RoadNetwork.size(), 4u);
    EXPECT_EQ(LinksOf(map.RoadNetwork[0]), (std::array{-1, 2, -1, -1, -1}));
    EXPECT_EQ(LinksOf(map.RoadNetwork[1]), (std::array{3, -1, -1, -1, -1}));
    // The former node 4 is now node 3. It had its only link to the deleted node, so all its slots
    // are -1.
    EXPECT_EQ(LinksOf(map.RoadNetwork[2]), (std::array{-1, -1, -1, -1, 1}));  // the old node 3
    EXPECT_EQ(LinksOf(map.RoadNetwork[3]), (std::array{-1, -1, -1, -1, -1}));
    EXPECT_EQ(map.RoadNetwork[2].Position.x, 3);
    EXPECT_FALSE(DeleteRoadNode(map, 4));
    EXPECT_FALSE(DeleteRoadNode(map, -1));
}

TEST(Roads, CreateConnectAlign)
{
    TPlexburyCubeMap map;
    // A new node gets network type 1 and five unused links (-1).
    const int32_t first = CreateRoadNode(map, Vector{-0.7f, 3.2f, 1});
    EXPECT_EQ(map.RoadNetwork[0].NetworkType, 1);
    EXPECT_EQ(LinksOf(map.RoadNetwork[0]), (std::array{-1, -1, -1, -1, -1}));
    ASSERT_TRUE(AlignRoadNode(map, first));
    // Aligning moves the node from (-0.7, 3.2) to (0.5, 3.5). The z value is left unchanged.
    EXPECT_EQ(map.RoadNetwork[0].Position, (Vector{0.5f, 3.5f, 1}));
    EXPECT_FALSE(AlignRoadNode(map, 1));

    map.RoadNetwork[0].NetworkType = 0;
    for (int i = 0; i < 5; ++i) {
        // Each call appends a node with the selected node's network type and puts its index into
        // the selected node's next free slot.
        const TConnectResult r = ConnectNewRoadNode(map, first, Vector{float(i), 9, 0});
        ASSERT_TRUE(r.Linked.has_value());
        EXPECT_EQ(*r.Linked, i + 1);
        EXPECT_EQ(map.RoadNetwork[size_t(i + 1)].NetworkType, 0);
    }
    // Five links used: the new node stays unlinked, of the selected node's type.
    const TConnectResult full = ConnectNewRoadNode(map, first, Vector{7, 7, 0});
    EXPECT_TRUE(full.Appended);
    EXPECT_FALSE(full.Linked.has_value());
    EXPECT_EQ(map.RoadNetwork.size(), 7u);
    EXPECT_EQ(map.RoadNetwork[6].NetworkType, 0);
    EXPECT_EQ(LinksOf(map.RoadNetwork[0]), (std::array{1, 2, 3, 4, 5}));
    // An index with no node appends nothing.
    EXPECT_FALSE(ConnectNewRoadNode(map, 99, Vector{}).Appended);
    EXPECT_EQ(map.RoadNetwork.size(), 7u);

    // Connect with the nearest node: 0.5 away still counts, itself never, no node gives -1.
    EXPECT_TRUE(ConnectRoadNodeTo(map, 6, Vector{2.5f, 9, 0}));
    EXPECT_EQ(map.RoadNetwork[6].Links[0], 3);
    EXPECT_FALSE(ConnectRoadNodeTo(map, 6, Vector{7, 7, 0}));
    // No node near: the free slot stays -1, which is no change.
    EXPECT_FALSE(ConnectRoadNodeTo(map, 6, Vector{50, 50, 0}));
    EXPECT_EQ(map.RoadNetwork[6].Links[1], -1);
    EXPECT_FALSE(ConnectRoadNodeTo(map, 0, Vector{1, 9, 0}));  // no free slot
    // The y value 9.51 is more than 0.5 from every node, so no node is found.
    EXPECT_EQ(FindNearestRoadNode(map, Vector{1.5f, 9, 0}), 2);  // a tie goes to the lower index
    EXPECT_EQ(FindNearestRoadNode(map, Vector{1.5f, 9.51f, 0}), -1);
}

// The interval text is parsed, saturated to the int32 range, then clamped to 0..255. Text that is
// not entirely a number gives 0.
TEST(Roads, ParameterClamps)
{
    TRoadVertex node;
    node.NetworkType = 1;
    // Numbers beyond 32 bits saturate before the clamp.
    const std::pair<std::u16string, int> intervals[] = {{u"300", 255}, {u"-5", 0}, {u"abc", 0}, {u"17", 17},
                                                        {u"2147483648", 255}, {u"99999999999999999999", 255},
                                                        {u"-2147483649", 0}, {u"1x", 0}, {u"000", 0}};
    for (const auto& [text, expected] : intervals) {
        SetRoadNodeParams(node, text, 0, 1);
        EXPECT_EQ(node.LightInterval, expected) << UTF16ToUTF8(text);
    }
    EXPECT_EQ(node.NetworkType, 0);
    EXPECT_EQ(node.SemaphoreSide, 1);
    // A network type of -1 and a semaphore side of 5 both leave the stored values as they are.
    SetRoadNodeParams(node, u"1", -1, 5);  // nothing chosen keeps what was read
    EXPECT_EQ(node.NetworkType, 0);
    EXPECT_EQ(node.SemaphoreSide, 1);
}

// The type name comes from the first text of each TObjectType and is cut to 33 bytes like any name
// field. A new object has an empty pickup.
TEST(Objects, TypeNamesPickupsAndAmounts)
{
    TPlexburyCubeMap map;
    const TObjectType types[] = {{u"12", u"bus"}, {u"a - b", u"x"}, {std::u16string(40, u'q'), u"long"}};
    for (const auto& t : types) AddStaticObject(map, t, Vector{1, 2, 3}, 90);
    EXPECT_EQ(NameFieldToString(map.StaticObjects[0].TypeName), u"12");
    EXPECT_EQ(NameFieldToString(map.StaticObjects[1].TypeName), u"a - b");
    EXPECT_EQ(map.StaticObjects[2].TypeName, NameFieldFromString(std::u16string(33, u'q')));
    EXPECT_EQ(map.StaticObjects[0].Rotation, 90);
    EXPECT_EQ(map.StaticObjects[0].Pickup, TNameField{});

    const TCratePickupList list{{u"None", u"-1"}, {u"Pistol", u"1"}, {u"Uzi", u"2"}};
    TMapStaticObject& o = map.StaticObjects[0];
    // Choosing "None" stores "null" rather than the list's "-1". Both "null" and an empty pickup
    // map back to index 0.
    EXPECT_EQ(CratePickupIndex(list, o.Pickup), 0);  // "" shows "None"
    SetCratePickup(o, list, 0);
    EXPECT_EQ(NameFieldToString(o.Pickup), u"null");
    EXPECT_EQ(CratePickupIndex(list, o.Pickup), 0);
    SetCratePickup(o, list, 2);
    EXPECT_EQ(NameFieldToString(o.Pickup), u"2");
    EXPECT_EQ(CratePickupIndex(list, o.Pickup), 2);

    // An id the current list lacks shows no selection and survives: no choice writes nothing, and the
    // amount has its own handler.
    o.Pickup = NameFieldFromString(u"77");
    EXPECT_EQ(CratePickupIndex(list, o.Pickup), -1);
    SetCratePickup(o, list, -1);
    // Amounts are parsed with saturation and clamped to 0..65535.
    const std::pair<std::u16string, int> amounts[] = {{u"70000", 65535}, {u"-1", 0}, {u"abc", 0}, {u"12", 12},
                                                      {u"2147483648", 65535}, {u"4294967296", 65535}};
    for (const auto& [text, expected] : amounts) {
        SetObjectAmount(o, text);
        EXPECT_EQ(o.Amount, expected);
    }
    EXPECT_EQ(NameFieldToString(o.Pickup), u"77");

    // Unlike DestroyStaticMapobject, deleting removes the record, so three objects become two and
    // index 2 is then out of range.
    EXPECT_TRUE(DeleteStaticObject(map, 1));
    EXPECT_EQ(map.StaticObjects.size(), 2u);
    EXPECT_FALSE(DeleteStaticObject(map, 2));
}

TEST(Zones, AddFromTheSelectionEitherWayRound)
{
    TPlexburyCubeMap map;
    // Level 1 at (2, 3) is made solid so that the new zone's height can be checked against
    // TopSolidLevel.
    MakeRenderMap(map, 7, 7, 3);
    SetCubeCell(map, 2, 3, 1, 5);
    map.Grid[size_t(map.CellIndex(2, 3, 1))].Shape = PackFaceWord(0, false, 1);  // solid at level 1
    TMapViewState view;
    view.SelStartX = 2, view.SelStartY = 3, view.SelEndX = 4, view.SelEndY = 3;
    // Each selected cell edge is inset by 0.05, so columns 2..4 of row 3 span 2.05..4.95 in x and
    // 3.05..3.95 in y.
    const std::vector<TMapZoneVertex> expected{{2.05f, 3.05f}, {4.95f, 3.05f}, {4.95f, 3.95f}, {2.05f, 3.95f}};

    ASSERT_EQ(AddZone(map, view), 0);
    const TMapZone& z = map.MapZones[0];
    // The name carries the index of the new zone.
    EXPECT_EQ(z.Name, u"new zone #0");
    EXPECT_EQ(z.ZoneType, ZT_TrafficZone);
    EXPECT_EQ(z.Setup.Shown, 0);
    ASSERT_EQ(z.Areas.size(), 1u);
    EXPECT_EQ(z.Areas[0].Vertices, expected);
    EXPECT_EQ(z.Areas[0].MinZ, map.TopSolidLevel(2, 3));
    EXPECT_EQ(z.Areas[0].MaxZ, z.Areas[0].MinZ);

    std::swap(view.SelStartX, view.SelEndX);
    view.SelStartY = 3;
    ASSERT_EQ(AddZone(map, view), 1);
    EXPECT_EQ(map.MapZones[1].Name, u"new zone #1");
    EXPECT_EQ(map.MapZones[1].Areas[0].Vertices, expected);

    view.SelStartX = view.SelEndX = 6;  // a column without a solid cell
    AddZone(map, view);
    // A column with no solid cell gives the area MinZ 0.
    EXPECT_EQ(map.MapZones[2].Areas[0].MinZ, 0);

    // "+ Add" takes Z 0; the last area cannot go; a zone that is not there changes nothing.
    ASSERT_TRUE(AddZoneArea(map, 0, view));
    EXPECT_EQ(map.MapZones[0].Areas[1].MinZ, 0);
    // Deleting an area succeeds only while another area remains; a zone index with no zone reports
    // Nothing.
    EXPECT_EQ(DeleteZoneArea(map, 0, 0), TDeleteAreaResult::Deleted);
    EXPECT_EQ(map.MapZones[0].Areas.size(), 1u);
    EXPECT_EQ(DeleteZoneArea(map, 0, 0), TDeleteAreaResult::LastArea);
    EXPECT_EQ(DeleteZoneArea(map, 9, 0), TDeleteAreaResult::Nothing);
    EXPECT_FALSE(AddZoneArea(map, -1, view));

    // Deleting zone 0 shifts the later zones down and writes the two debug lines captured here.
    DebugLogCapture log;
    ASSERT_TRUE(DeleteZone(map, 0));
    EXPECT_EQ(map.MapZones.size(), 2u);
    EXPECT_EQ(map.MapZones[0].Name, u"new zone #1");
    EXPECT_EQ(log.lines, (std::vector<std::u16string>{u"0 1 max 2", u"1 2 max 2"}));
    EXPECT_FALSE(DeleteZone(map, 2));
}

TEST(Zones, EditorTextsRoundTrip)
{
    TMapZone zone;
    zone.ZoneType = 9;
    zone.Setup.PusherVector = Vector{1.5f, -2, 7};
    zone.Setup.Transparency = 0.25f;
    TZoneEditTexts t = ZoneEditTexts(zone);
    // Floats are shown with five decimals, and the pusher vector shows only x and y.
    EXPECT_EQ(t.ZoneType, -1);  // a type beyond the list shows no selection
    EXPECT_EQ(t.PusherVector, u"1.50000, -2.00000");
    EXPECT_EQ(t.Transparency, u"0.25000");
    TMapZone dock;
    dock.Name = u"dock";
    EXPECT_EQ(ZoneListItemText(dock), u"zone: dock");
    EXPECT_EQ(ZoneAreaItemText(3), u"Concave section 3");

    t.Name = u"dock";
    // An empty or unparseable number gives 1.0 for transparency and queue bias. The pusher text
    // "3" sets x to 3 and y to 0.
    t.PusherVector = u"3";
    t.Transparency = u"x";
    t.TrafficDensity = u"0.5";
    t.VehicleQueueBias = u"";
    for (TZoneField f : {TZoneField::Type, TZoneField::Name, TZoneField::PusherVector, TZoneField::Transparency,
                         TZoneField::TrafficDensity, TZoneField::VehicleQueueBias})
        SetZoneField(zone, f, t);
    EXPECT_EQ(zone.ZoneType, 9);  // kept until one is chosen
    EXPECT_EQ(zone.Name, u"dock");
    EXPECT_EQ(zone.Setup.PusherVector, (Vector{3, 0, 7}));  // z has no editor and stays
    EXPECT_EQ(zone.Setup.Transparency, 1.0f);
    EXPECT_EQ(zone.Setup.TrafficDensity, 0.5f);
    EXPECT_EQ(zone.Setup.VehicleQueueBias, 1.0f);
    t.ZoneType = 4;
    // SetZoneField returns true only when the stored value changes, so the same type a second time
    // returns false.
    EXPECT_TRUE(SetZoneField(zone, TZoneField::Type, t));
    EXPECT_EQ(zone.ZoneType, 4);
    EXPECT_FALSE(SetZoneField(zone, TZoneField::Type, t));

    TMapZoneArea area;
    // Both heights are clamped to 0..65535.
    SetZoneAreaZ(area, u"70000", u"-1");
    EXPECT_EQ(area.MinZ, 65535);
    EXPECT_EQ(area.MaxZ, 0);
}

// Each editor writes its own field: the others keep their exact bytes, whatever their display rounds
// them to, and a field typed back to what it holds is no change.
TEST(Zones, AnEditWritesOnlyItsField)
{
    TMapZone zone;
    zone.ZoneType = 2;
    zone.Name = u"dock";
    zone.Text = u"text";
    zone.Audio = u"audio";
    zone.Setup.Transparency = 0.123456789f;
    zone.Setup.TrafficDensity = 1e-7f;
    zone.Setup.VehicleQueueBias = std::numeric_limits<float>::quiet_NaN();
    zone.Setup.PusherVector = Vector{1.234567f, 2, 7.5f};
    zone.Setup.Reserved1 = -3;
    const TZoneEditTexts shown = ZoneEditTexts(zone);
    const std::vector<std::pair<TZoneField, std::function<void(TZoneEditTexts&)>>> edits = {
        {TZoneField::Type, [](TZoneEditTexts& t) { t.ZoneType = 5; }},
        {TZoneField::Name, [](TZoneEditTexts& t) { t.Name += u"x"; }},
        {TZoneField::Text, [](TZoneEditTexts& t) { t.Text += u"x"; }},
        {TZoneField::Audio, [](TZoneEditTexts& t) { t.Audio += u"x"; }},
        {TZoneField::PusherVector, [](TZoneEditTexts& t) { t.PusherVector = u"4, 5"; }},
        {TZoneField::Transparency, [](TZoneEditTexts& t) { t.Transparency = u"0.5"; }},
        {TZoneField::TrafficDensity, [](TZoneEditTexts& t) { t.TrafficDensity = u"2"; }},
        {TZoneField::VehicleQueueBias, [](TZoneEditTexts& t) { t.VehicleQueueBias = u"3"; }},
    };
    for (const auto& [field, edit] : edits) {
        TMapZone edited = zone;
        TZoneEditTexts t = shown;
        edit(t);
        EXPECT_TRUE(SetZoneField(edited, field, t)) << int(field);
        // Put the edited field back from the original: then every byte must equal the original's.
        TMapZone back = edited;
        switch (field) {
        case TZoneField::Type: back.ZoneType = zone.ZoneType; break;
        case TZoneField::Name: back.Name = zone.Name; break;
        case TZoneField::Text: back.Text = zone.Text; break;
        case TZoneField::Audio: back.Audio = zone.Audio; break;
        case TZoneField::PusherVector:
            // The pusher editor writes x and y only; z keeps 7.5.
            EXPECT_EQ(edited.Setup.PusherVector.z, 7.5f);
            back.Setup.PusherVector = zone.Setup.PusherVector;
            break;
        case TZoneField::Transparency: back.Setup.Transparency = zone.Setup.Transparency; break;
        case TZoneField::TrafficDensity: back.Setup.TrafficDensity = zone.Setup.TrafficDensity; break;
        case TZoneField::VehicleQueueBias: back.Setup.VehicleQueueBias = zone.Setup.VehicleQueueBias; break;
        }
        EXPECT_EQ(back.Setup.Encode(), zone.Setup.Encode()) << int(field);
        EXPECT_EQ(std::tie(back.ZoneType, back.Name, back.Text, back.Audio),
                  std::tie(zone.ZoneType, zone.Name, zone.Text, zone.Audio)) << int(field);
        // The same text again changes nothing.
        EXPECT_FALSE(SetZoneField(edited, field, t)) << int(field);
    }
    // The rounded display of an unedited field written back is no change either, for the texts.
    TMapZone same = zone;
    // The name shown is written back unchanged, so nothing changes.
    EXPECT_FALSE(SetZoneField(same, TZoneField::Name, shown));
    EXPECT_EQ(same.Setup.Encode(), zone.Setup.Encode());
}

TEST(Modes, TableAndSelections)
{
    TEditorView editor;
    // The five selection fields are reset before each switch so that each mode's clearing is
    // checked from the same start.
    const auto select = [&] { editor.Selected = {1, 2, 3, 0, 0}; };
    editor.EditTool = ToolDraw;

    select();
    // Road mode clears the road node, static object and zone selections and keeps the drawing
    // tool.
    TModeLayout road = ApplyModeSwitches({.Roads = true}, editor);
    EXPECT_TRUE(editor.RoadEditMode);
    EXPECT_FALSE(editor.ObjectEditMode || editor.ZoneEditMode);
    EXPECT_EQ(editor.Selected.RoadNode, -1);
    EXPECT_EQ(editor.Selected.StaticObject, -1);
    EXPECT_EQ(editor.Selected.Zone, -1);
    EXPECT_EQ(editor.EditTool, ToolDraw);  // a button put down by code runs no handler
    TModeLayout expected;
    expected.SelectPutDown = true;
    expected.DropperEnabled = expected.RotateEnabled = expected.FlipMirrorVisible = expected.BlockCommandsEnabled = false;
    expected.RoadParamsVisible = true;
    expected.TerrainVisible = false;
    EXPECT_EQ(road, expected);

    select();
    // Object mode keeps the road node and static object selections and clears only the zone
    // selection.
    TModeLayout object = ApplyModeSwitches({.Objects = true}, editor);
    EXPECT_TRUE(editor.ObjectEditMode);
    EXPECT_FALSE(editor.RoadEditMode);
    EXPECT_EQ(editor.Selected.RoadNode, 1);
    EXPECT_EQ(editor.Selected.StaticObject, 2);
    EXPECT_EQ(editor.Selected.Zone, -1);
    EXPECT_TRUE(object.RotateEnabled && object.MoveObjectVisible && object.ObjectListVisible && object.ObjectParamsVisible);
    EXPECT_FALSE(object.DropperEnabled || object.BlockCommandsEnabled || object.TexturePickerVisible || object.TerrainVisible);

    select();
    TModeLayout zones = ApplyModeSwitches({.Areas = true}, editor);
    EXPECT_TRUE(editor.ZoneEditMode);
    EXPECT_FALSE(editor.ObjectEditMode);
    EXPECT_TRUE(zones.ZonesEditorVisible && zones.MoveObjectVisible && zones.SelectPutDown && zones.TerrainVisible);
    EXPECT_FALSE(zones.RotateEnabled || zones.TexturePickerVisible || zones.ObjectListVisible);

    // With no switch set, the layout is the default one and no edit mode stays on.
    TModeLayout block = ApplyModeSwitches({}, editor);
    EXPECT_EQ(block, TModeLayout{});
    EXPECT_FALSE(editor.RoadEditMode || editor.ObjectEditMode || editor.ZoneEditMode);

    // Clicking Objects releases Roads and Areas, so at most one mode button stays down.
    const TModeButtons after = ModeButtonsAfterClick({.Roads = true, .Objects = false, .Areas = true}, TModeButton::Objects);
    EXPECT_FALSE(after.Roads || after.Areas);
}

}  // namespace
