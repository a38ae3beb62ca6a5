/*
 * Provides the main window's painted views: the zoomed sheet with per-cell labels, the dummy
 * editor's picture with the selected dummy's points, the door creator's canvas with its mask
 * polygon, and the delegate that draws the dummy list's rows. Each view holds a reference to the
 * window and reads Model, the selection and the zoom from it at paint time, so the window must
 * outlive the views. The window must call Refresh or SetPicture whenever the image behind a view
 * changes. Mouse input goes straight back to window methods, which do the editing.
 */
#include "u_wsm_widgets.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "u_wsm.h"
#include "u_wsm_doorgen.h"

// Creates a push button with a caption and an object name, the name given as a Latin-1 C string.
QPushButton* NamedButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QImage CellImage(const TImage32& image)
{
    // An empty image gives a null QImage, which every view treats as nothing to draw. copy() gives
    // the result its own pixels, since the constructor only wraps the source image's bits.
    if (image.Empty()) return {};
    // Bytes B, G, R, A are QImage's ARGB32 on a little-endian machine.
    return QImage(image.Bits(), image.Width(), image.Height(), int(image.RowBytes()), QImage::Format_ARGB32).copy();
}

// ---- the sheet view

TSheetView::TSheetView(Twnd_wheelsmith& window, QWidget* parent) : QWidget(parent), window_(window)
{
    setObjectName(QStringLiteral("main_delta_render"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Rebuilds the painted sheet. Without a sheet, the picture is null and the widget shrinks to 1x1.
// Otherwise the labels are drawn into a copy of the sheet, and the widget is resized to the zoomed
// picture, at least 1x1, so the scroll area scrolls over it.
void TSheetView::Refresh()
{
    const TVehicleModel& m = window_.Model;
    if (!m.HasSheet()) {
        picture_ = QImage();
        resize(1, 1);
        update();
        return;
    }
    // The opaque 24-bit copy of the sheet. Each label stays within its own cell's width, so that a
    // long one cannot hide the next: the name in the strip below the cell (elided in the middle, which
    // keeps a door's state), the mark of a used slot on the cell's bottom edge; white on red.
    picture_ = CellImage(m.DeltaSheet).convertToFormat(QImage::Format_RGB32);
    QPainter p(&picture_);
    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const auto label = [&](int x, int y, std::u16string_view text, Qt::TextElideMode mode) {
        // The outline takes the pixel left of the text; on the right the last glyph's bearing leaves room
        // for it, so that "( Modified )" fits a 64-pixel cell.
        const QString shown = metrics.elidedText(QString::fromUtf16(text.data(), qsizetype(text.size())), mode,
                                                 std::max(0, m.CellWidth - 1));
        const QRect box(x, y, metrics.horizontalAdvance(shown) + 1, metrics.height());
        p.setPen(Qt::black);
        p.setBrush(Qt::red);
        p.drawRect(box);
        p.setPen(Qt::white);
        p.drawText(box.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
    };
    for (int i = 0; i < SheetCellCount; ++i) {
        const TSheetLabel text = SheetLabel(m, i);
        const int x = DeltaOnImageStartX(m.CellWidth, i, 0), y = DeltaOnImageStartY(m.CellHeight, i, 0);
        // The clip covers the cell plus the gap strip below it, so each label is cut at its own
        // cell's column.
        p.setClipRect(x, y, m.CellWidth, m.CellHeight + SheetGap);
        // The modified mark sits just inside the cell's bottom edge; the name goes one pixel below
        // the cell, into the gap.
        if (text.Modified) label(x, y + m.CellHeight - 1 - metrics.height(), SheetModifiedMark, Qt::ElideRight);
        label(x, y + m.CellHeight + 1, text.Name, Qt::ElideMiddle);
    }
    p.end();
    const TIntSize size = ViewZoomSize({picture_.width(), picture_.height()}, window_.ViewZoom);
    resize(std::max(1, size.Width), std::max(1, size.Height));
    update();
}

void TSheetView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::white);
    if (picture_.isNull()) return;
    // Only the exposed region is scaled: a whole scaled copy of a large sheet would not fit in memory.
    const double f = ViewZoomFactor(window_.ViewZoom);
    const QRectF target = event->rect();
    // The source is the exposed target divided by the zoom factor. At f = 2, an exposed 100x100
    // area at (200, 0) reads the 50x50 source at (100, 0).
    const QRectF source(target.left() / f, target.top() / f, target.width() / f, target.height() / f);
    // Smoothing applies only when shrinking; an enlarged sheet keeps its hard pixel edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, f < 1);
    p.drawImage(target, picture_, source);
}

// ---- the dummy editor's picture

TDummyPanel::TDummyPanel(Twnd_wheelsmith& window, QWidget* parent) : QWidget(parent), window_(window)
{
    setObjectName(QStringLiteral("Panel4"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(48, 48, 48));
    setPalette(pal);
    SetPicture({}, 1, 1);
}

// Stores the picture and its display size, each at least 1, so the panel (picture plus Margin on
// every side) never has zero area. In paint the image is scaled to that size, whatever its own
// size.
void TDummyPanel::SetPicture(const QImage& clean, int width, int height)
{
    clean_ = clean;
    pictureWidth_ = std::max(1, width);
    pictureHeight_ = std::max(1, height);
    setFixedSize(pictureWidth_ + 2 * Margin, pictureHeight_ + 2 * Margin);
    update();
}

// The picture's rectangle inside the panel; the same rectangle is used for drawing and for turning
// clicks into dummy coordinates.
TDummyPicturePlace TDummyPanel::Place() const
{
    return {Margin, Margin, pictureWidth_, pictureHeight_};
}

void TDummyPanel::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), QColor(48, 48, 48));
    const TDummyPicturePlace place = Place();
    const QRect pictureRect(place.Left, place.Top, place.Width, place.Height);
    if (!clean_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(pictureRect, clean_);
    }
    // PaintBox2Paint: the selected dummy.
    const int i = window_.SelectedDummy();
    if (i < 0) return;
    const Tdummy& d = window_.Model.Dummies[size_t(i)];
    // Draws a 10-pixel circle centred on a dummy point; it is skipped when either coordinate has
    // no screen position.
    const auto circle = [&](float x, float y, QColor outline, QColor fill) {
        const auto sx = DummyToScreenX(place, x), sy = DummyToScreenY(place, y);
        if (!sx || !sy) return;
        p.setPen(outline);
        p.setBrush(fill);
        p.drawEllipse(QRect(*sx - 5, *sy - 5, 10, 10));
    };
    p.setRenderHint(QPainter::Antialiasing);
    // A physics shape shows each point, with the vertex selected in the list drawn in swapped
    // colours. Every other type shows a single circle at X, Y.
    if (d.Type == DummyPhysicsShape) {
        const int selectedPoint = window_.SelectedVertex();
        for (size_t j = 0; j < d.Points.size(); ++j) {
            if (int(j) == selectedPoint)
                circle(d.Points[j].x, d.Points[j].y, Qt::red, Qt::white);
            else
                circle(d.Points[j].x, d.Points[j].y, Qt::white, Qt::red);
        }
    } else {
        circle(d.X, d.Y, Qt::white, Qt::red);
    }
}

