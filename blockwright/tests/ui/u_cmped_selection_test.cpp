// What the main window offers follows its state, by the user's own input: a panel shows the item its
// edits reach or is empty and closed, and a command is enabled exactly in the modes and states where it
// acts, whichever path changed the selection, the mode, the history or the clipboard last.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string>

#include "Map_edit_world.h"
#include "scripted_dialogs.h"
#include "support/cmped_fixture.h"
#include "sysedit.h"
#include "x_input.h"

namespace {

// The command-line town opened in the active window, its recent files in a configuration of the test's
// own; input is made through the X server.
class ByHand : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetConfigurationDatabasePath(config.path() / "configuration.sqlite3");
        ASSERT_TRUE(x.Ok()) << x.Error();
        program.emplace();
        W().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    }
    void TearDown() override
    {
        wnd_options = nullptr;
        wnd_cmped = nullptr;
        if (program) W().MapModified = false;
        program.reset();
        SetConfigurationDatabasePath(EditorEnvironment::Folder() / "configuration.sqlite3");
    }
    Twnd_cmped& W() { return program->main; }

    // A point of the view i, j eighths of it away from its centre, in global coordinates.
    QPoint At(int i, int j)
    {
        const Twnd_cmped& w = W();
        return w.Panel1->mapToGlobal(
            QPoint(w.Panel1->width() / 2 + i * w.Panel1->width() / 8, w.Panel1->height() / 2 + j * w.Panel1->height() / 8));
    }
    // The map point under it in the frame on screen.
    Vector MapPointAt(QPoint global)
    {
        const QPoint p = W().Panel1->mapFromGlobal(global);
        W().Panel1->grabFramebuffer();  // a frame of the view as it stands
        const Vector at = W().ScreenToWorld(p.x(), p.y());
        EXPECT_EQ(W().Editor.MouseWorldValid, 1);
        return at;
    }
    void Click(QWidget* widget)
    {
        // Where it stands once the bars have laid out what the last command showed or hid.
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        x.Click(widget->mapToGlobal(widget->rect().center()));
    }
    // The town opened again: nothing selected, no history, no roads, objects or zones.
    void Reopen()
    {
        W().MapModified = false;
        ASSERT_TRUE(W().loadmap((EditorEnvironment::Folder() / "town.cmp").u16string()));
    }
    // Every mode button up.
    void BlockMode()
    {
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{W().roadmode, W().btn_objectmode, W().btn_areasmode})
            if (b->isChecked()) QTest::mouseClick(b, Qt::LeftButton);
    }

    TempFolder config;
    ScriptedDialogs dialogs;
    TXInput x;
    std::optional<Program> program;
};

