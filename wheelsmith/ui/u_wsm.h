// Wheelsmith's one window: the file bar, the preview bar, the OpenGL preview beside three pages (the
// sheet, the dummy editor with the physics shape, the door creator) and the working panel.
//
// Handlers keep their names from the controls they serve; the work itself is in wheelsmith/core.
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "u_wsm_dummies.h"
#include "u_wsm_model.h"
#include "u_wsm_preview.h"
#include "u_wsm_preview_gl.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class TDoorCanvas;
class TDummyPanel;
class TSheetView;
class TShowroomPanel;

class Twnd_wheelsmith : public QMainWindow {
    Q_OBJECT
public:
    explicit Twnd_wheelsmith(QWidget* parent = nullptr);
    ~Twnd_wheelsmith() override;

    TVehicleModel Model;
    TPreviewState Preview;
    TPreviewGL PreviewGL;
    uint8_t ShapeVertexMode = 0;
    bool UpdatingDummyControls = false;
    int ViewZoom = 1;  // the sheet view's level
    // The file named on the command line, opened when the window is first shown.
    std::filesystem::path StartFile;
    // The name "Save Sprite" proposes: the sprite last opened or saved.
    std::filesystem::path SpriteFileName;

    // ---- the bars
    QPushButton* btn_import1 = nullptr;        // "Load Sprite"
    QPushButton* savedelta = nullptr;          // "Save Sprite"
    QPushButton* loadcartga = nullptr;         // "Import image"
    QPushButton* AlignSpeedButton1 = nullptr;  // "Export image"
    QPushButton* BitBtn3 = nullptr;            // "About"
    QPushButton* btn_redrawclean = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // "rotate view"
    QCheckBox* cb_dummies = nullptr;
    QSlider* frontright = nullptr;
    QSlider* frontleft = nullptr;
    QSlider* rearright = nullptr;
    QSlider* rearleft = nullptr;
    QSplitter* Splitter = nullptr;
    TShowroomPanel* ShowroomPanel = nullptr;
    QTabWidget* PageControl = nullptr;
    QLabel* pnl_workdetail = nullptr;
    QTimer* ThreadedTimer1 = nullptr;

    // ---- "Vehicle sprites"
    QScrollArea* ScrollBox1 = nullptr;
    TSheetView* main_delta_render = nullptr;
    QPushButton* BitBtn6 = nullptr;  // "Zoom in"
    QPushButton* BitBtn7 = nullptr;  // "Zoom out"

    // ---- "Geometry + dummies"
    QLineEdit* inp_scale = nullptr;
    QPushButton* btn_dimensions = nullptr;
    QPushButton* SpeedButton1 = nullptr;  // "Calculate Shape"
    QCheckBox* mirrorfinal = nullptr;
    QPushButton* BitBtn2 = nullptr;  // "Set Delta for Doors"
    QLineEdit* inpdoors = nullptr;
    QPushButton* btn_adddummy = nullptr;
    QPushButton* btn_removedummy = nullptr;
    QListWidget* DummyList = nullptr;
    QMenu* popup_dummy = nullptr;
    QAction* btn_flipprevious = nullptr;
    QAction* btn_mirrorprevious = nullptr;
    QAction* btn_Centerx = nullptr;
    QAction* btn_reset = nullptr;
    QComboBox* dd_selectdummytype = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QWidget* pnl_doorstuff = nullptr;
    QLineEdit* inp_door_sit_offset = nullptr;
    QGroupBox* dummyoption_deltaanimation_box = nullptr;
    QButtonGroup* dummyoption_deltaanimation = nullptr;
    QWidget* pnl_color = nullptr;
    QLabel* pnl_colorshow = nullptr;
    QPushButton* BitBtn5 = nullptr;  // "Pick color"
    QWidget* pnl_vertices = nullptr;
    QPushButton* btn_shapevertexrefresh = nullptr;
    QPushButton* btn_shapevertexAdd = nullptr;
    QToolButton* btn_shapevertexSelect = nullptr;
    QToolButton* btn_shapevertexMove = nullptr;
    QButtonGroup* ShapeVertexTools = nullptr;
    QPushButton* btn_shapevertexDelete = nullptr;
    QPushButton* btn_hull_clean = nullptr;
    QComboBox* shapetype = nullptr;
    QLineEdit* inp_shapeheight = nullptr;
    QListWidget* listbox_shapevert = nullptr;
    QScrollArea* LeftScroll = nullptr;  // the count, list, type and sub-panels
    QScrollArea* Panel4Scroll = nullptr;
    TDummyPanel* Panel4 = nullptr;  // dummypic with PaintBox2 over it

