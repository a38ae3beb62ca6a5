// The editing modes (roads, objects, zones), the overlay switches and the three view buttons.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>

#include <utility>

#include "Map_edit_world.h"
#include "u_cmped.h"

namespace {

// Every button made here is checkable and carries its object name, which is what SetVisible and
// findChild look it up by.
QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    return b;
}

// A widget on a tool bar is shown and hidden through the bar's action for it: the bar undoes setVisible
// on the widget itself.
void ShowWidget(QWidget* w, bool visible)
{
    // Looks for the bar's action whose widget is w and hides or shows that action, stopping at the
    // first match; a widget outside a tool bar is set directly.
    if (auto* bar = qobject_cast<QToolBar*>(w->parentWidget()))
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == w) {
                a->setVisible(visible);
                return;
            }
    w->setVisible(visible);
}

void SetVisible(const QObject* root, const char* name, bool visible)
{
    // Searches all descendants of root by object name; a name with no widget does nothing.
    if (auto* w = root->findChild<QWidget*>(QString::fromLatin1(name))) ShowWidget(w, visible);
}

}  // namespace

void Twnd_cmped::CreateModeButtons()
{
    roadmode = MakeToolButton(CoolBar1, "roadmode", QStringLiteral("Roads"), QStringLiteral("Road network editing"));
    btn_objectmode =
        MakeToolButton(CoolBar1, "btn_objectmode", QStringLiteral("Objects"), QStringLiteral("Object editing"));
    auto* areas = MakeToolButton(CoolBar1, "btn_areasmode", QStringLiteral("Areas"), QStringLiteral("Zone editing"));
    btn_areasmode = areas;
    // The mode buttons are not in a button group: which of them stay down is decided in
    // ModeButtonClick.
    connect(roadmode, &QToolButton::clicked, this, [this] { roadmodeClick(); });
    connect(btn_objectmode, &QToolButton::clicked, this, [this] { btn_objectmodeClick(); });
    connect(areas, &QToolButton::clicked, this, [this] { btn_areasmodeClick(); });
    for (QToolButton* b : {roadmode, btn_objectmode, areas}) CoolBar1->addWidget(b);
    CoolBar1->addSeparator();

    btn_renderoverlads = MakeToolButton(CoolBar1, "btn_renderoverlads", QStringLiteral("Show Roads, Objects, Zones"),
                                        QStringLiteral("Show Roads, Objects, Zones"));
    btn_renderoverlads->setChecked(true);
    connect(btn_renderoverlads, &QToolButton::clicked, this, [this] { btn_renderoverladsClick(); });
    CoolBar1->addWidget(btn_renderoverlads);
    CoolBar1->addSeparator();

    // The view buttons: one of them is always down.
    ViewButtonGroup = new QButtonGroup(this);
    ViewButtonGroup->setExclusive(true);
    // The tag is both the button's group id and the OverlayMode value: 0 textured, 1 material, 2
    // tile materials.
    const char* names[3] = {"AlignSpeedButton10", "AlignSpeedButton9", "AlignSpeedButton8"};
    const QString captions[3] = {QStringLiteral("Textured view"), QStringLiteral("Material view"),
                                 QStringLiteral("Tile materials view")};
    for (int32_t tag = 0; tag < 3; ++tag) {
        QToolButton* b = MakeToolButton(CoolBar1, names[tag], captions[tag], captions[tag]);
        ViewButtons[size_t(tag)] = b;
        ViewButtonGroup->addButton(b, tag);
        CoolBar1->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, tag] { AlignSpeedButton9Click(tag); });
    }
    ViewButtons[0]->setChecked(true);

    // The view settings get a row of their own below the tools.
    addToolBarBreak();
    auto* viewBar = addToolBar(QStringLiteral("View settings"));
    viewBar->setObjectName(QStringLiteral("ViewSettingsBar"));
    viewBar->setMovable(false);
    pnl_viewsettings = new QWidget(viewBar);
    pnl_viewsettings->setObjectName(QStringLiteral("pnl_viewsettings"));
    auto* row = new QHBoxLayout(pnl_viewsettings);
    row->setContentsMargins(4, 0, 4, 0);
    // All three boxes start checked and share one handler, which rebuilds the whole mask from all
    // three.
    const auto check = [&](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, pnl_viewsettings);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(true);
        row->addWidget(c);
        connect(c, &QCheckBox::clicked, this, [this] { cb_view_objectsClick(); });
        return c;
    };
    cb_view_zones = check("cb_view_zones", QStringLiteral("Zones"));
    cb_view_roads = check("cb_view_roads", QStringLiteral("Roads"));
    cb_view_objects = check("cb_view_objects", QStringLiteral("Objects"));
    // Unlike the three boxes above, this one starts unchecked.
    cb_seethrulids = new QCheckBox(QStringLiteral("Map bug viewer mode"), pnl_viewsettings);
    cb_seethrulids->setObjectName(QStringLiteral("cb_seethrulids"));
    row->addWidget(cb_seethrulids);
    connect(cb_seethrulids, &QCheckBox::clicked, this, [this] { cb_seethrulidsChange(); });
    viewBar->addWidget(pnl_viewsettings);

}

void Twnd_cmped::roadmodeClick()
{
    ModeButtonClick(TModeButton::Roads);
}

