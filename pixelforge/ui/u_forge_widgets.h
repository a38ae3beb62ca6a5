// The pieces of the main window's display: the image list's model and entry painter, the picture view
// and the atlas overlay on top of it.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QWidget>

class Twnd_forge;

// One row per image of the pack; the window tells it of every insert, removal, move and reset.
class TForgeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TForgeListModel(Twnd_forge& window) : window_(window) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Reset() { beginResetModel(); endResetModel(); }
    void BeginInsert(int row) { beginInsertRows({}, row, row); }
    void EndInsert() { endInsertRows(); }
    // Call before the pack loses the row.
    void BeginRemove(int row) { beginRemoveRows({}, row, row); }
    void EndRemove() { endRemoveRows(); }
    // Call before the pack swaps the rows (from moves one place down).
    void BeginMoveDown(int from) { beginMoveRows({}, from, from, {}, from + 2); }
    void EndMove() { endMoveRows(); }
    void Changed(int row) { emit dataChanged(index(row), index(row)); }

private:
    Twnd_forge& window_;
};

// ListBox1DrawItem: the full entry of the single column, or the compact one.
class TForgeListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TForgeListDelegate(Twnd_forge& window) : QStyledItemDelegate(nullptr), window_(window) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int Columns = 0;
    int ColumnWidth = 230;

private:
    Twnd_forge& window_;
};

// Texview: the selected image's picture scaled by the zoom factor, without smoothing; only the exposed
// part is painted.
class TForgePicture : public QWidget {
    Q_OBJECT
public:
    explicit TForgePicture(QWidget* parent) : QWidget(parent) {}
    QImage Picture;
    double Factor = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// paintoverlay: red outlines of the selected image's atlas rectangles with their index.
class TForgeOverlay : public QWidget {
    Q_OBJECT
public:
    TForgeOverlay(QWidget* parent, Twnd_forge& window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Twnd_forge& window_;
};

// The scroll box of the picture: 12 pixels a step, 128 a page; the wheel zooms instead of scrolling.
class TForgeScrollBox : public QScrollArea {
    Q_OBJECT
public:
    TForgeScrollBox(QWidget* parent, Twnd_forge& window);
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void SetSteps();
    Twnd_forge& window_;
};

class TImage32;
// The picture as a 32-bit Qt image and back (both keep the alpha bytes as they are).
QImage ToQImage(const TImage32& picture);
TImage32 ToImage32(const QImage& picture);
