// The image list's entries, the picture view with its zoom, the atlas text and its overlay.
#include "u_forge.h"

#include "u_forge_atlas.h"
#include "u_forge_view.h"
#include "u_forge_widgets.h"

#include <QCheckBox>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <cmath>

// Copies RowBytes of each TImage32 row into an ARGB32 image of the same size. The bytes are taken
// as they are, with no channel reordering.
QImage ToQImage(const TImage32& picture)
{
    QImage image(picture.Width(), picture.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < picture.Height(); ++y) std::memcpy(image.scanLine(y), picture.Row(y), picture.RowBytes());
    return image;
}

TImage32 ToImage32(const QImage& picture)
{
    // Any QImage format is first turned into ARGB32, so the bytes copied into each TImage32 row
    // are in that layout.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    TImage32 result(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) std::memcpy(result.Row(y), argb.constScanLine(y), result.RowBytes());
    return result;
}

int TForgeListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, one per image.
    return parent.isValid() ? 0 : window_.Pack.ImageCount();
}

QVariant TForgeListModel::data(const QModelIndex& index, int role) const
{
    // Only the display text is given, which is the entry's first line; everything seen on screen
    // comes from the delegate's painting.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= window_.Pack.ImageCount()) return {};
    return QString::fromStdU16String(ListEntryLines(index.row(), window_.Pack.Images[index.row()])[0]);
}

QSize TForgeListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Entries are 70 pixels tall. In columns mode each is ColumnWidth wide; otherwise each is as
    // wide as the given rect, and at least 1.
    return {Columns > 0 ? ColumnWidth : std::max(option.rect.width(), 1), 70};
}

void TForgeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TForgePack& pack = window_.Pack;
    const int i = index.row();
    // Nothing is drawn while the pack loads or for a row the pack no longer has.
    if (pack.Loading || i < 0 || i >= pack.ImageCount()) return;
    try {
        const TTeximagepack& image = pack.Images[i];
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, option.palette.base());
        // The panel is drawn sunken for the selected entry.
        qDrawShadePanel(painter, r, option.palette, (option.state & QStyle::State_Selected) != 0, 1);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies the item option's state and palette into the focus option.
            focus.QStyleOption::operator=(option);
            focus.rect = r.adjusted(1, 1, -1, -1);
            window_.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
        }
        // Qt's rect has inclusive right and bottom edges, so one is added to each to give
        // exclusive edges.
        const TThumbnailPlace place = ListThumbnailPlace({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setBrush(Qt::NoBrush);
        // The width and height are reduced by one because drawRect's outline reaches one pixel
        // past them.
        painter->drawRect(place.outline.Left, place.outline.Top, place.outline.Width() - 1, place.outline.Height() - 1);
        painter->drawImage(QPoint(place.picture.Left, place.picture.Top), window_.Thumbnail(i));

        const QRect inner = r.adjusted(3, 3, -3, -3);
        const QFontMetrics metrics = painter->fontMetrics();
        if (Columns > 0) {
            const QString text = QString::fromStdU16String(CompactEntryText(i, image));
            const QRect box(inner.topLeft(), metrics.size(0, text));
            // A red background marks images with alpha in the compact text.
            if (image.alpha) painter->fillRect(box, Qt::red);
            painter->drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
        } else {
            // The line height is taken from the size of a single character.
            const int h = metrics.size(0, QStringLiteral("\\")).height();
            const auto lines = ListEntryLines(i, image);
            // Beside the thumbnail, never over it: a line longer than its room ends in "...".
            const int left = inner.left() + 2, room = place.outline.Left - 4 - left;
            for (int k = 0; k < 3 && room > 0; ++k)
                painter->drawText(QPoint(left, inner.top() + 2 + k * h + metrics.ascent()),
                                  metrics.elidedText(QString::fromStdU16String(lines[k]), Qt::ElideRight, room));
        }
        painter->restore();
    } catch (...) {
        painter->restore();  // an entry that cannot be drawn is left out
    }
}