// The panels of the selected zone, object and road node after each way the selection can change under
// them: either the panel shows an item and a value typed there reaches it and stays, or its fields are
// empty and disabled. A mode switch and Esc clear the selection; undo restores cells only, so the item
// stays; a delete leaves the number selected, which then names the item moved into its place.
TEST_F(ByHand, APanelShowsWhatItsEditsReachOrIsEmptyAndClosed)
{
    Twnd_cmped& w = W();
    struct Panel {
        const char* name;
        QToolButton* mode;
        QToolButton* other;  // the mode switched to and back from
        QLineEdit* field;
        std::function<void()> make;  // two items, the first selected by a click
        std::function<std::optional<QString>()> shown;  // the selected item's value, none without one
        std::function<void()> remove;  // the selected item deleted as a user deletes it
    };
    const QPoint pa = At(-2, 0), pb = At(2, 0);
    const auto clickInView = [&](QPoint at) {
        w.btn_select->click();
        x.Click(at);
        ASSERT_TRUE(x.Deliver(w));
    };
    const auto deleteKey = [&] {
        x.MoveTo(At(0, 0));
        x.KeyClick(Qt::Key_Delete);
    };
    auto* zoneList = w.list_map_zones;
    const auto clickRow = [&](int row) {
        x.Click(zoneList->viewport()->mapToGlobal(zoneList->visualItemRect(zoneList->item(row)).center()));
        ASSERT_TRUE(x.Deliver(w));
    };
    const Panel panels[] = {
        {"zone", qobject_cast<QToolButton*>(w.btn_areasmode), w.btn_objectmode, w.inp_name,
         [&] {
             Click(w.findChild<QPushButton*>(QStringLiteral("btn_add_zone")));
             Click(w.findChild<QPushButton*>(QStringLiteral("btn_add_zone")));
             ASSERT_TRUE(x.Deliver(w));
             ASSERT_EQ(w.Map.MapZones.size(), 2u);
             clickRow(0);
         },
         [&]() -> std::optional<QString> {
             if (!IsZone(w.Map, w.Editor.Selected.Zone)) return std::nullopt;
             // The list highlights the zone the editors show.
             EXPECT_EQ(zoneList->currentRow(), w.Editor.Selected.Zone);
             return QString::fromStdU16String(w.Map.MapZones[size_t(w.Editor.Selected.Zone)].Name);
         },
         [&] { Click(w.findChild<QPushButton*>(QStringLiteral("btn_delete_zone"))); }},
        {"object", w.btn_objectmode, w.roadmode, w.inp_objectamout,
         [&] {
             // Types the list lacks: markers a cell wide.
             w.Map.CreateStaticMapObject(u"crate", MapPointAt(pa), 0, u"", 3);
             w.Map.CreateStaticMapObject(u"taxi", MapPointAt(pb), 0, u"", 5);
             w.MarkMapChanged();
             clickInView(pa);
         },
         [&]() -> std::optional<QString> {
             if (!IsStaticObject(w.Map, w.Editor.Selected.StaticObject)) return std::nullopt;
             return QString::number(w.Map.StaticObjects[size_t(w.Editor.Selected.StaticObject)].Amount);
         },
         deleteKey},
        {"road node", w.roadmode, qobject_cast<QToolButton*>(w.btn_areasmode), w.inp_interval,
         [&] {
             w.Map.RoadNetwork[size_t(CreateRoadNode(w.Map, MapPointAt(pa)))].LightInterval = 1;
             w.Map.RoadNetwork[size_t(CreateRoadNode(w.Map, MapPointAt(pb)))].LightInterval = 2;
             w.MarkMapChanged();
             clickInView(pa);
         },
         [&]() -> std::optional<QString> {
             if (!IsRoadNode(w.Map, w.Editor.Selected.RoadNode)) return std::nullopt;
             return QString::number(w.Map.RoadNetwork[size_t(w.Editor.Selected.RoadNode)].LightInterval);
         },
         deleteKey},
    };
    struct Action {
        const char* name;
        bool keepsAnItem;
        std::function<void(const Panel&)> run;
    };
    const Action actions[] = {
        {"mode switch out and back", false,
         [&](const Panel& p) {
             Click(p.other);
             ASSERT_TRUE(x.Deliver(w));
             Click(p.mode);
         }},
        {"Esc", false,
         [&](const Panel&) {
             x.MoveTo(At(0, 0));
             x.KeyClick(Qt::Key_Escape);
         }},
        {"undo", true, [&](const Panel&) { x.KeyClick(Qt::Key_Z, Qt::ControlModifier); }},
        {"delete", true, [&](const Panel& p) { p.remove(); }},
    };

    // What the panel offers now: its field disabled and empty, or it shows the selected item, and a
    // value typed there reaches that item and stays in the field after Return.
    int typed = 10;
    const auto check = [&](const Panel& p, const std::string& step, std::optional<bool> editable) {
        QCoreApplication::processEvents();
        const std::optional<QString> item = p.shown();
        if (!p.field->isVisible() || !p.field->isEnabled()) {
            EXPECT_FALSE(p.field->isEnabled()) << step;
            EXPECT_TRUE(p.field->text().isEmpty()) << step;
            EXPECT_NE(editable, true) << step;
            if (p.field == w.inp_name) EXPECT_TRUE(zoneList->selectedItems().isEmpty()) << step;
            return;
        }
        EXPECT_NE(editable, false) << step;
        ASSERT_TRUE(item.has_value()) << step << ": the panel shows \"" << p.field->text().toStdString()
                                      << "\" and no item is selected";
        EXPECT_EQ(p.field->text(), *item) << step;
        const QString value = QString::number(++typed);
        x.Click(p.field->mapToGlobal(QPoint(5, p.field->height() / 2)));
        x.KeyClick(Qt::Key_Home);
        x.KeyClick(Qt::Key_End, Qt::ShiftModifier);
        for (QChar c : value) x.KeyClick(Qt::Key(Qt::Key_0 + c.digitValue()));
        x.KeyClick(Qt::Key_Return);
        ASSERT_TRUE(x.Deliver(w));
        EXPECT_EQ(p.shown(), value) << step << ": typed into the panel";
        EXPECT_EQ(p.field->text(), value) << step << ": after Return";
    };

    for (const Panel& p : panels)
        for (const Action& a : actions) {
            const std::string step = std::string(p.name) + " panel, " + a.name;
            SCOPED_TRACE(step);
            Reopen();
            BlockMode();
            // A cell edit for undo to take back.
            w.Editor.View.SetSelectionStart(1, 1, 0);
            w.Editor.View.SetSelectionEnd(1, 1, 0);
            w.btn_air->click();
            ASSERT_TRUE(w.Undo1->isEnabled());
            Click(p.mode);
            ASSERT_TRUE(x.Deliver(w));
            p.make();
            ASSERT_TRUE(p.shown().has_value()) << step << ": nothing selected";
            check(p, step + " (made)", true);
            w.Panel1->setFocus();
            a.run(p);
            ASSERT_TRUE(x.Deliver(w));
            check(p, step, a.keepsAnItem);
            // Then a click on the first row of the zone list, highlighted already or not, selects its zone.
            if (p.field == w.inp_name && zoneList->count() > 0) {
                clickRow(0);
                EXPECT_EQ(w.Editor.Selected.Zone, 0);
                check(p, step + ", then the first row clicked", true);
            }
        }
}

