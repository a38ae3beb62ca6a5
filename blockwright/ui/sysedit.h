// The settings window (default tiles, block geometry templates, environment parameters). Created at
// start-up and kept for the whole run; its pages are filled in by their own modules.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Editor_tools.h"
#include "Game_Map.h"
#include "sysedit_defaults.h"
#include "sysedit_templates.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TSQLite3Database;
class TTemplateListModel;
class TTileListModel;

class Twnd_options : public QWidget {
    Q_OBJECT
public:
    explicit Twnd_options(QWidget* parent = nullptr);

    // The six default tile boxes' selected entries (-1 where none is chosen).
    TDefaultTiles DefaultTiles() const;
    // Refills the pages from the map just opened, without showing the window or marking the map changed.
    void RefreshFromMap();
    // Another map was opened: the template page remembers nothing of the one before.
    void MapOpened();

    // ---- the window (sysedit.cpp)
    // Reads the stored default tiles into the remembered numbers.
    void FormCreate();
    // The refresh of every showing: template list, the six boxes and the parameter edits.
    void FormShow();
    // The user's close: stores the six remembered default tiles.
    void FormClose();
    // The program ends through the main window: picks made while this window is open, and picks not
    // stored yet, are kept too.
    void ProgramEnds();
    // Another store of the configuration could write it: picks not stored yet go with it.
    void StorePickedTiles();

    // ---- tile boxes and environment parameters (sysedit_tiles.cpp)
    // The user picked an entry of a tile box.
    void box_roadChange(QComboBox* box, int index);
    void blockzChange();
    // One of the ten other parameter edits changed: writes its own field.
    void ParameterChange(TMapParameter p);
    // An edit was finished (Enter, focus loss): it shows what its field holds, whatever was typed.
    void ShowStoredParameter(TMapParameter p);

    // ---- the geometry templates (sysedit_geometry.cpp)
    void refreshblocklist();
    void box_blocktypeClick();
    void ShowTheBlockFace();
    void cb_altlidClick();
    void inp_quadsChange();
    void faceverticesChange();
    void facetexcoordsChange();
    void BitBtn1Click();   // Copy Block
    void BitBtn8Click();   // Copy Face
    void BitBtn5Click();   // Paste Block/Face
    void btn_objClick();
    void btn_ImportObjClick();
    void BitBtn3Click();   // Mark underslope rendering
    void BitBtn14Click();  // Move UV
    void BitBtn4Click();   // Rotate Shape
    void BitBtn6Click();   // Rotate && Swap Faces around
    void BitBtn7Click();   // Change Quad Vertex orientation
    void BitBtn13Click();  // Trim shape
    void BitBtn12Click();  // Project UV from correct side
    void BitBtn15Click();  // Project ALL UV
    void BitBtn9Click();   // Rotate UV
    void BitBtn10Click();  // Mirror UV
    void BitBtn11Click();  // Flip UV
    // The current template and side (-1 when none is selected), the template null without one.
    int32_t CurrentTemplate() const;
    int32_t CurrentSide() const;
    void SelectTemplate(int32_t index);

    QTabWidget* PageControl1 = nullptr;

    // "Default tiles" and "Building tilesets".
    QComboBox *box_road = nullptr, *box_field = nullptr, *box_wall = nullptr, *box_pavement = nullptr,
              *box_water = nullptr, *box_fence = nullptr;
    std::array<QComboBox*, DefaultTileBoxCount> DefaultBoxes{};  // in the order of the keys
    std::array<QComboBox*, 14> TilesetBoxes{};                   // box_road1 .. box_road14
    // The remembered tile numbers of the six boxes: read from the database, replaced by the user's picks.
    TDefaultTileNumbers RememberedTiles{};
    bool tilesUnread_ = false;  // the stored tiles could not be read: no store may replace them unread

    // "Environment parameters": blockz, the six float edits, adt, adl, adr, adb, by TMapParameter.
    std::array<QLineEdit*, 11> ParameterEdits{};
    QLineEdit *blockz = nullptr, *adt = nullptr, *adl = nullptr, *adr = nullptr, *adb = nullptr;
    bool ParametersUpdating = false;

    // "Block Geometry data".
    QListView* box_blocktype = nullptr;
    QListWidget* tileside = nullptr;
    QPlainTextEdit *facevertices = nullptr, *facetexcoords = nullptr;
    QLineEdit *blocktextname = nullptr, *inp_quads = nullptr, *inp_uvmovex = nullptr, *inp_uvmovey = nullptr,
              *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *inp_trimwest = nullptr, *inp_trimnorth = nullptr,
              *inp_trimsouth = nullptr, *inp_trimeast = nullptr;
    QCheckBox *cb_westai = nullptr, *cb_eastai = nullptr, *cb_northai = nullptr, *cb_southai = nullptr,
              *cb_undersprited = nullptr, *cb_westai1 = nullptr, *cb_eastai1 = nullptr, *cb_northai1 = nullptr,
              *cb_southai1 = nullptr;
    bool TemplateUpdating = false;
    bool VerticesUpdating = false;   // facevertices is written by the window itself
    bool TexCoordsUpdating = false;  // facetexcoords likewise

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateDefaultTilesPage();
    void CreateTilesetPage();
    QComboBox* MakeTileBox(QWidget* parent, TTileListModel* model, const QString& name);
    void CreateParameterPage();
    void CreateGeometryPage();
    // The open map, or null before the main window exists.
    TPlexburyCubeMap* OpenMap() const;
    std::vector<TBlockGeometryTemplate>* Templates() const;
    // Runs change on a copy of the current template (with the current side); the map is marked changed
    // when the copy differs, and the face is shown again. Nothing without a template. setsMapping: a
    // command whose result is the faces' mapping from now on.
    void ChangeTemplate(const std::function<void(TBlockGeometryTemplate&, int32_t side)>& change, bool setsMapping = false);
    void ApplyFaceText(const std::u16string& text);
    // No template is shown: the page's controls emptied and those that act on one disabled.
    void ClearTemplatePage();
    // A command on the current template and face, then the face shown again.
    void RunCommand(const std::function<void(TBlockGeometryTemplate&, T3DFace&, int32_t side)>& command);
    // The UV memo and "Quads:" from the face as it is; the vertex memo and the mapping that a retyping
    // keeps are left alone. sameFace: the face already shown, whose UV text is rewritten only if it differs.
    void ShowFaceMapping(const T3DFace& face, bool sameFace);

    TTileListModel* packTiles_ = nullptr;     // one entry per tile of the open map's pack
    TTileListModel* tilesetTiles_ = nullptr;  // tiles 0 to 127
    TTemplateListModel* templateList_ = nullptr;
    bool shownOnce_ = false;
    // Reads the stored default tiles; the boxes picked in this run keep their picks.
    void ReadStoredTiles();
    // Stores the remembered tiles, the stored ones read first when they could not be read before.
    void StoreTiles();
    std::array<bool, DefaultTileBoxCount> tilesPicked_{};  // picked in this run and not stored yet
    bool tilesStoreFailed_ = false;                         // the last store of the tiles could not write
    bool tilesUnstoredSaid_ = false;                        // the user was told that picks wait for a store
    QString quadsShown_;                      // the quad count as the face was last shown
    std::vector<QWidget*> templateControls_;  // disabled while no template is shown
    TTemplateMappings mappings_;  // what the faces' texture mappings were, for vertex lines typed back
};

extern Twnd_options* wnd_options;
