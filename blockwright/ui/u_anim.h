// The tile animation window: the open map's TileAnimations as a list, the frames of the selected one and
// a picker of the pack's tiles. Created at start-up and kept for the whole run.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// A grid of 64-pixel tile cells filled column by column, scrolled sideways; one cell is selected.
class TTileGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int32_t CellSize = 64;

    TTileGrid(int32_t frameWidth, QWidget* parent);

    void SetShape(int32_t columns, int32_t rows);
    int32_t Columns() const noexcept { return columns_; }
    int32_t Rows() const noexcept { return rows_; }
    // Selects the cell (clamped into the grid) and scrolls it into view.
    void SelectCell(int32_t column, int32_t row);
    int32_t SelectedColumn() const noexcept { return column_; }
    int32_t SelectedRow() const noexcept { return row_; }
    // The cell's rectangle in viewport pixels.
    QRect CellRect(int32_t column, int32_t row) const;
    // The picture of a cell; a null image draws nothing there.
    std::function<QImage(int32_t column, int32_t row)> CellPicture;

signals:
    void CellClicked(int32_t column, int32_t row);
    void CellDoubleClicked(int32_t column, int32_t row);
    void EnterPressed();
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CellAt(const QPoint& p, int32_t& column, int32_t& row) const;
    void UpdateScrollBar();

    int32_t frameWidth_;
    int32_t columns_ = 0;
    int32_t rows_ = 1;
    int32_t column_ = 0;
    int32_t row_ = 0;
};

class Twnd_animeditor : public QWidget {
    Q_OBJECT
public:
    explicit Twnd_animeditor(QWidget* parent = nullptr);

    // Handlers.
    void FormActivate();
    void FormResize();
    void animationsClick();
    void btn_addanimClick();
    void btn_delanimClick();
    void inp_tileChange();
    void framesChange();
    void btn_addframeClick();
    void btn_removeframeClick();
    void btn_setframeselectedClick();
    void Curr_animClick();
    void Curr_animDblClick();
    void FramePickerDblClick();
    // The list and the picker rebuilt from the map, keeping the selected animation while it exists (else
    // the first).
    void RefreshFromMap();

    // The selected animation, -1 for none (checked against the map's list).
    int32_t SelectedAnimation() const;
    // The tile of the picker's selected cell, -1 when that cell lies past the pack's last tile.
    int32_t PickedTile() const;

    // Controls.
    QListWidget* animations = nullptr;
    QLineEdit* inp_fpf = nullptr;
    QPlainTextEdit* frames = nullptr;
    TTileGrid* Curr_anim = nullptr;
    TTileGrid* FramePicker = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* btn_addanim = nullptr;
    QPushButton* btn_delanim = nullptr;
    QPushButton* btn_addframe = nullptr;
    QPushButton* btn_removeframe = nullptr;
    QPushButton* btn_setframeselected = nullptr;

    // Set while the window writes the selected animation into its controls.
    bool AnimationUpdating = false;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int32_t TileCount() const;
    QImage TilePicture(int32_t tile) const;
    void ShowEntry(int32_t k);
    void Changed();

    bool centred_ = false;
};

extern Twnd_animeditor* wnd_animeditor;
