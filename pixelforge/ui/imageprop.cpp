/*
 * Runs the dialog for one image's name, alpha flag, compression and sprite grid (columns, rows,
 * maximum index). Input is limited as it is typed: the name to what the pack's name field can
 * store, and the numbers to 0–65535. accept checks the numbers again before the dialog may close.
 * The compression combo is disabled, so only the checkable "compressed:" button changes it,
 * through CompressionItemAfterClick. FormShow then redraws the 32×32 icon from ImageList1 for the
 * chosen item.
 */
#include "imageprop.h"

#include "GL2D_format.h"
#include "sys_dialogs.h"
#include "sys_format.h"
#include "u_forge_compress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QValidator>

namespace {

// Each number field starts at "0" at a fixed x of 108. Its validator is owned by the edit and is
// freed with it.
QLineEdit* NumberEdit(QWidget* parent, int y)
{
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setGeometry(108, y, 52, 20);
    // The validator still lets through text it calls intermediate, such as an empty field, so
    // NumberOf and accept check the value again.
    edit->setValidator(new QIntValidator(0, 65535, edit));  // what a pack stores: 16 bits
    return edit;
}

// Only what the name field stores: a character outside its 8-bit code page is refused as it is typed,
// never turned into "?".
class TStoredNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Every change checks the whole text, not just the new character. A paste with one unmappable
    // character is refused as a whole, and the field keeps its previous text.
    State validate(QString& input, int&) const override
    {
        bool lossless = false;
        UTF16ToWin1252(input.toStdU16String(), &lossless);
        return lossless ? Acceptable : Invalid;
    }
};

// The label keeps its size hint for the text and is only moved, not resized.
QLabel* Label(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    return label;
}

}  // namespace

Twnd_texproperties::Twnd_texproperties(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Image properties"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(228, 185);
    // Only two icons exist, so CompressionIconOfItem must return 0 or 1 for every combo index.
    ImageList1[0] = QImage(QStringLiteral(":/pixelforge/pictures/raw.png"));
    ImageList1[1] = QImage(QStringLiteral(":/pixelforge/pictures/dxt.png"));

    icon = new QLabel(this);
    icon->setGeometry(8, 8, 32, 32);
    nameedit = new QLineEdit(this);
    nameedit->setGeometry(48, 8, 172, 22);
    nameedit->setMaxLength(int(GL2DNameSize));  // what a pack stores of a name
    nameedit->setValidator(new TStoredNameValidator(nameedit));
    // Filtered so that Enter in the name can be swallowed in eventFilter.
    nameedit->installEventFilter(this);
    alphabox = new QCheckBox(QStringLiteral("Alpha"), this);
    alphabox->move(48, 34);
    btn_compressed = new QPushButton(QStringLiteral("compressed:"), this);
    // Its checked state, together with the alpha box, decides the compression item after a click.
    btn_compressed->setCheckable(true);
    // Off so that giving this button focus does not make it the default. Enter still means Ok.
    btn_compressed->setAutoDefault(false);
    btn_compressed->setGeometry(8, 56, 92, 24);
    compressiontype = new QComboBox(this);
    compressiontype->addItems({QStringLiteral("none"), QStringLiteral("DXT1"), QStringLiteral("DXT3")});
    compressiontype->setGeometry(108, 56, 112, 24);
    // Disabled: it shows the compression the button chose and cannot be picked directly.
    compressiontype->setEnabled(false);
    Label4 = Label(this, QStringLiteral("Sprite animation"), 8, 86);
    Label2 = Label(this, QStringLiteral("Columns"), 8, 106);
    Edit1 = NumberEdit(this, 104);
    Label3 = Label(this, QStringLiteral("Rows"), 8, 128);
    Edit2 = NumberEdit(this, 126);
    Label1 = Label(this, QStringLiteral("Maximum index"), 8, 150);
    Edit3 = NumberEdit(this, 148);
    AlignSpeedButton2 = new QPushButton(QStringLiteral("&Ok"), this);
    AlignSpeedButton2->setGeometry(168, 104, 54, 26);
    AlignSpeedButton2->setDefault(true);
    AlignSpeedButton1 = new QPushButton(QStringLiteral("&Exit"), this);
    AlignSpeedButton1->setGeometry(168, 140, 54, 26);
    // Like the compression button, Exit never becomes the default, so Enter goes to Ok.
    AlignSpeedButton1->setAutoDefault(false);

    connect(btn_compressed, &QPushButton::clicked, this, [this] { btn_compressedClick(); });
    // QDialog::accept is virtual, so this connection reaches the overriding
    // Twnd_texproperties::accept and its number checks.
    connect(AlignSpeedButton2, &QPushButton::clicked, this, &QDialog::accept);
    // Exit rejects without checking any field.
    connect(AlignSpeedButton1, &QPushButton::clicked, this, &QDialog::reject);
}

void Twnd_texproperties::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Twnd_texproperties::FormShow()
{
    // RGB32 has no alpha, so transparent parts of the icon show as the white fill.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, ImageList1[CompressionIconOfItem(compressiontype->currentIndex())]);
    // The painter is ended before the image is copied into the pixmap, so every stroke is in it.
    painter.end();
    icon->setPixmap(QPixmap::fromImage(picture));
}

void Twnd_texproperties::btn_compressedClick()
{
    // Uses the button's state after the click. The new item is drawn right away, because the combo
    // is not watched for changes.
    compressiontype->setCurrentIndex(CompressionItemAfterClick(btn_compressed->isChecked(), alphabox->isChecked()));
    FormShow();
}

std::optional<int> Twnd_texproperties::NumberOf(const QLineEdit* edit)
{
    // Examples: "" gives 0, "12" gives 12, and "70000" gives nothing because it is over 65535.
    if (edit->text().isEmpty()) return 0;
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    if (!ok || value < 0 || value > 65535) return std::nullopt;
    return value;
}

void Twnd_texproperties::accept()
{
    // The order sets which field is reported: Columns, then Rows, then Maximum index. Only the
    // first bad field is reported.
    const std::pair<QLineEdit*, const char16_t*> fields[] = {
        {Edit1, u"Columns"}, {Edit2, u"Rows"}, {Edit3, u"Maximum index"}};
    for (const auto& [edit, label] : fields) {
        // The test is whether a value is present, so a stored 0 counts as valid.
        if (NumberOf(edit)) continue;
        // Ok stays open: the number is refused, not stored as something else.
        ShowMessageW(std::u16string(label) + u" must be a whole number from 0 to 65535.");
        // Focus and full selection let the next keystroke replace the refused number.
        edit->setFocus();
        edit->selectAll();
        return;
    }
    QDialog::accept();
}

bool Twnd_texproperties::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the name edit would fire the default button: it is swallowed there.
    if (watched == nameedit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter are swallowed. All other keys reach the
        // edit.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QDialog::eventFilter(watched, event);
}
