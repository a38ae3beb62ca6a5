// The zone editor: the zone list with its shown flags, the zone's parameters and its areas.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

#include "Map_edit_world.h"
#include "sys_dialogs.h"
#include "u_cmped.h"
#include "u_cmped_world.h"

namespace {

// Turns a UTF-16 standard string into a QString for the widgets.
QString Q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// Reads the edit's current text back as a UTF-16 standard string, the form the zone functions
// take.
std::u16string U(const QLineEdit* edit)
{
    return edit->text().toStdU16String();
}

}  // namespace

// Builds the zone panel inside the left editor panel and leaves it hidden. Every fill and show
// method below dereferences the widgets created here, so this has to run before any of them.
void Twnd_cmped::CreateZonePanel()
{
    panel_zones_editor = new QWidget(panel_left_editor);
    panel_zones_editor->setObjectName(QStringLiteral("panel_zones_editor"));
    auto* layout = new QVBoxLayout(panel_zones_editor);
    auto* buttons = new QHBoxLayout;
    // Each button is parented to the zone panel and calls its handler on click.
    const auto button = [&](const char* name, const QString& caption, auto handler) {
        auto* b = new QPushButton(caption, panel_zones_editor);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    buttons->addWidget(button("btn_refresh_zones", QStringLiteral("refresh"), [this] { btn_refresh_zonesClick(); }));
    buttons->addWidget(button("btn_add_zone", QStringLiteral("Add Zone"), [this] { btn_add_zoneClick(); }));
    buttons->addWidget(button("btn_delete_zone", QStringLiteral("delete"), [this] { btn_delete_zoneClick(); }));
    layout->addLayout(buttons);

    list_map_zones = new QListWidget(panel_zones_editor);
    list_map_zones->setObjectName(QStringLiteral("list_map_zones"));
    list_map_zones->setProperty("keepsWheelAndKeys", false);  // a check list: the wheel zooms over it
    layout->addWidget(list_map_zones, 1);
    // Row changes made by the code itself happen under zoneListGuard_, so only the user's row
    // changes select a zone.
    connect(list_map_zones, &QListWidget::currentRowChanged, this, [this] {
        if (!zoneListGuard_) list_map_zonesClick();
    });
    // A click on a row selects its zone also when the row is highlighted already.
    connect(list_map_zones, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // currentRowChanged does not fire for a row that is already current. A click then selects
        // the zone only when the row and Editor.Selected.Zone differ, so the area and vertex are
        // not reset a second time.
        if (!zoneListGuard_ && list_map_zones->row(item) != Editor.Selected.Zone) list_map_zonesClick();
    });
    // itemChanged also fires when FillZoneList sets check states or zoneparamschanged renames a
    // row; the guard keeps those from reaching the shown-flag handler.
    connect(list_map_zones, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!zoneListGuard_) list_map_zonesClickCheck(item);
    });

    auto* form = new QFormLayout;
    cbox_zonetype = new QComboBox(panel_zones_editor);
    cbox_zonetype->setObjectName(QStringLiteral("cbox_zonetype"));
    for (std::u16string_view text : ZoneTypeItemTexts) cbox_zonetype->addItem(Q(std::u16string(text)));
    form->addRow(QStringLiteral("type"), cbox_zonetype);
    // activated fires only on the user's choice, not on setCurrentIndex, so filling the editors
    // never writes the type back.
    connect(cbox_zonetype, &QComboBox::activated, this, [this] { zoneparamschanged(TZoneField::Type); });
    // textEdited reports each keystroke of the user, not setText. When editing ends, the editors
    // are refilled from the stored zone, so they show what the zone actually holds.
    const auto edit = [&](QLineEdit*& field, const char* name, const QString& caption, TZoneField which) {
        field = new QLineEdit(panel_zones_editor);
        field->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, field);
        connect(field, &QLineEdit::textEdited, this, [this, which] { zoneparamschanged(which); });
        connect(field, &QLineEdit::editingFinished, this, [this] {
            if (IsZone(Map, Editor.Selected.Zone)) FillZoneEditors(Editor.Selected.Zone);
        });
    };
    edit(inp_name, "inp_name", QStringLiteral("Zone Name"), TZoneField::Name);
    edit(inp_text, "inp_text", QStringLiteral("Zone Text"), TZoneField::Text);
    edit(inp_audio, "inp_audio", QStringLiteral("Zone Audio"), TZoneField::Audio);
    edit(inp_transparencyzone, "inp_transparencyzone", QStringLiteral("Transparency"), TZoneField::Transparency);
    edit(inp_pushervector, "inp_pushervector", QStringLiteral("Pusher Vector"), TZoneField::PusherVector);
    edit(inp_trafficdensity, "inp_trafficdensity", QStringLiteral("Traffic Density"), TZoneField::TrafficDensity);
    edit(inp_vehqbias, "inp_vehqbias", QStringLiteral("Vehicle Q bias"), TZoneField::VehicleQueueBias);
    layout->addLayout(form);

    auto* areaBox = new QGroupBox(QStringLiteral("Zone concave area"), panel_zones_editor);
    auto* areaLayout = new QVBoxLayout(areaBox);
    auto* areaRow = new QHBoxLayout;
    zonecb_subzone = new QComboBox(areaBox);
    zonecb_subzone->setObjectName(QStringLiteral("zonecb_subzone"));
    areaLayout->addWidget(zonecb_subzone);
    // currentIndexChanged also fires on clear and addItem, which ShowSelectedZone runs under
    // zoneAreaGuard_.
    connect(zonecb_subzone, &QComboBox::currentIndexChanged, this, [this] {
        if (!zoneAreaGuard_) zonecb_subzoneChange();
    });
    areaRow->addWidget(button("BitBtn2", QStringLiteral("+ Add"), [this] { BitBtn2Click(); }));
    areaRow->addWidget(button("BitBtn6", QStringLiteral("- Delete"), [this] { BitBtn6Click(); }));
    areaLayout->addLayout(areaRow);
    auto* zForm = new QFormLayout;
    // Min Z and Max Z are built alike: each keystroke writes the area, and leaving the field shows
    // the stored value again.
    for (auto [field, name, caption] : {std::tuple{&inp_zonechunkZs, "inp_zonechunkZs", QStringLiteral("Min Z")},
                                        std::tuple{&inp_zonechunkZe, "inp_zonechunkZe", QStringLiteral("Max Z")}}) {
        *field = new QLineEdit(QStringLiteral("0"), areaBox);
        (*field)->setObjectName(QString::fromLatin1(name));
        zForm->addRow(caption, *field);
        connect(*field, &QLineEdit::textEdited, this, [this] { zonechunkZchanged(); });
        connect(*field, &QLineEdit::editingFinished, this, [this] { FillZoneAreaEditors(); });
    }
    areaLayout->addLayout(zForm);
    layout->addWidget(areaBox);
    panel_left_layout->addWidget(panel_zones_editor, 1);
    panel_zones_editor->hide();
}