// The block commands (btn_air .. btn_water) are enabled in block mode only, whatever a cell edit, an
// undo, a redo, a paste or an open in that mode enabled last; clicked where disabled they change no cell.
// The commands of the Edit menu follow the history and the clipboard, and their keys do nothing where
// they are disabled.
TEST_F(ByHand, EveryCommandIsEnabledExactlyWhereItActs)
{
    Twnd_cmped& w = W();
    // Default tiles, so that every block command acts where it is enabled.
    wnd_cmped = &w;
    wnd_options = &program->options;
    Reopen();
    program->options.RefreshFromMap();
    for (QComboBox* box : {program->options.box_road, program->options.box_field, program->options.box_wall,
                           program->options.box_pavement, program->options.box_water, program->options.box_fence}) {
        ASSERT_GT(box->count(), 2);
        box->setCurrentIndex(2);
    }
    const QToolButton* const blockCommands[] = {w.btn_air,      w.btn_construct, w.btn_fence, w.btn_field,
                                                w.btn_pavement, w.btn_road,      w.btn_water};
    w.EditBarScroll->ensureWidgetVisible(w.BlockPedestrians);
    const auto reopen = [&] {
        Reopen();
        w.Editor.View.SetSelectionStart(1, 1, 0);
        w.Editor.View.SetSelectionEnd(2, 2, 1);
        w.newselection();
    };

    // Where it is enabled a click on a block command changes cells.
    reopen();
    const TCityMapGrid opened = w.Map.Grid;
    Click(w.btn_water);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_NE(w.Map.Grid, opened);
    reopen();

    const auto keyOf = [&](const QAction* a) { return Qt::Key(a->shortcut()[0].key()); };
    const auto check = [&](bool blockMode, const std::string& step) {
        QCoreApplication::processEvents();
        for (const QToolButton* b : blockCommands)
            EXPECT_EQ(b->isEnabled(), blockMode) << step << ": " << b->objectName().toStdString();
        EXPECT_EQ(w.Undo1->isEnabled(), w.UndoHistory.CanUndo()) << step;
        EXPECT_EQ(w.Redo1->isEnabled(), w.UndoHistory.CanRedo()) << step;
        EXPECT_EQ(w.Paste1->isEnabled(), w.BlockClipboardBytes().has_value()) << step;
        for (const QToolButton* b : {w.btn_undo, w.btn_redo, w.btn_paste})
            EXPECT_EQ(b->isEnabled(), b->defaultAction()->isEnabled()) << step;

        // Triggered where it does not act, by its button or its key, no command changes a cell.
        const TCityMapGrid grid = w.Map.Grid;
        const size_t steps = w.UndoHistory.UndoList.size();
        if (!blockMode)
            for (const QToolButton* b : blockCommands) x.Click(b->mapToGlobal(b->rect().center()));
        for (const QAction* a : {w.Undo1, w.Redo1, w.Paste1})
            if (!a->isEnabled()) x.KeyClick(keyOf(a), Qt::ControlModifier);
        ASSERT_TRUE(x.Deliver(w));
        EXPECT_EQ(w.Map.Grid, grid) << step;
        EXPECT_EQ(w.UndoHistory.UndoList.size(), steps) << step;
    };

    struct Mode {
        const char* name;
        QAbstractButton* button;  // none: block mode
    } const modes[] = {{"block", nullptr}, {"roads", w.roadmode}, {"objects", w.btn_objectmode}, {"zones", w.btn_areasmode}};
    const TempFolder other;
    WriteTown(other.path());
    const std::u16string otherTown = (other.path() / "town.cmp").u16string();
    for (const Mode& m : modes) {
        BlockMode();
        if (m.button != nullptr) Click(m.button);
        ASSERT_TRUE(x.Deliver(w));
        w.Panel1->setFocus();
        const std::string mode = std::string(m.name) + " mode, ";
        check(m.button == nullptr, mode + "entered");
        struct Event {
            const char* name;
            std::function<void()> make;
        } const events[] = {
            {"a cell edit", [&] { Click(w.BlockPedestrians); }},
            {"undo", [&] { x.KeyClick(Qt::Key_Z, Qt::ControlModifier); }},
            {"redo", [&] { x.KeyClick(Qt::Key_Y, Qt::ControlModifier); }},
            {"paste",
             [&] {
                 x.KeyClick(Qt::Key_C, Qt::ControlModifier);
                 x.KeyClick(Qt::Key_V, Qt::ControlModifier);
             }},
            {"an open",
             [&] {
                 dialogs.AnswerOpenFile(otherTown).AnswerMessage(DialogButton::No);
                 x.KeyClick(Qt::Key_O, Qt::ControlModifier);
             }},
        };
        for (const Event& e : events) {
            const int32_t undoPos = w.UndoHistory.UndoPos;
            e.make();
            ASSERT_TRUE(x.Deliver(w));
            if (std::string(e.name) != "an open") EXPECT_NE(w.UndoHistory.UndoPos, undoPos) << mode << e.name << " did nothing";
            check(m.button == nullptr, mode + "after " + e.name);
        }
        EXPECT_EQ(w.Map.FileName, otherTown) << mode;
        reopen();
    }
}