void Twnd_cmped::btn_objectmodeClick()
{
    ModeButtonClick(TModeButton::Objects);
}

void Twnd_cmped::btn_areasmodeClick()
{
    ModeButtonClick(TModeButton::Areas);
}

// Reads the three states after the click has toggled its own button, lets ModeButtonsAfterClick
// decide the new set, and writes it back through ApplyModeSwitches.
void Twnd_cmped::ModeButtonClick(TModeButton clicked)
{
    // The button's own down state has changed already; pressing one releases the others.
    modeButtons_ = ModeButtonsAfterClick({roadmode->isChecked(), btn_objectmode->isChecked(), btn_areasmode->isChecked()},
                                         clicked);
    ApplyModeSwitches();
}

void Twnd_cmped::ApplyModeSwitches()
{
    // setChecked does not emit clicked, so writing the states back does not call the handlers
    // again.
    roadmode->setChecked(modeButtons_.Roads);
    btn_objectmode->setChecked(modeButtons_.Objects);
    btn_areasmode->setChecked(modeButtons_.Areas);
    // A copy taken before the layout is applied, so a selection the switch cleared can be told
    // apart.
    const TMapSelections selected = Editor.Selected;
    // The free function, not this member: it fills the layout from the button states and may
    // change Editor's selection.
    modeLayout_ = ::ApplyModeSwitches(modeButtons_, Editor);
    const TModeLayout& layout = modeLayout_;

    // The block tools' buttons belong to the editing module: they are set when they exist.
    if (layout.SelectPutDown)
        if (auto* select = findChild<QAbstractButton*>(QStringLiteral("btn_select"))) select->setChecked(true);
    SetVisible(this, "btn_flip", layout.FlipMirrorVisible);
    SetVisible(this, "btn_mirror", layout.FlipMirrorVisible);
    SetVisible(this, "btn_moveobject", layout.MoveObjectVisible);
    // The panels follow each selection as it changes (a press in any mode fills its panel); a switch
    // that cleared one empties its panel and list.
    if (Editor.Selected != selected) ShowSelections();
    UpdateCommands();

    // Panels that go are hidden before the others show, so the left column never holds both at once
    // and the window keeps its size.
    const std::pair<QWidget*, bool> panels[] = {
        {pnl_objectparams, layout.ObjectParamsVisible && IsStaticObject(Map, Editor.Selected.StaticObject)},
        {pnl_roadparameters, layout.RoadParamsVisible && IsRoadNode(Map, Editor.Selected.RoadNode)},
        {findChild<QWidget*>(QStringLiteral("pnl_terrainsculpturing")), layout.TerrainVisible},
        {list_staticobjects, layout.ObjectListVisible},
        {findChild<QWidget*>(QStringLiteral("pnl_texselector")), layout.TexturePickerVisible},
        {panel_zones_editor, layout.ZonesEditorVisible},
    };
    // The parameter panels show only when the mode allows them and the selection names an existing
    // object or road node. Two passes follow, every panel that hides first and then every one that
    // shows, and the saved size is put back only for a shown window that is neither maximized nor
    // full screen.
    const QSize size = this->size();
    for (bool show : {false, true})
        for (const auto& [panel, visible] : panels)
            if (panel != nullptr && visible == show) panel->setVisible(visible);
    if (isVisible() && !isMaximized() && !isFullScreen()) resize(size);
    AppIdle();
}

void Twnd_cmped::btn_renderoverladsClick()
{
    Editor.Flags.ShowOverlays = btn_renderoverlads->isChecked();
    // The row of view boxes goes with the overlays, hidden through its tool bar action; the frame
    // is drawn at once and a repaint is then asked for.
    ShowWidget(pnl_viewsettings, Editor.Flags.ShowOverlays);
    RenderEditorFrame();
    AppIdle();
}

void Twnd_cmped::ToggleRenderOverlays()
{
    // setChecked emits no clicked signal, so the handler is called directly to apply the new
    // state.
    btn_renderoverlads->setChecked(!btn_renderoverlads->isChecked());
    btn_renderoverladsClick();
}

void Twnd_cmped::cb_view_objectsClick()
{
    // Each box sets one bit on its own: with zones and roads checked and objects not, the mask is
    // OverlayZones | OverlayRoads.
    Editor.Flags.OverlayMask = (cb_view_zones->isChecked() ? OverlayZones : 0) |
                               (cb_view_objects->isChecked() ? OverlayStaticObjects : 0) |
                               (cb_view_roads->isChecked() ? OverlayRoads : 0);
    AppIdle();
}

void Twnd_cmped::cb_seethrulidsChange()
{
    Editor.Flags.HideTopLids = cb_seethrulids->isChecked();
    AppIdle();
}

void Twnd_cmped::AlignSpeedButton9Click(int32_t tag)
{
    // Only tags 0 to 2 are taken, so the cast to uint8_t never truncates.
    if (tag < 0 || tag > 2) return;
    Editor.Flags.OverlayMode = static_cast<uint8_t>(tag);
    AppIdle();
}

void Twnd_cmped::SetViewButton(int32_t tag)
{
    if (tag < 0 || tag > 2) return;
    // Checking a button in the exclusive group releases the other two; since no clicked signal
    // follows, the mode is set by calling the handler.
    ViewButtons[size_t(tag)]->setChecked(true);
    AlignSpeedButton9Click(tag);
}