// Rebuilds one checkable row per zone, in map order, so a row number is a zone index. A check mark
// means Setup.Shown is nonzero. The guard stops the signals that clear and setCheckState raise.
void Twnd_cmped::FillZoneList()
{
    TPanelGuard guard(zoneListGuard_);
    list_map_zones->clear();
    for (const TMapZone& zone : Map.MapZones) {
        auto* item = new QListWidgetItem(Q(ZoneListItemText(zone)), list_map_zones);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(zone.Setup.Shown != 0 ? Qt::Checked : Qt::Unchecked);
    }
}

// Keeps the current row across the rebuild, clamped to the new count. For example, row 5 of 6
// after a deletion becomes row 4. With an empty list it becomes -1, and -1 stays -1. Since the
// guard hides the row change, the selection is redone explicitly.
void Twnd_cmped::btn_refresh_zonesClick()
{
    int row = list_map_zones->currentRow();
    FillZoneList();
    if (row >= list_map_zones->count()) row = list_map_zones->count() - 1;
    {
        TPanelGuard guard(zoneListGuard_);
        list_map_zones->setCurrentRow(row);
    }
    list_map_zonesClick();
}

// The new zone is placed from the editor's view; the list is then rebuilt and the frame drawn
// again.
void Twnd_cmped::btn_add_zoneClick()
{
    if (!Map.Loaded) return;
    AddZone(Map, Editor.View);
    MarkMapChanged();
    btn_refresh_zonesClick();
    RenderEditorFrame();
    AppIdle();
}