// The road menu's commands on the selected node are enabled only while a node is selected; their keys do
// nothing without one.
TEST_F(ByHand, TheRoadMenuActsOnASelectedNodeOnly)
{
    Twnd_cmped& w = W();
    Click(w.roadmode);
    ASSERT_TRUE(x.Deliver(w));
    QAction* const nodeCommands[] = {w.ConnectTo1, w.Connectwiththisnode1, w.Deletepoint1, w.Alignnode1};
    const auto check = [&](bool selected, const char* step) {
        EXPECT_TRUE(w.CreatePoint1->isEnabled()) << step;
        for (const QAction* a : nodeCommands) EXPECT_EQ(a->isEnabled(), selected) << step << ": " << a->text().toStdString();
    };
    check(false, "road mode entered");

    // X makes a node under the pointer and selects it; Esc leaves none selected.
    x.Click(At(1, 1));
    x.KeyClick(Qt::Key_X);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_EQ(w.Map.RoadNetwork.size(), 1u);
    check(true, "a node made");
    x.KeyClick(Qt::Key_Escape);
    ASSERT_TRUE(x.Deliver(w));
    check(false, "Esc");
    const auto network = w.Map.RoadNetwork;
    for (Qt::Key key : {Qt::Key_A, Qt::Key_C, Qt::Key_Delete}) x.KeyClick(key);
    ASSERT_TRUE(x.Deliver(w));
    EXPECT_EQ(w.Map.RoadNetwork, network);

    // A click on it selects it again.
    w.btn_select->click();
    x.Click(At(1, 1));
    ASSERT_TRUE(x.Deliver(w));
    check(true, "the node clicked");
}

}  // namespace