    // ---- "Door Creator"
    QScrollArea* DoorScroll = nullptr;
    TDoorCanvas* PaintBox1 = nullptr;  // Image2 with PaintBox1 over it
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QRadioButton* RadioButton5 = nullptr;
    QListWidget* doorgen_doormask = nullptr;
    QListWidget* doorgen_transparentmask = nullptr;
    QListWidget* lbp = nullptr;
    QListWidget* ActiveMaskList = nullptr;
    QCheckBox* CheckBox2 = nullptr;      // "Use result as rear doors"
    QCheckBox* RearRotations = nullptr;  // "Rotate further (van rear doors)"
    QPushButton* btn_generatedoors = nullptr;
    QPushButton* btn_resetdoordata = nullptr;

    // ---- handlers: window and files
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void RenderFrame();  // one tick of ThreadedTimer1
    void BitBtn3Click();
    void btn_import1Click();
    bool savedeltaClick();  // false when cancelled or failed
    void loadcartgaClick();
    void AlignSpeedButton1Click();
    void FormDropFiles(const std::filesystem::path& file);
    // Opening a sheet or a sprite; false (nothing changed, the reason shown) when refused.
    bool OpenSheet(const std::filesystem::path& file);
    bool OpenSprite(const std::filesystem::path& file);

    // ---- the preview
    bool ViewReady() const { return viewReady_; }
    bool InitView();  // from the view's initializeGL
    void FreeGLResources();
    void rebuildgldisplaytexture();
    void btn_redrawcleanClick();
    TDoorBars DoorBars() const;
    TPreviewSceneInput SceneInput() const;
    void PreviewWheel(int delta);

    // ---- "Vehicle sprites"
    void setviewzoom(int level);
    void BitBtn6Click();
    void BitBtn7Click();
    // While typing: the preview and the dummy picture follow the text, 1 for text that is no usable scale.
    void inp_scaleChange();
    // Enter or focus lost: text that is no usable scale (not a number, 0, negative) becomes "1", selected.
    void inp_scaleEditingFinished();

    // ---- "Geometry + dummies"
    int SelectedDummy() const;  // -1 without one
    int SelectedVertex() const;  // the vertex list's selected item; -1 without one
    TDummyPicturePlace DummyPicturePlace() const;
    void inpdoorsChange();
    void btn_adddummyClick();
    void btn_removedummyClick();
    void DummyListClick();
    void dd_selectdummytypeChange(int index);
    void dummyoption_deltaanimationClick(int index);
    void inp_door_sit_offsetChange();
    void inp_shapeheightChange();
    void shapetypeChange(int index);
    void BitBtn5Click();
    void btn_flippreviousClick();
    void btn_mirrorpreviousClick();
    void btn_CenterxClick();
    void btn_resetClick();
    void ShowHideDoorSubeditor();
    void DummyManipulatorClick(int mx, int my);
    void BitBtn2Click();
    void SpeedButton1Click();
    void btn_dimensionsClick();
    void btn_shapevertexrefreshClick();
    void btn_shapevertexAddClick();
    void btn_shapevertexDeleteClick();
    void btn_hull_cleanClick();

    // ---- "Door Creator"
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void PaintBox1MouseDown(int x, int y);
    void doorgen_transparentmaskDblClick(QListWidget* list);
    void btn_resetdoordataClick();
    void btn_generatedoorsClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateFileBar();
    QWidget* CreatePreviewBar();
    QWidget* CreateSheetPage();
    QWidget* CreateGeometryPage();
    QWidget* CreateVertexPanel();
    QWidget* CreateDoorPage();

    // "File has changed, save?" while Modified: false when the command must end.
    bool ConfirmDiscard();
    // The save dialog, then the name with extension; a file the extension rule made that exists is
    // asked about ("Replace it?"), the dialog having asked only about the name confirmed in it.
    std::optional<std::filesystem::path> ChooseSaveName(const std::u16string& caption,
                                                        const std::filesystem::path& proposal,
                                                        const std::u16string& filter, const char* extension);
    // Runs work with the working panel shown, a busy cursor and its texts; always hidden again. A
    // question the work asks is shown with the panel hidden and the normal cursor.
    void WithWorkPanel(const std::function<void(const TWorkProgress&)>& work);
    // Shows a failure's message; false.
    bool Refuse(const std::exception& e);
    // Everything that shows the sheet follows the model.
    void SheetChanged();
    // The dummy list from the count edit (resize) or from the model as it stands (after a sprite load).
    void RebuildDummyList(bool resize);
    void MarkModified();
    // Appends a physics-shape dummy and selects it; false (with the message) when the list is full.
    bool AddShapeDummyToList();
    void RefreshDummyViews();
    void ClearVertexSelection();
    void UpdateCommandStates();
    std::vector<std::u16string> ListItems(const QListWidget* list) const;

    bool shown_ = false;
    bool viewReady_ = false;
    bool glFreed_ = false;
};

extern Twnd_wheelsmith* wnd_wheelsmith;