void Twnd_cmped::btn_delete_zoneClick()
{
    // DeleteZone is given the list's current row. When it deletes nothing, nothing else happens.
    if (!DeleteZone(Map, list_map_zones->currentRow())) return;
    MarkMapChanged();
    btn_refresh_zonesClick();
    RenderEditorFrame();
    AppIdle();
}

// Expects a valid zone index and does not check it; callers test IsZone first. The guard makes
// zoneparamschanged return at once while the boxes are set.
void Twnd_cmped::FillZoneEditors(int32_t zone)
{
    TPanelGuard guard(zoneListGuard_);
    const TZoneEditTexts t = ZoneEditTexts(Map.MapZones[size_t(zone)]);
    cbox_zonetype->setCurrentIndex(t.ZoneType);
    inp_name->setText(Q(t.Name));
    inp_text->setText(Q(t.Text));
    inp_audio->setText(Q(t.Audio));
    inp_pushervector->setText(Q(t.PusherVector));
    inp_transparencyzone->setText(Q(t.Transparency));
    inp_trafficdensity->setText(Q(t.TrafficDensity));
    inp_vehqbias->setText(Q(t.VehicleQueueBias));
}

// A new zone from the list always starts at its first area and first vertex.
void Twnd_cmped::list_map_zonesClick()
{
    Editor.Selected.Zone = list_map_zones->currentRow();
    Editor.Selected.ZoneArea = 0;
    Editor.Selected.ZoneVertex = 0;
    ShowSelectedZone();
    // The picking pass can get here while a frame is drawn.
    if (!Editor.RenderingFrame) RenderEditorFrame();
}

// Brings the list, the area box and every editor in line with Editor.Selected.Zone. The work is
// done under both guards, so none of these changes writes back to the map.
void Twnd_cmped::ShowSelectedZone()
{
    const int32_t selected = Editor.Selected.Zone;
    const bool zone = IsZone(Map, selected);
    {
        TPanelGuard guard(zoneListGuard_);
        TPanelGuard areaGuard(zoneAreaGuard_);
        list_map_zones->setCurrentRow(zone ? selected : -1);
        if (!zone) list_map_zones->clearSelection();
        inp_zonechunkZs->clear();
        inp_zonechunkZe->clear();
        zonecb_subzone->clear();
        // Without a zone the editors are empty and closed: what was typed there would go nowhere.
        for (QWidget* field : std::initializer_list<QWidget*>{cbox_zonetype, inp_name, inp_text, inp_audio,
                                                              inp_transparencyzone, inp_pushervector,
                                                              inp_trafficdensity, inp_vehqbias, zonecb_subzone,
                                                              inp_zonechunkZs, inp_zonechunkZe})
            field->setEnabled(zone);
        if (zone) {
            FillZoneEditors(selected);
            const auto& areas = Map.MapZones[size_t(selected)].Areas;
            for (size_t i = 0; i < areas.size(); ++i) zonecb_subzone->addItem(Q(ZoneAreaItemText(int32_t(i))));
            // The area picked with the zone, else the first.
            if (!IsZoneArea(Map, selected, Editor.Selected.ZoneArea)) Editor.Selected.ZoneArea = areas.empty() ? -1 : 0;
            zonecb_subzone->setCurrentIndex(Editor.Selected.ZoneArea);
        } else {
            cbox_zonetype->setCurrentIndex(-1);
            for (QLineEdit* field : {inp_name, inp_text, inp_audio, inp_transparencyzone, inp_pushervector,
                                     inp_trafficdensity, inp_vehqbias})
                field->clear();
        }
    }
    // Runs outside the guards, since it takes zoneAreaGuard_ itself. With no valid area it returns
    // and leaves the Z boxes cleared.
    FillZoneAreaEditors();
    UpdateCommands();
    AppIdle();
}

// Writes the shown flag only when the check state differs from it, so a repeated signal does not
// mark the map changed.
void Twnd_cmped::list_map_zonesClickCheck(QListWidgetItem* item)
{
    const int32_t zone = list_map_zones->row(item);
    if (!IsZone(Map, zone)) return;
    const uint8_t shown = item->checkState() == Qt::Checked ? 1 : 0;
    if (Map.MapZones[size_t(zone)].Setup.Shown == shown) return;
    Map.MapZones[size_t(zone)].Setup.Shown = shown;
    MarkMapChanged();
    AppIdle();
}