// A press starts a drag and acts at once; each move during the drag repeats the click, so the
// point follows the mouse until release.
void TDummyPanel::mousePressEvent(QMouseEvent* event)
{
    dragging_ = true;
    const QPoint p = event->position().toPoint();
    window_.DummyManipulatorClick(p.x(), p.y());
}

void TDummyPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) return;
    const QPoint p = event->position().toPoint();
    window_.DummyManipulatorClick(p.x(), p.y());
}

void TDummyPanel::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

// ---- the door creator's view

TDoorCanvas::TDoorCanvas(Twnd_wheelsmith& window, QWidget* parent) : QWidget(parent), window_(window)
{
    setObjectName(QStringLiteral("PaintBox1"));
    SetPicture({});
}

// The canvas is the image enlarged by DoorViewFactor, and paint stretches the image over it. A
// null image gives a 1x1 canvas.
void TDoorCanvas::SetPicture(const QImage& clean)
{
    clean_ = clean;
    if (clean.isNull())
        setFixedSize(1, 1);
    else
        setFixedSize(clean.width() * DoorViewFactor, clean.height() * DoorViewFactor);
    update();
}

void TDoorCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::white);
    if (!clean_.isNull()) p.drawImage(rect(), clean_);
    if (window_.ActiveMaskList == nullptr) return;
    QPolygon polygon;
    // Builds the polygon from the active mask list's items that parse as points; items that do not
    // parse are skipped. A single point is drawn as a dot, and anything else as an odd-even filled
    // polygon.
    for (int r = 0; r < window_.ActiveMaskList->count(); ++r)
        if (const auto pt = ParseDoorPoint(window_.ActiveMaskList->item(r)->text().toStdU16String()))
            polygon << QPoint(pt->X, pt->Y);
    const QColor blue(0, 0, 255);
    p.setPen(blue);
    p.setBrush(blue);
    if (polygon.size() == 1)
        p.drawPoint(polygon[0]);
    else
        p.drawPolygon(polygon, Qt::OddEvenFill);
}

void TDoorCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    window_.PaintBox1MouseDown(p.x(), p.y());
}

// ---- the dummy list's items

TDummyItemDelegate::TDummyItemDelegate(std::function<std::u16string(int row)> text, QObject* parent)
    : QStyledItemDelegate(parent), text_(std::move(text))
{
}

// Paints the background and text itself. The text comes from the row callback rather than the
// item, centred vertically and inset 2 pixels on the left.
void TDummyItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    const QString text = QString::fromStdU16String(text_(index.row()));
    const QFontMetrics metrics(option.font);
    const int top = option.rect.top() + option.rect.height() / 2 - metrics.height() / 2;
    painter->drawText(QRect(option.rect.left() + 2, top, option.rect.width() - 2, metrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
}

QSize TDummyItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows are a fixed 24 pixels high; the width comes from the base delegate.
    return {QStyledItemDelegate::sizeHint(option, index).width(), 24};
}
