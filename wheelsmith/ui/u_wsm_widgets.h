// The painted controls of Wheelsmith's pages: the sheet view, the dummy editor's picture with its
// markers, the door creator's view, and the dummy list's item drawing.
#pragma once

#include <QImage>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

#include "img_image32.h"
#include "u_wsm_dummies.h"

class Twnd_wheelsmith;
class QListWidget;

// The opaque copy of the sheet with the slot labels, painted scaled for the exposed region only.
class TSheetView : public QWidget {
    Q_OBJECT
public:
    explicit TSheetView(Twnd_wheelsmith& window, QWidget* parent = nullptr);
    // The sheet (and its labels) again, at the window's zoom level.
    void Refresh();
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Twnd_wheelsmith& window_;
    QImage picture_;
};

// Panel4: the clean vehicle at 128 pixels a world unit (dummypic) with the selected dummy's markers over
// it (PaintBox2). Any button places or drags.
class TDummyPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int Margin = 24;
    explicit TDummyPanel(Twnd_wheelsmith& window, QWidget* parent = nullptr);
    // dummypic's size follows the cell and the scale.
    void SetPicture(const QImage& clean, int width, int height);
    TDummyPicturePlace Place() const;
    bool Dragging() const { return dragging_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Twnd_wheelsmith& window_;
    QImage clean_;
    int pictureWidth_ = 1, pictureHeight_ = 1;
    bool dragging_ = false;
};

// Image2 with PaintBox1: the clean vehicle at four times its size, the active list's polygon in blue.
class TDoorCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TDoorCanvas(Twnd_wheelsmith& window, QWidget* parent = nullptr);
    void SetPicture(const QImage& clean);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Twnd_wheelsmith& window_;
    QImage clean_;
};

// DummyListDrawItem: the dummy's type name at left + 2, vertically centred; items 24 pixels high.
class TDummyItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TDummyItemDelegate(std::function<std::u16string(int row)> text, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<std::u16string(int row)> text_;
};

class QPushButton;
// A push button with its object name, as tests and style sheets find it.
QPushButton* NamedButton(const QString& caption, const char* name, QWidget* parent);

// The cell image as a Qt picture (alpha kept).
QImage CellImage(const TImage32& image);
