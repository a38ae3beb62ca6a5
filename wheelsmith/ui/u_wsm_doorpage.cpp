// The page "Door Creator".
#include "u_wsm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "u_wsm_doorgen.h"
#include "u_wsm_widgets.h"

namespace {

QListWidget* PointList(const char* name, QWidget* parent)
{
    // Mouse clicks on the canvas add points here as text, through PaintBox1MouseDown.
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

}  // namespace

QWidget* Twnd_wheelsmith::CreateDoorPage()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    DoorScroll = new QScrollArea(page);
    DoorScroll->setObjectName(QStringLiteral("DoorScroll"));
    // A white window colour behind the door canvas, wherever the canvas leaves the scroll area
    // uncovered.
    QPalette white = DoorScroll->palette();
    white.setColor(QPalette::Window, Qt::white);
    DoorScroll->setPalette(white);
    DoorScroll->setBackgroundRole(QPalette::Window);
    // This has no parent here; setWidget makes the scroll area its owner.
    PaintBox1 = new TDoorCanvas(*this);
    DoorScroll->setWidget(PaintBox1);
    row->addWidget(DoorScroll, 1);

    auto* side = new QVBoxLayout;
    RadioButton3 = new QRadioButton(QStringLiteral("Specify door pixels (rotating piece)"), page);
    doorgen_doormask = PointList("doorgen_doormask", page);
    RadioButton4 = new QRadioButton(QStringLiteral("Transparent pixels\n(hide this area)"), page);
    doorgen_transparentmask = PointList("doorgen_transparentmask", page);
    RadioButton5 = new QRadioButton(QStringLiteral("Set rotating pivot point"), page);
    lbp = PointList("lbp", page);
    // The pivot list starts with DefaultDoorPivot. It holds one point at a time, because each
    // pivot click clears it first, which is why 40 pixels are enough.
    lbp->addItem(QString::fromStdU16String(std::u16string(DefaultDoorPivot)));
    lbp->setFixedHeight(40);
    CheckBox2 = new QCheckBox(QStringLiteral("Use result as rear doors"), page);
    RearRotations = new QCheckBox(QStringLiteral("Rotate further (van rear doors)"), page);
    btn_generatedoors = NamedButton(QStringLiteral("Generate Doors"), "btn_generatedoors", page);
    btn_resetdoordata = NamedButton(QStringLiteral("Reset"), "btn_resetdoordata", page);
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton3, doorgen_doormask, RadioButton4, doorgen_transparentmask,
                                                      RadioButton5, lbp, CheckBox2, RearRotations, btn_generatedoors,
                                                      btn_resetdoordata})
        side->addWidget(w);
    auto* sideWidget = new QWidget(page);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(270);
    row->addWidget(sideWidget);

    connect(RadioButton3, &QRadioButton::clicked, this, [this] { RadioButton3Click(); });
    connect(RadioButton4, &QRadioButton::clicked, this, [this] { RadioButton4Click(); });
    connect(RadioButton5, &QRadioButton::clicked, this, [this] { RadioButton5Click(); });
    // Both mask lists share the delete-on-double-click handler; lbp is not connected, so the pivot
    // is only ever replaced.
    for (QListWidget* list : {doorgen_doormask, doorgen_transparentmask})
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { doorgen_transparentmaskDblClick(list); });
    connect(btn_generatedoors, &QPushButton::clicked, this, [this] { btn_generatedoorsClick(); });
    connect(btn_resetdoordata, &QPushButton::clicked, this, [this] { btn_resetdoordataClick(); });
    return page;
}

void Twnd_wheelsmith::RadioButton3Click()
{
    // Checked explicitly because FormShow and the reset also call this without a click.
    RadioButton3->setChecked(true);
    // ActiveMaskList decides which list receives the next canvas click.
    ActiveMaskList = doorgen_doormask;
    PaintBox1->update();
}

void Twnd_wheelsmith::RadioButton4Click()
{
    RadioButton4->setChecked(true);
    ActiveMaskList = doorgen_transparentmask;
    PaintBox1->update();
}

void Twnd_wheelsmith::RadioButton5Click()
{
    RadioButton5->setChecked(true);
    ActiveMaskList = lbp;
    PaintBox1->update();
}

void Twnd_wheelsmith::PaintBox1MouseDown(int x, int y)
{
    // No list is active until one of the three radio handlers has run.
    if (ActiveMaskList == nullptr) return;
    // Clearing first keeps the pivot at exactly one point.
    if (ActiveMaskList == lbp) lbp->clear();
    ActiveMaskList->addItem(QString::fromStdU16String(DoorPointText(x, y)));
    PaintBox1->update();
}

void Twnd_wheelsmith::doorgen_transparentmaskDblClick(QListWidget* list)
{
    const int row = list->currentRow();
    // currentRow is -1 with no selection. takeItem only detaches the item, so it is deleted here.
    if (row >= 0) delete list->takeItem(row);
    PaintBox1->update();
}

void Twnd_wheelsmith::btn_resetdoordataClick()
{
    // Reset clears the two masks and the rear-door choice; the pivot list and "Rotate further"
    // keep their values.
    RadioButton3Click();
    CheckBox2->setChecked(false);
    doorgen_doormask->clear();
    doorgen_transparentmask->clear();
    PaintBox1->update();
}

void Twnd_wheelsmith::btn_generatedoorsClick()
{
    if (!Model.HasSheet()) return;
    TDoorGenInput input;
    // The lists are copied as text before the work starts, so the work reads no widgets.
    input.DoorMask = ListItems(doorgen_doormask);
    input.HideMask = ListItems(doorgen_transparentmask);
    input.Pivot = ListItems(lbp);
    input.RearDoors = CheckBox2->isChecked();
    input.RotateFurther = RearRotations->isChecked();
    try {
        WithWorkPanel([&](const TWorkProgress& progress) {
            TImage32 sheet = GenerateDoorSheet(Model, input, progress);
            // The generated sheet replaces the model's sheet through the import step, under the
            // current sheet file name.
            Model.ImportSheetImage(std::move(sheet), true, Model.SheetFileName.string(), progress);
        });
    } catch (const std::exception& e) {
        // On failure the message is shown and the views are not refreshed.
        Refuse(e);
        return;
    }
    // Runs only after the import has succeeded.
    SheetChanged();
    RebuildDummyList(true);
}
