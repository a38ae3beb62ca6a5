#include "Editor_navigation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Editor_view.h"
#include "Game_MapViewState.h"
#include "support/render_fixtures.h"
#include "temp_folder.h"

namespace {

struct KeyFixture {
    TPlexburyCubeMap map;
    TEditorView editor;
    KeyFixture()
    {
        MakeRenderMap(map, 9, 9, 3);
        editor.View.CameraX = 5;
        editor.View.CameraY = -5;
    }
};

TEST(MoveByKey, ArrowsStepTheCameraRelativeToTheYaw)
{
    struct Case {
        float yaw;
        int32_t key;
        float x, y;
    } cases[] = {
        {0, KeyLeft, 4, -5},  {0, KeyRight, 6, -5},  {0, KeyUp, 5, -4}, {0, KeyDown, 5, -6},
        {90, KeyLeft, 5, -4}, {90, KeyUp, 6, -5},    {45, KeyUp, 6, -4}, {180, KeyUp, 5, -6},
        {180, KeyLeft, 6, -5},
    };
    for (const Case& c : cases) {
        KeyFixture f;
        f.editor.View.CameraYaw = c.yaw;
        EXPECT_TRUE(movebykey(f.editor, f.map, c.key, false, false));
        EXPECT_EQ(f.editor.View.CameraX, c.x) << c.yaw << " " << c.key;
        EXPECT_EQ(f.editor.View.CameraY, c.y) << c.yaw << " " << c.key;
    }
    // Clamped to the map: x 0..MapMaxX, y -MapMaxY..0.
    KeyFixture f;
    f.editor.View.CameraX = 0;
    f.editor.View.CameraY = 0;
    movebykey(f.editor, f.map, KeyLeft, false, false);
    movebykey(f.editor, f.map, KeyUp, false, false);
    EXPECT_EQ((std::array{f.editor.View.CameraX, f.editor.View.CameraY}), (std::array{0.0f, 0.0f}));
    f.editor.View.CameraX = 9;
    f.editor.View.CameraY = -9;
    movebykey(f.editor, f.map, KeyRight, false, false);
    movebykey(f.editor, f.map, KeyDown, false, false);
    EXPECT_EQ((std::array{f.editor.View.CameraX, f.editor.View.CameraY}), (std::array{9.0f, -9.0f}));
}

TEST(MoveByKey, ModifiersGrowShrinkAndMoveTheSelection)
{
    struct Case {
        const char* name;
        int32_t key;
        bool shift, ctrl;
        std::array<int32_t, 6> sel;  // start x y z, end x y z after the key (selection 3..5, 2..4, 1..2)
        float cameraX;
    } cases[] = {
        {"Shift+Right", KeyRight, true, false, {3, 2, 1, 6, 4, 2}, 5},
        {"Shift+Ctrl+Right", KeyRight, true, true, {3, 2, 1, 4, 4, 2}, 5},
        {"Shift+Left", KeyLeft, true, false, {2, 2, 1, 5, 4, 2}, 5},
        {"Shift+Up", KeyUp, true, false, {3, 1, 1, 5, 4, 2}, 5},
        {"Shift+Down", KeyDown, true, false, {3, 2, 1, 5, 5, 2}, 5},
        {"Ctrl+Right", KeyRight, false, true, {4, 2, 1, 6, 4, 2}, 6},
        {"Ctrl+Up", KeyUp, false, true, {3, 1, 1, 5, 3, 2}, 5},
        {"Ctrl+PageUp", KeyPageUp, false, true, {3, 2, 2, 5, 4, 3}, 5},
        {"Ctrl+PageDown", KeyPageDown, false, true, {3, 2, 0, 5, 4, 1}, 5},
        {"Shift+PageUp", KeyPageUp, true, false, {3, 2, 1, 5, 4, 3}, 5},
        {"Shift+PageDown", KeyPageDown, true, false, {3, 2, 0, 5, 4, 2}, 5},
        {"Shift+Ctrl+PageUp", KeyPageUp, true, true, {3, 2, 1, 5, 4, 1}, 5},
        {"Shift+Ctrl+PageDown", KeyPageDown, true, true, {3, 2, 2, 5, 4, 2}, 5},
        {"PageUp", KeyPageUp, false, false, {3, 2, 1, 5, 4, 2}, 5},
    };
    for (const Case& c : cases) {
        KeyFixture f;
        TMapViewState& v = f.editor.View;
        v.SetSelectionStart(5, 4, 2);  // reversed: the key normalises first
        v.SetSelectionEnd(3, 2, 1);
        EXPECT_TRUE(movebykey(f.editor, f.map, c.key, c.shift, c.ctrl)) << c.name;
        EXPECT_EQ((std::array{v.SelStartX, v.SelStartY, v.SelStartZ, v.SelEndX, v.SelEndY, v.SelEndZ}), c.sel) << c.name;
        EXPECT_EQ(v.CameraX, c.cameraX) << c.name;
    }
    // The selection stays on the map.
    KeyFixture f;
    f.editor.View.SetSelectionEnd(9, 9, 3);
    f.editor.View.SetSelectionStart(9, 9, 3);
    movebykey(f.editor, f.map, KeyRight, true, false);
    movebykey(f.editor, f.map, KeyPageUp, true, false);
    EXPECT_EQ((std::array{f.editor.View.SelEndX, f.editor.View.SelEndZ}), (std::array{9, 3}));
}

TEST(MoveByKey, NumpadKeysWidenTheViewWithoutAFrame)
{
    KeyFixture f;
    f.editor.ViewRadius = 1;
    EXPECT_FALSE(movebykey(f.editor, f.map, KeyNumpadMinus, false, false));
    EXPECT_EQ(f.editor.ViewRadius, 1);
    EXPECT_FALSE(movebykey(f.editor, f.map, KeyNumpadPlus, false, false));
    EXPECT_EQ(f.editor.ViewRadius, 2);
    f.editor.ViewRadius = 1000;
    movebykey(f.editor, f.map, KeyNumpadPlus, false, false);
    EXPECT_EQ(f.editor.ViewRadius, 1001);  // no upper bound
    EXPECT_FALSE(movebykey(f.editor, f.map, KeyS, false, false));
}

TEST(KeyCommands, TableByModeAndModifiers)
{
    using M = TEditMode;
    using K = TKeyCommand;
    struct Case {
        int32_t key;
        bool ctrl, alt;
        M mode;
        K want;
    } cases[] = {
        {KeyEscape, false, false, M::Block, K::ClearSelection},
        {KeyDelete, false, false, M::Block, K::ClearCells},
        {KeyDelete, false, false, M::Zone, K::ClearCells},
        {KeyDelete, false, false, M::Object, K::DeleteObject},
        {KeyDelete, false, false, M::Road, K::DeleteNode},
        {Key1, false, false, M::Block, K::ViewTextured},
        {Key2, false, false, M::Road, K::ViewMaterial},
        {Key3, false, false, M::Object, K::ViewTileMaterials},
        {Key4, false, false, M::Block, K::ToggleOverlays},
        {KeyA, false, false, M::Road, K::AlignNode},
        {KeyA, false, false, M::Block, K::None},
        {KeyC, false, false, M::Road, K::ConnectTo},
        {KeyC, false, false, M::Object, K::None},
        {KeyD, false, false, M::Block, K::DrawTool},
        {KeyG, false, false, M::Object, K::MoveTool},
        {KeyG, false, false, M::Block, K::None},
        {KeyR, false, false, M::Zone, K::RotateTool},
        {KeyS, false, false, M::Block, K::SelectTool},
        {KeyX, false, false, M::Road, K::CreateNode},
        {KeyX, false, false, M::Block, K::None},
        {KeyS, true, false, M::Block, K::None},  // Ctrl+S saves, nothing more
        {KeyC, true, false, M::Road, K::None},   // Ctrl+C copies cells only
        {KeyX, true, false, M::Road, K::None},
        {KeyA, true, false, M::Road, K::None},
        {KeyD, false, true, M::Block, K::None},
        {KeyDelete, true, false, M::Block, K::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCommand(c.key, c.ctrl, c.alt, c.mode), c.want) << c.key << " " << int(c.mode) << c.ctrl << c.alt;

    TEditorView e;
    EXPECT_EQ(EditModeOf(e), M::Block);
    e.ZoneEditMode = true;
    EXPECT_EQ(EditModeOf(e), M::Zone);
    e.ZoneEditMode = false;
    e.RoadEditMode = true;
    EXPECT_EQ(EditModeOf(e), M::Road);
    e.RoadEditMode = false;
    e.ObjectEditMode = true;
    EXPECT_EQ(EditModeOf(e), M::Object);
}

// The focused control keeps the keys it uses; the view gets the others. Every key the view uses, in
// each kind of control, plain and with Ctrl or Alt.
TEST(KeyCommands, AFocusedControlKeepsTheKeysItUses)
{
    using C = TFocusedControl;
    enum Group { Arrow, Page, Typed, Other };
    std::vector<std::pair<int32_t, Group>> keys = {{37, Arrow}, {38, Arrow}, {39, Arrow}, {40, Arrow}, {33, Page},
                                                   {34, Page},  {107, Typed}, {109, Typed}, {27, Other}, {46, Other}};
    for (int32_t k = '1'; k <= '4'; ++k) keys.emplace_back(k, Typed);
    for (int32_t k = 'A'; k <= 'Z'; ++k) keys.emplace_back(k, Typed);
    // Whether the control keeps a key of each group: plain, with Ctrl, with Alt.
    struct Kind {
        C control;
        std::array<std::array<bool, 3>, 4> keeps;  // by group
    } kinds[] = {
        {C::None, {{{false, false, false}, {false, false, false}, {false, false, false}, {false, false, false}}}},
        {C::Text, {{{true, true, true}, {true, true, true}, {true, true, true}, {true, true, true}}}},
        // A list moves with the arrows and page keys and jumps to an item by a typed character.
        {C::Choice, {{{true, true, true}, {true, true, true}, {true, false, false}, {false, false, false}}}},
        {C::Button, {{{true, true, true}, {false, false, false}, {false, false, false}, {false, false, false}}}},
        {C::Slider, {{{true, true, true}, {true, true, true}, {false, false, false}, {false, false, false}}}},
    };
    for (const Kind& kind : kinds)
        for (const auto& [key, group] : keys)
            for (int modifier = 0; modifier < 3; ++modifier)
                EXPECT_EQ(FocusedControlKeepsKey(kind.control, key, modifier == 1, modifier == 2),
                          kind.keeps[size_t(group)][size_t(modifier)])
                    << "control " << int(kind.control) << ", key " << key << ", modifier " << modifier;
}

TEST(Navigation, WheelRadarAndPanelCircle)
{
    EXPECT_FLOAT_EQ(WheelCameraDistance(-10, 120), -9.6f);
    EXPECT_FLOAT_EQ(WheelCameraDistance(-10, -240), -10.8f);
    EXPECT_FLOAT_EQ(WheelCameraDistance(-0.2f, 120), -0.001f);
    EXPECT_FLOAT_EQ(WheelCameraDistance(-0.4f, 120), -0.001f);  // exactly 0

    TMapViewState v;
    RadarClick(v, 10, 20, 1);
    EXPECT_EQ((std::array{v.CameraX, v.CameraY}), (std::array{10.0f, -20.0f}));
    RadarClick(v, 10, 20, 5);
    EXPECT_EQ((std::array{v.CameraX, v.CameraY}), (std::array{50.0f, -100.0f}));

    // Container 210 wide, frames 68 x 68: the lid in the middle, the sides around it, 2 pixels off it.
    const TPanelPlace lid = SideFacePanelPlace(FaceLid, 0, 210, 68, 68);
    EXPECT_EQ(lid, (TPanelPlace{76, 71}));
    EXPECT_EQ(SideFacePanelPlace(FaceNorth, 0, 210, 68, 68), (TPanelPlace{76, 1}));
    EXPECT_EQ(SideFacePanelPlace(FaceSouth, 0, 210, 68, 68), (TPanelPlace{76, 141}));
    EXPECT_EQ(SideFacePanelPlace(FaceWest, 0, 210, 68, 68), (TPanelPlace{6, 71}));
    EXPECT_EQ(SideFacePanelPlace(FaceEast, 0, 210, 68, 68), (TPanelPlace{146, 71}));
    // Turned by 90 degrees: north stands where west stood, east where north stood.
    EXPECT_EQ(SideFacePanelPlace(FaceNorth, 90, 210, 68, 68), (TPanelPlace{6, 71}));
    EXPECT_EQ(SideFacePanelPlace(FaceEast, 90, 210, 68, 68), (TPanelPlace{76, 1}));
}

// At every yaw (and one read from a file that is not finite) each side lies in its screen direction,
// clear of the lid and of the other sides, inside the container.
TEST(Navigation, SideFacePanelsNeverCoverTheLid)
{
    constexpr int32_t W = 210, side = 68;
    struct Box {
        int32_t l, t;
        bool Meets(const Box& o) const { return l < o.l + side && o.l < l + side && t < o.t + side && o.t < t + side; }
    };
    const auto box = [](int32_t face, float yaw) {
        const TPanelPlace p = SideFacePanelPlace(face, yaw, W, side, side);
        return Box{p.Left, p.Top};
    };
    const Box lid = box(FaceLid, 0);
    std::vector<float> yaws{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f};
    for (float yaw = -360; yaw <= 360; yaw += 0.25f) yaws.push_back(yaw);
    for (const float yaw : yaws) {
        std::vector<Box> sides;
        for (int32_t face : {FaceNorth, FaceSouth, FaceWest, FaceEast}) {
            const Box b = box(face, yaw);
            EXPECT_FALSE(b.Meets(lid)) << "face " << face << " yaw " << yaw;
            EXPECT_TRUE(b.l >= 0 && b.t >= 0 && b.l + side <= W + 10 && b.t + side <= W) << "face " << face << " yaw " << yaw;
            for (const Box& o : sides) EXPECT_FALSE(b.Meets(o)) << "face " << face << " yaw " << yaw;
            sides.push_back(b);
            if (!std::isfinite(yaw)) {  // as at yaw 0
                const Box still = box(face, 0);
                EXPECT_TRUE(b.l == still.l && b.t == still.t) << "face " << face;
                continue;
            }
            if (std::abs(yaw) > 720) continue;  // a far yaw keeps no fraction of a turn to compare
            // The direction from the lid's middle: north at -yaw - 90 degrees, screen y down.
            const double want = (-double(yaw) + (face == FaceNorth ? -90 : face == FaceSouth ? -270 : face == FaceWest ? -180 : 0)) *
                                M_PI / 180;
            const double got = std::atan2(b.t - lid.t, b.l - lid.l);
            EXPECT_LT(std::abs(std::remainder(got - want, 2 * M_PI)), 0.03) << "face " << face << " yaw " << yaw;
        }
    }
}

TEST(Navigation, FindNearestObjectAndRoadNode)
{
    TPlexburyCubeMap map;
    EXPECT_EQ(FindNearestStaticObject(map, Vector{0, 0, 0}), -1);
    EXPECT_EQ(FindNearestRoadNode(map, Vector{0, 0, 0}), -1);
    TRoadVertex n;
    n.Position = Vector{5, 5, 1};
    map.RoadNetwork.push_back(n);
    n.Position = Vector{3, 0, 0.5f};
    map.RoadNetwork.push_back(n);
    n.Position = Vector{3, 0, -0.5f};  // the same distance: the lower index wins
    map.RoadNetwork.push_back(n);
    EXPECT_EQ(FindNearestRoadNode(map, Vector{3, 0, 0}), 1);
    EXPECT_EQ(FindNearestRoadNode(map, Vector{3.5f, 0, 0.5f}), 1);  // exactly 0.5
    EXPECT_EQ(FindNearestRoadNode(map, Vector{3.5001f, 0, 0.5f}), -1);
    map.CreateStaticMapObject(u"car", Vector{1, 1, 1}, 0, u"", 0);
    map.CreateStaticMapObject(u"van", Vector{2, 2, 2}, 0, u"", 0);
    map.DestroyStaticMapobject(1);
    EXPECT_EQ(FindNearestStaticObject(map, Vector{2, 2, 2.4f}), 1);  // exists flag 0 still found

    // Positions read from a file may be anything: one that is not finite is never found and hides nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    TPlexburyCubeMap odd;
    for (const Vector& p : {Vector{nan, 0, 0}, Vector{inf, 0, 0}, Vector{3, 3, 0}, Vector{0, -inf, 0}, Vector{3, 3.1f, 0}}) {
        n.Position = p;
        odd.RoadNetwork.push_back(n);
        odd.CreateStaticMapObject(u"car", p, 0, u"", 0);
    }
    EXPECT_EQ(FindNearestRoadNode(odd, Vector{3, 3.2f, 0}), 4);
    EXPECT_EQ(FindNearestStaticObject(odd, Vector{3, 2.9f, 0}), 2);
    EXPECT_EQ(FindNearestRoadNode(odd, Vector{nan, 0, 0}), -1);
}

// Every key with every modifier, then Paste, from a view: the selection ends inside the map and a yaw that
// is not finite moves nothing (the sanitizer build reports any overflow on the way).
void ExpectKeysAndPasteInRange(TPlexburyCubeMap& map, const TMapViewState& start, const std::string& name)
{
    auto inside = [&map](const TMapViewState& v) {
        return v.SelStartX >= 0 && v.SelEndX <= map.MapMaxX && v.SelStartY >= 0 && v.SelEndY <= map.MapMaxY &&
               v.SelStartZ >= 0 && v.SelEndZ <= map.MapMaxZ && v.SelStartX <= v.SelEndX && v.SelStartY <= v.SelEndY &&
               v.SelStartZ <= v.SelEndZ;
    };
    const bool direction = std::isfinite(start.CameraYaw);
    for (int32_t key : {KeyUp, KeyLeft, KeyDown, KeyRight, KeyPageUp, KeyPageDown, KeyNumpadPlus, KeyNumpadMinus})
        for (int modifiers = 0; modifiers < 4; ++modifiers) {
            TEditorView editor;
            editor.View = start;
            if (movebykey(editor, map, key, modifiers & 1, modifiers & 2)) {
                EXPECT_TRUE(inside(editor.View)) << name << " key " << key << " mods " << modifiers;
            }
            if (!direction) {  // the arrows leave the camera where it is
                EXPECT_EQ((std::array{editor.View.CameraX, editor.View.CameraY}), (std::array{start.CameraX, start.CameraY}))
                    << name << " key " << key;
            }
        }
    // Paste: the target starts at the selection as the commands clamp it.
    TMapViewState source;
    source.SetSelectionEnd(1, 1, 1);
    TBlockClipboard clip;
    ASSERT_TRUE(clip.Copy(source, map));
    TMapViewState view = start;
    TUndoHistory history;
    const TCityMapGrid before = map.Grid;
    const std::optional<TCellBox> box = clip.Paste(view, map, history);
    ASSERT_TRUE(box.has_value()) << name;
    EXPECT_TRUE(inside(view)) << name;
    EXPECT_GE(box->x1, 0) << name;
    EXPECT_LE(box->x1, map.MapMaxX) << name;
    EXPECT_LE(box->z2, map.MapMaxZ) << name;
    ASSERT_EQ(history.UndoList.size(), 1u) << name;
    history.Undo(map);
    EXPECT_EQ(map.Grid, before) << name;
}

// A map saved with a selection and a camera at the extremes of what a file holds, opened again.
TEST(Navigation, SelectionsAndCamerasFromAFileAreUsedInRange)
{
    TempFolder temp;
    const std::u16string file = (temp.path() / "odd.cmp").u16string();
    // The file keeps the selection as floats: from -2^31 to the largest float below 2^31.
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = 2147483520;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::array<int32_t, 6> selections[] = {
        {lo, lo, lo, lo, lo, lo}, {hi, hi, hi, hi, hi, hi}, {lo, lo, lo, hi, hi, hi}, {hi, hi, hi, lo, lo, lo},
        {12, 40, 9, -3, -1, -8},  // beyond the 9 x 9 x 3 map on every side
    };
    for (const auto& sel : selections)
        for (float yaw : {nan, inf, -inf, 0.0f}) {
            TPlexburyCubeMap saved;
            MakeRenderMap(saved, 9, 9, 3);
            TMapViewState written;
            written.CameraX = 5;
            written.CameraY = -5;
            written.CameraYaw = yaw;
            written.SetSelectionStart(sel[0], sel[1], sel[2]);
            written.SetSelectionEnd(sel[3], sel[4], sel[5]);
            saved.SaveToFile(file, written);
            TPlexburyCubeMap map;
            TMapViewState read;
            map.LoadFromFile(file, read);
            // The reader keeps what the file holds.
            ASSERT_EQ((std::array{read.SelStartX, read.SelStartY, read.SelStartZ, read.SelEndX, read.SelEndY, read.SelEndZ}),
                      sel);
            ASSERT_EQ(std::isnan(read.CameraYaw), std::isnan(yaw));
            ExpectKeysAndPasteInRange(map, read, std::to_string(sel[0]) + "," + std::to_string(sel[3]) + " yaw " +
                                                     std::to_string(yaw));
        }
    // Any 32-bit selection the editor may hold.
    TPlexburyCubeMap map;
    MakeRenderMap(map, 9, 9, 3);
    TMapViewState view;
    view.SetSelectionStart(std::numeric_limits<int32_t>::max(), lo, std::numeric_limits<int32_t>::max());
    view.SetSelectionEnd(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), lo);
    ExpectKeysAndPasteInRange(map, view, "INT32_MAX");
}

// ---- gestures on a fake window

// The pick of the next frame: a cell face, or nothing.
struct FakeHost : TEditorInputHost {
    TEditorView& editor;
    TPlexburyCubeMap& map;
    std::function<bool(int32_t, int32_t, int32_t&, int32_t&, int32_t&)> pick;  // x, y -> cell
    std::vector<std::string> calls;
    // What lay under the pointer as a road node or object was made: valid, x, y.
    std::vector<std::array<int32_t, 3>> hoverSeen;
    void HoverSeen() { hoverSeen.push_back({editor.HoverValid ? 1 : 0, editor.HoverX, editor.HoverY}); }
    Vector world{0, 0, 0};
    int32_t frames = 0;

