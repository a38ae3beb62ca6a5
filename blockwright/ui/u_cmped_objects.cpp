// Static objects: the object-type list with its sprite pictures, the object menu and the object's
// crate pickup and amount.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "Map_edit_world.h"
#include "sys_calc.h"
#include "sys_dialogs.h"
#include "u_cmped.h"
#include "u_cmped_view.h"
#include "u_cmped_world.h"

namespace {

constexpr int ObjectItemHeight = 128;

// list_staticobjectsDrawItem: the type's sprite at the item's top left, as tall as the item with the
// sprite's ratio, and the item's text over it.
class TObjectTypeDelegate final : public QStyledItemDelegate {
public:
    TObjectTypeDelegate(Twnd_cmped& window, QObject* parent) : QStyledItemDelegate(parent), window_(window) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ObjectItemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!window_.Map.Loaded) return;
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        // A sprite that is empty or has a side of 0 gives a null picture: only the text shows.
        const QImage sprite = window_.SpriteThumbnail(index.row(), ObjectItemHeight);
        if (!sprite.isNull()) painter->drawImage(option.rect.topLeft(), sprite);
        // The text on a box of the list's own colour: sprites are mostly dark or black.
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect area = option.rect.adjusted(2, 2, -2, -2);
        const QRect box = painter->boundingRect(area, Qt::AlignLeft | Qt::AlignTop, text).adjusted(-2, -1, 2, 1);
        QColor back = selected ? option.palette.highlight().color() : option.palette.base().color();
        back.setAlpha(220);
        painter->fillRect(box.intersected(option.rect), back);
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, text);
    }

private:
    Twnd_cmped& window_;
};

void Say(const std::u16string& text)
{
    CurrentDialogs().Message(DialogKind::Information, u"", text, {DialogButton::Ok}, DialogButton::Ok);
}

}  // namespace

void Twnd_cmped::CreateObjectPanel()
{
    pnl_objectparams = new QGroupBox(QStringLiteral("Object"), panel_left_editor);
    pnl_objectparams->setObjectName(QStringLiteral("pnl_objectparams"));
    auto* layout = new QVBoxLayout(pnl_objectparams);
    layout->addWidget(new QLabel(QStringLiteral("Crate pickup"), pnl_objectparams));
    dd_cratepickup = new QComboBox(pnl_objectparams);
    dd_cratepickup->setObjectName(QStringLiteral("dd_cratepickup"));
    dd_cratepickup->addItem(QStringLiteral("None"));
    dd_cratepickup->setCurrentIndex(-1);
    layout->addWidget(dd_cratepickup);
    layout->addWidget(new QLabel(QStringLiteral("Amout"), pnl_objectparams));
    inp_objectamout = new QLineEdit(QStringLiteral("0"), pnl_objectparams);
    inp_objectamout->setObjectName(QStringLiteral("inp_objectamout"));
    layout->addWidget(inp_objectamout);
    pnl_objectparams->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    pnl_objectparams->setMinimumWidth(200);
    panel_left_layout->addWidget(pnl_objectparams, 0, Qt::AlignTop);
    pnl_objectparams->hide();
    connect(dd_cratepickup, &QComboBox::activated, this, [this] { dd_cratepickupChange(); });
    connect(inp_objectamout, &QLineEdit::textEdited, this, [this] { inp_objectamoutChange(); });
    connect(inp_objectamout, &QLineEdit::editingFinished, this, [this] { selectedMapObjectChanged(); });

    list_staticobjects = new QListWidget(panel_left_editor);
    list_staticobjects->setObjectName(QStringLiteral("list_staticobjects"));
    list_staticobjects->setItemDelegate(new TObjectTypeDelegate(*this, list_staticobjects));
    list_staticobjects->setUniformItemSizes(true);
    // Above the road's and the object's parameters: a panel that shows there never moves a type from
    // under the mouse.
    panel_left_layout->insertWidget(panel_left_layout->indexOf(pnl_roadparameters), list_staticobjects, 1);
    list_staticobjects->hide();

    popup_object_editing = new QMenu(this);
    popup_object_editing->setObjectName(QStringLiteral("popup_object_editing"));
    Addobject1 = popup_object_editing->addAction(QStringLiteral("Add object"), this, [this] { Addobject1Click(); });
    Addobject1->setObjectName(QStringLiteral("Addobject1"));
    Deleteobject1 =
        popup_object_editing->addAction(QStringLiteral("Delete object"), this, [this] { Deleteobject1Click(); });
    Deleteobject1->setObjectName(QStringLiteral("Deleteobject1"));
}

