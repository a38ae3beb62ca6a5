// The road network: the node commands of the road menu and the node's parameter panel.
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Map_edit_world.h"
#include "u_cmped.h"
#include "u_cmped_view.h"
#include "u_cmped_world.h"

namespace {

// Two radio buttons stacked in the box get ids 0 and 1 in caption order, so the first caption
// stands for the value 0. The group is owned by the box, and its checkedId gives -1 while neither
// button is checked.
QButtonGroup* RadioGroup(QGroupBox* box, const QString& a, const QString& b)
{
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    int id = 0;
    for (const QString& caption : {a, b}) {
        auto* r = new QRadioButton(caption, box);
        layout->addWidget(r);
        group->addButton(r, id++);
    }
    return group;
}

void SelectRadio(QButtonGroup* group, int id)
{
    // A value outside the group (read from a file) shows no selection.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == id);
    // Restored so that clicks again switch between the two buttons.
    group->setExclusive(true);
}

}  // namespace

// The panel starts hidden; selectedroadnodechange fills it and shows it only for a valid node in
// road edit mode.
void Twnd_cmped::CreateRoadPanel()
{
    pnl_roadparameters = new QGroupBox(QStringLiteral("Road node"), panel_left_editor);
    pnl_roadparameters->setObjectName(QStringLiteral("pnl_roadparameters"));
    auto* layout = new QVBoxLayout(pnl_roadparameters);
    auto* typeBox = new QGroupBox(QStringLiteral("Type"), pnl_roadparameters);
    typeBox->setObjectName(QStringLiteral("grp_nettype"));
    grp_nettype = RadioGroup(typeBox, QStringLiteral("Train"), QStringLiteral("Normal Vehicles"));
    layout->addWidget(typeBox);
    layout->addWidget(new QLabel(QStringLiteral("Traffic Light Interval"), pnl_roadparameters));
    inp_interval = new QLineEdit(pnl_roadparameters);
    inp_interval->setObjectName(QStringLiteral("inp_interval"));
    layout->addWidget(inp_interval);
    auto* sideBox = new QGroupBox(QStringLiteral("Semaphore side"), pnl_roadparameters);
    sideBox->setObjectName(QStringLiteral("group_sside"));
    group_sside = RadioGroup(sideBox, QStringLiteral("Side A"), QStringLiteral("Side B"));
    layout->addWidget(sideBox);
    pnl_roadparameters->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    pnl_roadparameters->setMinimumWidth(200);
    panel_left_layout->addWidget(pnl_roadparameters, 0, Qt::AlignTop);
    pnl_roadparameters->hide();

    // Every field leads to rgen_change_params, which reads all three at once. When typing ends,
    // the fields are refilled from the node, so the field shows the value that was stored.
    connect(grp_nettype, &QButtonGroup::idClicked, this, [this] { rgen_change_params(); });
    connect(group_sside, &QButtonGroup::idClicked, this, [this] { rgen_change_params(); });
    connect(inp_interval, &QLineEdit::textEdited, this, [this] { inp_intervalChange(); });
    connect(inp_interval, &QLineEdit::editingFinished, this, [this] { selectedroadnodechange(); });

    Popup_RoadMenu = new QMenu(this);
    Popup_RoadMenu->setObjectName(QStringLiteral("Popup_RoadMenu"));
    // Each row ties a QAction member to its name, caption and handler. The loop creates the
    // actions in table order and stores each one through the member pointer.
    struct Entry {
        QAction* Twnd_cmped::*action;
        const char* name;
        const char* caption;
        void (Twnd_cmped::*handler)();
    };
    const Entry entries[] = {
        {&Twnd_cmped::CreatePoint1, "CreatePoint1", "Create Node (X)", &Twnd_cmped::CreatePoint1Click},
        {&Twnd_cmped::ConnectTo1, "ConnectTo1", "Create new connection here", &Twnd_cmped::ConnectTo1Click},
        {&Twnd_cmped::Connectwiththisnode1, "Connectwiththisnode1", "Connect with this node (C)",
         &Twnd_cmped::Connectwiththisnode1Click},
        {&Twnd_cmped::Deletepoint1, "Deletepoint1", "Delete Node", &Twnd_cmped::Deletepoint1Click},
        {&Twnd_cmped::Alignnode1, "Alignnode1", "Align node (A)", &Twnd_cmped::Alignnode1Click},
    };
    for (const Entry& e : entries) {
        QAction* a = Popup_RoadMenu->addAction(QString::fromUtf8(e.caption), this, e.handler);
        a->setObjectName(QLatin1String(e.name));
        this->*e.action = a;
    }
}