void TForgePicture::paintEvent(QPaintEvent* event)
{
    // Nothing is drawn without a picture or without a positive factor, which the divisions below
    // need.
    if (Picture.isNull() || !(Factor > 0)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Only the source pixels under the exposed area.
    const QRect exposed = event->rect();
    // Example: Factor 4 and an exposed area with x from 10 to 25 give source columns 2 (floor of
    // 10/4) up to 7 (ceil of 26/4), exclusive and clamped to the picture.
    const int x0 = std::max(0, int(std::floor(exposed.left() / Factor)));
    const int y0 = std::max(0, int(std::floor(exposed.top() / Factor)));
    const int x1 = std::min(Picture.width(), int(std::ceil((exposed.right() + 1) / Factor)));
    const int y1 = std::min(Picture.height(), int(std::ceil((exposed.bottom() + 1) / Factor)));
    if (x1 <= x0 || y1 <= y0) return;
    // Drawn without smoothing, so each source pixel becomes a Factor-sized block.
    painter.drawImage(QRectF(x0 * Factor, y0 * Factor, (x1 - x0) * Factor, (y1 - y0) * Factor), Picture,
                      QRect(x0, y0, x1 - x0, y1 - y0));
}

TForgeOverlay::TForgeOverlay(QWidget* parent, Twnd_forge& window) : QWidget(parent), window_(window)
{
    // The overlay lets mouse events through to the picture under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TForgeOverlay::paintEvent(QPaintEvent*)
{
    const int s = window_.Selected();
    if (s < 0) return;
    QPainter painter(this);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    // Uses the same factor as the picture, so the rectangles line up with its pixels.
    const double f = ViewZoomFactor(window_.ZoomLevel());
    const auto& atlas = window_.Pack.Images[s].atlas;
    for (size_t i = 0; i < atlas.size(); ++i) {
        const std::optional<TIntRect> r = OverlayRect(atlas[i], f);
        if (!r) continue;  // painting never changes the atlas
        painter.setPen(Qt::red);
        painter.setBrush(Qt::NoBrush);
        // Right and bottom exclusive, as the rectangle's numbers say.
        painter.drawRect(r->Left, r->Top, r->Width() - 1, r->Height() - 1);
        painter.setPen(Qt::black);
        // Each rectangle is labelled with its atlas index. The opaque background mode puts the
        // number on white.
        painter.drawText(QPoint(r->Left, r->Top + painter.fontMetrics().ascent()), QString::number(i));
    }
}

TForgeScrollBox::TForgeScrollBox(QWidget* parent, Twnd_forge& window) : QScrollArea(parent), window_(window)
{
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TForgeScrollBox::SetSteps()
{
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        // The steps are fixed at 12 and 128 pixels.
        bar->setSingleStep(12);
        bar->setPageStep(128);
    }
}

bool TForgeScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    const bool result = QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) SetSteps();  // the base class sets the page to the viewport
    return result;
}

void TForgeScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    SetSteps();
}

void TForgeScrollBox::wheelEvent(QWheelEvent* event)
{
    // The wheel zooms instead of scrolling, and the event is accepted so the base class does not
    // scroll.
    window_.ZoomByWheel(event->angleDelta().y());
    event->accept();
}