    FakeHost(TEditorView& e, TPlexburyCubeMap& m) : editor(e), map(m) {}
    void RenderEditorFrame() override
    {
        ++frames;
        int32_t x, y, z;
        editor.HoverValid = pick && pick(editor.PickMouseX, editor.PickMouseY, x, y, z);
        if (editor.HoverValid) {
            editor.HoverX = x;
            editor.HoverY = y;
            editor.HoverZ = z;
            editor.HoverFace = FaceLid;
        }
    }
    Vector ScreenToWorld(int32_t, int32_t) override
    {
        editor.MouseWorldValid = 1;
        return world;
    }
    void focusstealingthing() override {}
    void newselection() override
    {
        if (!editor.Dragging) calls.push_back("newselection");
    }
    void updatestatusbar() override {}
    void settexturepicker(uint16_t tile, int32_t turns, bool mirror) override
    {
        editor.PaintTile = tile;
        editor.PaintRotation = turns;
        editor.PaintMirror = mirror;
    }
    void ChooseDrawTool() override
    {
        editor.EditTool = ToolDraw;
        editor.EditSubTool = SubToolPaint;
        calls.push_back("draw tool");
    }
    void ChooseRotateTool() override { calls.push_back("rotate tool"); }
    void PlaceSideFacePanels() override { calls.push_back("panels"); }
    void CellsChanged() override { calls.push_back("cells"); }
    void WorldChanged() override { calls.push_back("world"); }
    void ConnectTo1Click() override
    {
        HoverSeen();
        calls.push_back("connect");
    }
    void selectedroadnodechange() override { calls.push_back("node"); }
    void selectedMapObjectChanged() override { calls.push_back("object"); }
    void Addobject1Click() override
    {
        HoverSeen();
        map.CreateStaticMapObject(u"car", world, 0, u"", 0);
        calls.push_back("add");
    }
    void PopupRoadMenu(int32_t, int32_t) override { calls.push_back("road menu"); }
    void PopupObjectMenu(int32_t, int32_t) override { calls.push_back("object menu"); }
};

struct GestureFixture {
    TPlexburyCubeMap map;
    TEditorView editor;
    TUndoHistory history;
    FakeHost host{editor, map};
    TEditorGestures g{editor, map, history, host};
    GestureFixture()
    {
        MakeRenderMap(map, 7, 7, 1);
        // Every 10 pixels one cell of level 0; beyond 80 pixels the sky.
        host.pick = [](int32_t x, int32_t y, int32_t& cx, int32_t& cy, int32_t& cz) {
            if (x >= 80 || y >= 80) return false;
            cx = x / 10;
            cy = y / 10;
            cz = 0;
            return true;
        };
    }
    int Count(const std::string& call) const { return int(std::count(host.calls.begin(), host.calls.end(), call)); }
};

TEST(Gestures, SelectDragMakesANormalisedBox)
{
    GestureFixture f;
    f.g.MouseDown(ButtonLeft, false, 55, 35);
    EXPECT_TRUE(f.editor.Dragging);
    f.g.MouseMove(false, 25, 15);
    f.g.MouseUp(ButtonLeft, false, 25, 15);
    EXPECT_FALSE(f.editor.Dragging);
    const TMapViewState& v = f.editor.View;
    EXPECT_EQ((std::array{v.SelStartX, v.SelStartY, v.SelEndX, v.SelEndY}), (std::array{2, 1, 5, 3}));
    EXPECT_EQ(f.Count("newselection"), 2);  // at the press and the release, not while dragging
    EXPECT_TRUE(f.history.UndoList.empty());
}

TEST(Gestures, ADrawStrokePaintsEachCellOnce)
{
    GestureFixture f;
    f.editor.EditTool = ToolDraw;
    f.editor.EditSubTool = SubToolRotate;
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    f.g.MouseMove(false, 6, 6);  // same cell
    f.g.MouseMove(false, 15, 5);
    f.g.MouseUp(ButtonLeft, false, 15, 5);
    EXPECT_EQ(FaceRotation(RenderCell(f.map, 0, 0, 0).Faces[FaceLid]), 1);
    EXPECT_EQ(FaceRotation(RenderCell(f.map, 1, 0, 0).Faces[FaceLid]), 1);
    EXPECT_EQ(f.history.UndoList.size(), 2u);  // one step per painted cell
    EXPECT_EQ(f.Count("cells"), 2);
    f.g.MouseDown(ButtonLeft, false, 5, 5);  // a new press repaints
    f.g.MouseUp(ButtonLeft, false, 5, 5);
    EXPECT_EQ(FaceRotation(RenderCell(f.map, 0, 0, 0).Faces[FaceLid]), 2);
}

TEST(Gestures, APressOnTheBackground)
{
    GestureFixture f;
    const TCityMapGrid before = f.map.Grid;
    f.editor.EditTool = ToolDraw;
    f.editor.HoverX = 3;  // the face hovered last
    f.g.MouseDown(ButtonLeft, false, 95, 95);
    EXPECT_FALSE(f.editor.Dragging);
    f.g.MouseMove(false, 5, 5);
    f.g.MouseUp(ButtonLeft, false, 5, 5);
    EXPECT_EQ(f.map.Grid, before);
    EXPECT_TRUE(f.history.UndoList.empty());

    f.editor.EditTool = ToolTexturePicker;
    f.editor.PaintTile = 9;
    f.g.MouseDown(ButtonLeft, false, 95, 95);
    EXPECT_EQ(f.editor.PaintTile, 9);
    EXPECT_EQ(f.editor.EditTool, ToolTexturePicker);

    // The select tool selects cell (0, 0, 0).
    f.editor.EditTool = ToolSelect;
    f.editor.View.SetSelectionStart(4, 4, 1);
    f.g.MouseDown(ButtonLeft, false, 95, 95);
    f.g.MouseUp(ButtonLeft, false, 95, 95);
    EXPECT_EQ((std::array{f.editor.View.SelStartX, f.editor.View.SelStartZ, f.editor.View.SelEndX}), (std::array{0, 0, 0}));
}

TEST(Gestures, TheTexturePickerTakesTheFaceAndChoosesTheDrawTool)
{
    GestureFixture f;
    RenderCell(f.map, 2, 3, 0).Faces[FaceLid] = PackFaceWord(77, true, 3);
    f.editor.EditTool = ToolTexturePicker;
    f.g.MouseDown(ButtonLeft, false, 25, 35);
    EXPECT_EQ((std::array{f.editor.PaintTile, f.editor.PaintRotation}), (std::array{77, 3}));
    EXPECT_TRUE(f.editor.PaintMirror);
    EXPECT_EQ(f.editor.EditTool, ToolDraw);
    EXPECT_EQ(f.Count("draw tool"), 1);
    EXPECT_FALSE(f.editor.Dragging);
}

TEST(Gestures, RightDragTurnsTheCameraAndAMiddleDragAloneDoesNot)
{
    GestureFixture f;
    f.editor.View.CameraYaw = 10;
    f.editor.View.CameraTilt = -60;
    f.g.MouseDown(ButtonMiddle, false, 50, 50);
    f.g.MouseMove(false, 70, 40);
    f.g.MouseUp(ButtonMiddle, false, 70, 40);
    EXPECT_EQ((std::array{f.editor.View.CameraYaw, f.editor.View.CameraTilt}), (std::array{10.0f, -60.0f}));
    f.g.MouseDown(ButtonRight, false, 50, 50);
    f.g.MouseMove(false, 70, 40);
    f.g.MouseMove(false, 80, 40);
    f.g.MouseUp(ButtonRight, false, 80, 40);
    EXPECT_EQ((std::array{f.editor.View.CameraYaw, f.editor.View.CameraTilt}), (std::array{25.0f, -50.0f}));
    EXPECT_EQ(f.Count("panels"), 2);
}

TEST(Gestures, ObjectModeAddsMovesAndTurnsObjects)
{
    GestureFixture f;
    f.editor.ObjectEditMode = true;
    f.editor.EditTool = ToolDraw;
    f.host.world = Vector{2, 3, 1};
    // One click adds one object (it becomes selected through the object's own selection in the window).
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    f.g.MouseUp(ButtonLeft, false, 5, 5);
    EXPECT_EQ(f.map.StaticObjects.size(), 1u);
    // With an object selected the press adds none; the release adds one.
    f.editor.Selected.StaticObject = 0;
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    f.g.MouseUp(ButtonLeft, false, 5, 5);
    EXPECT_EQ(f.map.StaticObjects.size(), 2u);

    // Move tool: the left drag moves the selected object; a right click does not.
    f.editor.EditSubTool = SubToolMove;
    f.host.world = Vector{6, 6, 2};
    f.g.MouseDown(ButtonRight, false, 5, 5);
    f.g.MouseMove(false, 6, 6);
    f.g.MouseUp(ButtonRight, false, 6, 6);
    EXPECT_EQ(f.map.StaticObjects[0].Position, (Vector{2, 3, 1}));
    EXPECT_EQ(f.Count("object menu"), 1);
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    EXPECT_TRUE(f.editor.ObjectDragArmed);
    f.g.MouseMove(false, 6, 6);
    EXPECT_EQ(f.map.StaticObjects[0].Position, (Vector{6, 6, 2}));
    f.host.world = Vector{7, 6, 2};
    f.g.MouseUp(ButtonLeft, false, 6, 6);
    EXPECT_EQ(f.map.StaticObjects[0].Position, (Vector{7, 6, 2}));
    EXPECT_FALSE(f.editor.ObjectDragArmed);
    EXPECT_EQ(f.Count("draw tool"), 1);

    // Rotate tool: the object turns towards the mouse.
    f.editor.EditSubTool = SubToolRotate;
    f.host.world = Vector{7, 8, 2};
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    f.g.MouseMove(false, 6, 6);
    EXPECT_FLOAT_EQ(f.map.StaticObjects[0].Rotation,
                    WrapAngle360(vectorangle(Vector{7, 6, 2}, Vector{7, 8, 2}) - 90) + 180);
    f.g.MouseUp(ButtonLeft, false, 6, 6);
    EXPECT_GE(f.Count("world"), 3);

    // A stale index moves and adds nothing, also in the middle of a left drag (the press itself would
    // add an object for a selection it cannot find).
    f.editor.EditSubTool = SubToolMove;
    f.editor.Selected.StaticObject = 7;
    const auto objects = f.map.StaticObjects;
    f.editor.Dragging = true;
    f.editor.LastButton = ButtonLeft;
    for (uint8_t sub : {SubToolMove, SubToolRotate}) {
        f.editor.EditSubTool = sub;
        f.g.MouseMove(false, 6, 6);
    }
    f.editor.EditSubTool = SubToolMove;
    f.g.MouseUp(ButtonLeft, false, 6, 6);
    EXPECT_EQ(f.map.StaticObjects, objects);

    // The select tool selects the nearest object.
    f.editor.EditTool = ToolSelect;
    f.host.world = Vector{2, 3, 1.2f};
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    EXPECT_EQ(f.editor.Selected.StaticObject, 1);
}

// A press acts on what lies under the pointer at the press, not on what the frame before it found at
// the pointer's last place (the sky here, or a marker; a quick move draws no frame in between).
TEST(Gestures, EveryModeActsOnWhatLiesUnderThePointerAtThePress)
{
    struct Case {
        const char* what;
        bool road;
        std::string call;
    } cases[] = {
        {"road node by the draw tool", true, "connect"},
        {"object by the draw tool", false, "add"},
    };
    for (const Case& c : cases) {
        GestureFixture f;
        f.editor.RoadEditMode = c.road;
        f.editor.ObjectEditMode = !c.road;
        f.editor.EditTool = ToolDraw;
        TRoadVertex n;
        f.map.RoadNetwork.push_back(n);
        f.editor.Selected.RoadNode = 0;
        f.editor.PickMouseX = f.editor.PickMouseY = 90;
        f.editor.PickMouseSeen = true;
        f.host.RenderEditorFrame();
        ASSERT_FALSE(f.editor.HoverValid);
        f.g.MouseMove(false, 25, 35);
        f.g.MouseDown(ButtonLeft, false, 25, 35);
        EXPECT_EQ(f.Count(c.call), 1) << c.what;
        ASSERT_FALSE(f.host.hoverSeen.empty()) << c.what;
        EXPECT_EQ(f.host.hoverSeen[0], (std::array{1, 2, 3})) << c.what;
    }
}

TEST(Gestures, RoadAndZoneModes)
{
    GestureFixture f;
    f.editor.RoadEditMode = true;
    TRoadVertex n;
    n.Position = Vector{1, 1, 0};
    f.map.RoadNetwork.push_back(n);
    f.host.world = Vector{1, 1.2f, 0};
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    EXPECT_EQ(f.editor.Selected.RoadNode, 0);
    f.g.MouseUp(ButtonRight, false, 5, 5);
    EXPECT_EQ(f.Count("road menu"), 1);
    f.editor.EditTool = ToolDraw;
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    EXPECT_EQ(f.Count("connect"), 1);

    f.editor.RoadEditMode = false;
    f.editor.ZoneEditMode = true;
    f.editor.EditSubTool = SubToolMove;
    TMapZone zone;
    zone.Areas.resize(1);
    zone.Areas[0].Vertices = {{0, 0}, {4, 0}, {4, 4}};
    f.map.MapZones.push_back(zone);
    f.editor.Selected.Zone = 0;
    f.editor.Selected.ZoneArea = 0;
    f.editor.Selected.ZoneVertex = 1;
    f.host.world = Vector{5, 2, 0};
    f.g.MouseDown(ButtonLeft, false, 5, 5);
    f.g.MouseMove(false, 6, 6);
    EXPECT_EQ(f.map.MapZones[0].Areas[0].Vertices[1], (TMapZoneVertex{5, 2}));
    // Stale indexes are ignored: the zones stay exactly as they were while the drag goes on.
    f.host.world = Vector{6, 7, 0};
    const std::vector<TMapZone> zones = f.map.MapZones;
    for (auto [zi, ai, vi] : {std::tuple{1, 0, 1}, std::tuple{0, 1, 1}, std::tuple{0, 0, 3}, std::tuple{-2, 0, 1},
                              std::tuple{0, -1, 1}}) {
        f.editor.Selected.Zone = zi;
        f.editor.Selected.ZoneArea = ai;
        f.editor.Selected.ZoneVertex = vi;
        ASSERT_TRUE(f.editor.Dragging);
        f.g.MouseMove(false, 6, 6);
        EXPECT_EQ(f.map.MapZones, zones) << zi << " " << ai << " " << vi;
    }
    f.g.MouseUp(ButtonLeft, false, 6, 6);
}

}  // namespace