void Twnd_cmped::PopupRoadMenu(const QPoint& viewPoint)
{
    Popup_RoadMenu->popup(Panel1->mapToGlobal(viewPoint));
}

void Twnd_cmped::CreatePoint1Click()
{
    // Out of the world the mouse point is a stale one: nothing is made there.
    if (!Editor.HoverValid) return;
    // The new node becomes the selection and fills the panel before the optional alignment below
    // acts on it.
    Editor.Selected.RoadNode = CreateRoadNode(Map, MouseWorld(Editor));
    MarkMapChanged();
    selectedroadnodechange();
    if (Editor.ShiftHeld) Alignnode1Click();
    AppIdle();
}

void Twnd_cmped::ConnectTo1Click()
{
    if (!Editor.HoverValid) return;
    // Nothing changes unless a node was appended. The selection moves only when a linked node is
    // reported; otherwise the old node stays selected.
    const TConnectResult r = ConnectNewRoadNode(Map, Editor.Selected.RoadNode, MouseWorld(Editor));
    if (!r.Appended) return;
    MarkMapChanged();
    if (r.Linked) {
        Editor.Selected.RoadNode = *r.Linked;
        selectedroadnodechange();
        if (Editor.ShiftHeld) Alignnode1Click();
    }
    AppIdle();
}

void Twnd_cmped::Connectwiththisnode1Click()
{
    // The map is marked and redrawn only when the connection was made.
    if (Editor.HoverValid && ConnectRoadNodeTo(Map, Editor.Selected.RoadNode, MouseWorld(Editor))) {
        MarkMapChanged();
        AppIdle();
    }
}

void Twnd_cmped::Deletepoint1Click()
{
    // Returns at once when DeleteRoadNode reports that nothing was deleted.
    if (!DeleteRoadNode(Map, Editor.Selected.RoadNode)) return;
    MarkMapChanged();
    // The number stays selected: the panel now shows the node that moved into its place, or hides.
    selectedroadnodechange();
    AppIdle();
}

void Twnd_cmped::Alignnode1Click()
{
    if (!AlignRoadNode(Map, Editor.Selected.RoadNode)) return;
    MarkMapChanged();
    AppIdle();
}

void Twnd_cmped::selectedroadnodechange()
{
    const int32_t index = Editor.Selected.RoadNode;
    const bool selected = IsRoadNode(Map, index);
    {
        // A press in another mode can select a node too: filled now, shown once its mode is entered.
        // Without a node the fields are empty and closed: what was typed there would go nowhere.
        TPanelGuard guard(roadGuard_);
        pnl_roadparameters->setEnabled(selected);
        // The pointer is taken only after IsRoadNode accepts the index.
        const TRoadVertex* node = selected ? &Map.RoadNetwork[size_t(index)] : nullptr;
        inp_interval->setText(node != nullptr ? QString::number(node->LightInterval) : QString());
        // With no node, -1 clears both radio groups through SelectRadio.
        SelectRadio(grp_nettype, node != nullptr ? node->NetworkType : -1);
        SelectRadio(group_sside, node != nullptr ? node->SemaphoreSide : -1);
    }
    if (!selected) {
        pnl_roadparameters->hide();
    } else if (Editor.RoadEditMode) {
        pnl_roadparameters->show();
        // Both panels sit in the left column, and showing the road node's panel hides the
        // object's.
        pnl_objectparams->hide();
    }
    UpdateCommands();
}

void Twnd_cmped::rgen_change_params()
{
    // Nothing is written while roadGuard_ is held, as during the refill in selectedroadnodechange,
    // or when no node is selected.
    if (roadGuard_ || !IsRoadNode(Map, Editor.Selected.RoadNode)) return;
    TRoadVertex& node = Map.RoadNetwork[size_t(Editor.Selected.RoadNode)];
    // The node is copied before the change so that only a real difference marks the map changed.
    // Typing the same interval again leaves the map unmarked.
    const TRoadVertex before = node;
    SetRoadNodeParams(node, inp_interval->text().toStdU16String(), grp_nettype->checkedId(), group_sside->checkedId());
    if (!(node == before)) MarkMapChanged();
    AppIdle();
}

void Twnd_cmped::inp_intervalChange()
{
    // Typing in the interval takes the same path as a radio click.
    rgen_change_params();
}