void Twnd_cmped::PopupObjectMenu(const QPoint& viewPoint)
{
    popup_object_editing->popup(Panel1->mapToGlobal(viewPoint));
}

void Twnd_cmped::Addobject1Click()
{
    // Out of the world the mouse point is a stale one: nothing is placed there.
    if (!Editor.HoverValid) return;
    const int row = list_staticobjects->currentRow();
    if (row < 0 || size_t(row) >= ObjectTypeList.size() || list_staticobjects->selectedItems().isEmpty()) {
        Say(u"select a object..");
        return;
    }
    Editor.Selected.StaticObject =
        AddStaticObject(Map, ObjectTypeList[size_t(row)], MouseWorld(Editor), float(randomrange(0, 360)));
    MarkMapChanged();
    selectedMapObjectChanged();
    AppIdle();
}

void Twnd_cmped::Deleteobject1Click()
{
    if (Map.StaticObjects.empty()) return;
    if (!DeleteStaticObject(Map, Editor.Selected.StaticObject)) {
        Say(u"select an object..");
        return;
    }
    MarkMapChanged();
    // The number stays selected: the panel shows the object now there, or hides.
    selectedMapObjectChanged();
    AppIdle();
}

void Twnd_cmped::selectedMapObjectChanged()
{
    const int32_t index = Editor.Selected.StaticObject;
    const bool selected = IsStaticObject(Map, index);
    {
        // A press in another mode can select an object too: filled now, shown once its mode is entered.
        // Without an object the fields are empty and closed: what was typed there would go nowhere.
        TPanelGuard guard(objectGuard_);
        pnl_objectparams->setEnabled(selected);
        const TMapStaticObject* object = selected ? &Map.StaticObjects[size_t(index)] : nullptr;
        dd_cratepickup->setCurrentIndex(object != nullptr ? CratePickupIndex(CratePickupList, object->Pickup) : -1);
        inp_objectamout->setText(object != nullptr ? QString::number(object->Amount) : QString());
    }
    if (!selected) pnl_objectparams->hide();
    else if (Editor.ObjectEditMode) pnl_objectparams->show();
    UpdateCommands();
}

void Twnd_cmped::dd_cratepickupChange()
{
    if (objectGuard_ || !IsStaticObject(Map, Editor.Selected.StaticObject)) return;
    TMapStaticObject& object = Map.StaticObjects[size_t(Editor.Selected.StaticObject)];
    const TNameField before = object.Pickup;
    SetCratePickup(object, CratePickupList, dd_cratepickup->currentIndex());
    if (object.Pickup != before) MarkMapChanged();
}

void Twnd_cmped::inp_objectamoutChange()
{
    if (objectGuard_ || !IsStaticObject(Map, Editor.Selected.StaticObject)) return;
    TMapStaticObject& object = Map.StaticObjects[size_t(Editor.Selected.StaticObject)];
    const uint16_t before = object.Amount;
    SetObjectAmount(object, inp_objectamout->text().toStdU16String());
    if (object.Amount != before) MarkMapChanged();
}

std::vector<TObjectTypeRef> Twnd_cmped::ObjectTypeSprites() const
{
    std::vector<TObjectTypeRef> types;
    types.reserve(ObjectTypeList.size());
    for (const TObjectType& t : ObjectTypeList) types.push_back({t.DeltaIndex, t.SpriteTexture});
    return types;
}