// ListColumnCount decides from the list's width and the checkbox; zero means one full-text entry
// per row. Example: a viewport 300 wide with 3 columns gives 100-pixel cells on a 100x70 grid,
// filled top to bottom and wrapping.
void Twnd_forge::SetListColumns()
{
    auto* delegate = static_cast<TForgeListDelegate*>(ListBox1->itemDelegate());
    const int columns = ListColumnCount(ListBox1->width(), cbox_columns->isChecked());
    const int viewportWidth = ListBox1->viewport()->width();
    delegate->Columns = columns;
    if (columns > 0) {
        delegate->ColumnWidth = std::max(1, viewportWidth / columns);
        ListBox1->setFlow(QListView::TopToBottom);
        ListBox1->setWrapping(true);
        ListBox1->setResizeMode(QListView::Adjust);
        ListBox1->setGridSize(QSize(delegate->ColumnWidth, 70));
        ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        ListBox1->setWrapping(false);
        ListBox1->setFlow(QListView::TopToBottom);
        ListBox1->setGridSize(QSize());
        ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The layout is redone at once so the new sizes take effect without waiting for a resize.
    ListBox1->doItemsLayout();
    ListBox1->viewport()->update();
}

void Twnd_forge::ResetList()
{
    ResetThumbnails();
    ListModel->Reset();
}

void Twnd_forge::ResetThumbnails()
{
    thumbnails_.clear();
    ListBox1->viewport()->update();
}

void Twnd_forge::ImageChanged(int index)
{
    // An index past the cache, such as before the cache is built, only repaints the entry.
    if (index >= 0 && index < static_cast<int>(thumbnails_.size())) thumbnails_[index] = {};
    ListModel->Changed(index);
}

QImage Twnd_forge::Thumbnail(int index)
{
    // The cache is rebuilt empty whenever its size no longer matches the pack, for example after
    // an image was added.
    if (thumbnails_.size() != static_cast<size_t>(Pack.ImageCount())) thumbnails_.assign(Pack.ImageCount(), {});
    // Slot 1 holds the alpha view and slot 0 the image view.
    QImage& cached = thumbnails_[index][AlphaView() ? 1 : 0];
    if (!cached.isNull()) return cached;
    bool fromBitmap = false;
    QImage thumb = ToQImage(ListThumbnail(Pack.Images[index], AlphaView(), &fromBitmap));
    // Drawn from the bitmap for want of room to decode: the next paint tries the blocks again.
    if (!fromBitmap) cached = thumb;
    return thumb;
}

void Twnd_forge::ListBox1Click()
{
    const int s = Selected();
    if (s < 0) return;
    TImage32 picture;
    Pack.Images[s].DrawTo(picture, AlphaView());
    Texview->Picture = ToQImage(picture);
    // The picture view goes back to zoom level 1 each time an image is shown.
    setviewzoom(1);
    // The atlas as shown is kept for AtlasFromText to use when the text is edited.
    memoShownAtlas_ = Pack.Images[s].atlas;
    // memoFilling_ stops Memo1Change from writing the text being filled back into the pack.
    memoFilling_ = true;
    Memo1->setPlainText(QString::fromStdString(AtlasText(memoShownAtlas_)));
    memoFilling_ = false;
}

void Twnd_forge::setviewzoom(int level)
{
    // The level is clamped first, so zooming past either limit stays at the nearest level.
    zoomLevel_ = ClampViewZoom(level);
    const TIntSize size = ViewZoomSize({Texview->Picture.width(), Texview->Picture.height()}, zoomLevel_);
    Texview->Factor = ViewZoomFactor(zoomLevel_);
    Texview->setGeometry(0, 0, size.Width, size.Height);
    paintoverlay->setGeometry(Texview->geometry());
    // The picture's parent is resized too, so the scroll area's range follows the zoom.
    Texview->parentWidget()->resize(size.Width, size.Height);
    Texview->update();
    paintoverlay->update();
}

void Twnd_forge::btn_zoominClick()
{
    setviewzoom(zoomLevel_ - 1);
}

void Twnd_forge::btn_zoomoutClick()
{
    setviewzoom(zoomLevel_ + 1);
}

void Twnd_forge::ZoomByWheel(int angleDelta)
{
    wheelRemainder_ += angleDelta;
    // Example: deltas of 60 and then 90 add up to 150, which gives one zoom-in step and keeps 30.
    // Negative deltas zoom out the same way.
    for (; wheelRemainder_ >= 120; wheelRemainder_ -= 120) btn_zoominClick();
    for (; wheelRemainder_ <= -120; wheelRemainder_ += 120) btn_zoomoutClick();
}

void Twnd_forge::Memo1Change()
{
    const int s = Selected();
    if (memoFilling_ || s < 0) return;
    // The text is read against the atlas as last shown, and the result replaces the image's atlas.
    Pack.Images[s].atlas = AtlasFromText(Memo1->toPlainText().toStdString(), memoShownAtlas_);
    Pack.Modified = true;
    paintoverlay->update();
    // Only the entry repaints; its thumbnail stays cached because the picture did not change.
    ListModel->Changed(s);
}