// All editors are read, but SetZoneField is told which field changed. When it reports false,
// nothing is marked. A name change also renames the list row under the guard, so the row's
// itemChanged does not come back here.
void Twnd_cmped::zoneparamschanged(TZoneField field)
{
    if (zoneListGuard_ || !IsZone(Map, Editor.Selected.Zone)) return;
    TMapZone& zone = Map.MapZones[size_t(Editor.Selected.Zone)];
    TZoneEditTexts t;
    t.ZoneType = cbox_zonetype->currentIndex();
    t.Name = U(inp_name);
    t.Text = U(inp_text);
    t.Audio = U(inp_audio);
    t.PusherVector = U(inp_pushervector);
    t.Transparency = U(inp_transparencyzone);
    t.TrafficDensity = U(inp_trafficdensity);
    t.VehicleQueueBias = U(inp_vehqbias);
    if (!SetZoneField(zone, field, t)) return;
    MarkMapChanged();
    if (field == TZoneField::Name)
        if (QListWidgetItem* item = list_map_zones->item(Editor.Selected.Zone)) {
            TPanelGuard guard(zoneListGuard_);
            item->setText(Q(ZoneListItemText(zone)));
        }
    AppIdle();
}

// Shows the selected area's Z range as plain numbers.
void Twnd_cmped::FillZoneAreaEditors()
{
    if (!IsZoneArea(Map, Editor.Selected.Zone, Editor.Selected.ZoneArea)) return;
    TPanelGuard guard(zoneAreaGuard_);
    const TMapZoneArea& area = Map.MapZones[size_t(Editor.Selected.Zone)].Areas[size_t(Editor.Selected.ZoneArea)];
    inp_zonechunkZs->setText(QString::number(area.MinZ));
    inp_zonechunkZe->setText(QString::number(area.MaxZ));
}

// Choosing another area starts at its first vertex.
void Twnd_cmped::zonecb_subzoneChange()
{
    Editor.Selected.ZoneArea = zonecb_subzone->currentIndex();
    Editor.Selected.ZoneVertex = 0;
    FillZoneAreaEditors();
    AppIdle();
}

// The area is compared with its earlier copy, so the map is marked changed only when SetZoneAreaZ
// actually altered it.
void Twnd_cmped::zonechunkZchanged()
{
    if (zoneListGuard_ || zoneAreaGuard_ || !IsZoneArea(Map, Editor.Selected.Zone, Editor.Selected.ZoneArea)) return;
    TMapZoneArea& area = Map.MapZones[size_t(Editor.Selected.Zone)].Areas[size_t(Editor.Selected.ZoneArea)];
    const TMapZoneArea before = area;
    SetZoneAreaZ(area, U(inp_zonechunkZs), U(inp_zonechunkZe));
    if (!(area == before)) MarkMapChanged();
}

// AddZoneArea decides from the view where the area goes; false leaves everything as it was.
void Twnd_cmped::BitBtn2Click()
{
    if (zoneListGuard_ || !AddZoneArea(Map, Editor.Selected.Zone, Editor.View)) return;
    MarkMapChanged();
    btn_refresh_zonesClick();
    RenderEditorFrame();
    AppIdle();
}

// DeleteZoneArea has three outcomes. Nothing does nothing. LastArea only tells the user, since a
// zone keeps at least one area. Deleted rebuilds the list and redraws.
void Twnd_cmped::BitBtn6Click()
{
    if (zoneListGuard_) return;
    switch (DeleteZoneArea(Map, Editor.Selected.Zone, zonecb_subzone->currentIndex())) {
    case TDeleteAreaResult::Nothing:
        return;
    case TDeleteAreaResult::LastArea:
        CurrentDialogs().Message(DialogKind::Information, u"", u"To delete last area, delete the entire zone.",
                                 {DialogButton::Ok}, DialogButton::Ok);
        return;
    case TDeleteAreaResult::Deleted:
        break;
    }
    MarkMapChanged();
    btn_refresh_zonesClick();
    RenderEditorFrame();
    AppIdle();
}

// Unlike a click on the list, a pick keeps the area and vertex found by the picking pass.
void Twnd_cmped::ZonePicked(const TPickOutcome& pick)
{
    // Selected as picked; the list and the area box show it.
    Editor.Selected.Zone = pick.Zone;
    Editor.Selected.ZoneArea = pick.Area;
    Editor.Selected.ZoneVertex = pick.Vertex;
    ShowSelectedZone();
}
