// Blockwright's main window: the 3D view of the map with its frame loop, the status bar and the map
// object. The handlers are split by concern over the files u_cmped_*.cpp.
#pragma once

#include <QImage>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Editor_modes.h"
#include "Editor_navigation.h"
#include "Editor_recentfiles.h"
#include "Editor_scene.h"
#include "Editor_statusbar.h"
#include "Editor_texpicker.h"
#include "Editor_tools.h"
#include "Editor_undo.h"
#include "Editor_view.h"
#include "Game_Databases.h"
#include "GL_Tex.h"
#include "Game_Map.h"
#include "Tile_render.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTableView;
class QAction;
class QButtonGroup;
class QFrame;
class QKeyEvent;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QToolBar;
class QToolButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPoint;
class QVBoxLayout;
class QTimer;
class TEditorFrameLoop;
class TEditorGLView;
enum class TZoneField;

// What the drawing reads from the editor: its selections, the animation clock and the object types.
class TEditorRenderContext final : public TMapRenderContext {
public:
    TEditorRenderContext(const TEditorView& editor, const std::vector<TObjectType>& types)
        : editor_(editor), types_(types)
    {
    }
    TMapSelections Selections() const override { return editor_.Selected; }
    uint32_t TickCountMs() const override;
    std::optional<TObjectTypeRef> FindObjectType(const TNameField& typeName) const override;
    const TDeltaStorage& Deltas() const override;

private:
    const TEditorView& editor_;
    const std::vector<TObjectType>& types_;
};

// Cursor numbers of the view (EditorCursor); 3 has no image of its own and shows the arrow.
enum TEditorCursorNo : int32_t { CursorDefault = 0, CursorPen = 1, CursorPick = 2, CursorDraw = 3, CursorRotate = 4, CursorTiny = 5 };

class Twnd_cmped : public QMainWindow, public TEditorFrameHost {
    Q_OBJECT
public:
    explicit Twnd_cmped(QWidget* parent = nullptr);
    ~Twnd_cmped() override;

    // ---- start-up and shut-down (u_cmped.cpp)
    void FormCreate();
    void FormShow();
    // The close policy: asks about unsaved changes; true when the window may close.
    bool FormCloseQuery();
    // Frees the textures inside the view's context; safe to call more than once.
    void FreeGLResources();

    // ---- the view and the frames (u_cmped_frames.cpp)
    // The view's context exists: the initial state, the capability check and the editor's icons. False
    // when OpenGL cannot show the view (the user was told; the program then ends).
    bool InitView();
    void Panel1Resize();
    // One frame drawn now, for handlers that need its pick at once; nothing while a frame is drawn
    // already or before the view is ready. The next idle frame puts it on the screen.
    void RenderEditorFrame();
    // The frame of the idle handler, drawn when the view repaints.
    void PaintFrame();
    // The map point under a view pixel (widget coordinates) from the last frame's depth.
    Vector ScreenToWorld(int32_t x, int32_t y);
    // Asks for the frame that follows a batch of messages (the idle handler).
    void AppIdle();
    bool ViewReady() const noexcept { return viewReady_; }

    // ---- mouse and keys on the view (u_cmped_navigation.cpp); x and y in widget pixels
    void Panel1MouseMove(int32_t x, int32_t y, bool shift = false);

    // ---- small routines
    // The screen's focused control is a single-line text box or a multi-line text field.
    static bool IsTextControlFocused();
    // The screen's focused control uses the key itself (see TFocusedControl).
    static bool FocusedControlKeepsKey(const QKeyEvent& key);
    // The control of this window under the mouse pointer (the deepest child there), or null.
    QWidget* ControlUnderCursor() const;
    // The view takes the keyboard focus when this is the active window.
    void focusstealingthing();
    // The layout keeps the widget's place while it is hidden, so that the controls around it never move.
    static void KeepPlaceWhenHidden(QWidget* widget);

    // ---- status bar (u_cmped_statusbar.cpp)
    void FPSTimerTimer();
    void updatestatusbar();

    // ---- cursors (u_cmped_cursors.cpp)
    // The cursor registered under the number; the arrow for 0 and for numbers without one.
    static QCursor EditorCursor(int32_t number);

    // ---- shared by every edit
    // The one way an edit marks the map changed (u_cmped.cpp).
    void MarkMapChanged();
    // configuration.sqlite3 cannot be used: said once per run, the file left as it is (u_cmped_mru.cpp).
    void ReportConfigurationError(const std::exception& e);
    // Empties undo and redo; called after a map was opened (u_cmped_undo.cpp).
    void ResetUndoHistory();
    // Tile Tile of the map's pack as a Width x Height picture, turned by Angle degrees and mirrored;
    // Bitmap is left as it is while no map is loaded (u_cmped_tiles.cpp). A size of 0 means 64.
    void RenderTileToTexture(QImage& Bitmap, int32_t Tile, float Angle, bool Mirror, int32_t Width = 0,
                             int32_t Height = 0);
    // The same picture from the thumbnail cache (emptied when a map is opened or its pack reloaded);
    // a null image while no map is loaded.
    QImage TileThumbnail(int32_t tile, int32_t turn, bool mirror, int32_t width = 64, int32_t height = 64);

    // ---- calls between the editing, world and tile-panel modules
    // Roads, objects, zones and the view buttons:
    void CreatePoint1Click();
    void ConnectTo1Click();
    void Connectwiththisnode1Click();
    void Deletepoint1Click();
    void Alignnode1Click();
    void selectedroadnodechange();
    void Addobject1Click();
    void Deleteobject1Click();
    void selectedMapObjectChanged();
    void btn_refresh_zonesClick();
    // The road and object menus, opened at a point of the view (widget pixels).
    void PopupRoadMenu(const QPoint& viewPoint);
    void PopupObjectMenu(const QPoint& viewPoint);
    // Keys 1 to 3: puts the view button of Tag down and runs AlignSpeedButton9Click for it.
    void SetViewButton(int32_t tag);
    // Key 4: toggles "Show Roads, Objects, Zones" and runs its click handler.
    void ToggleRenderOverlays();
    // The texture picker and the minimap:
    void settexturepicker(uint16_t Tile, int32_t Turns, bool Mirror);
    void createfilteredlist();
    void redrawMinimap();
    // The vehicle sprite of object type typeIndex, height pixels tall with the sprite's ratio (a sprite
    // wider than tall: height pixels wide), from the thumbnail cache; a null image while no map is loaded.
    QImage SpriteThumbnail(int32_t typeIndex, int32_t height);
    // Forgets every cached tile and sprite picture (a map was opened or its pack reloaded).
    void ClearThumbnails();
    // The block panel and the clipboard:
    // Puts btn_draw down and runs btn_selectClick for it.
    void ChooseDrawTool();
    // Puts a tool button down and runs its click handler.
    void ChooseTool(QToolButton* button);
    // Refills the shape box from the map just opened.
    void RefreshShapeBox();
    // The size in bytes of the block clipboard, none while nothing was copied.
    std::optional<uint64_t> BlockClipboardBytes() const;

    // ---- text maps (u_cmped_textmap.cpp)
    // "Export" and "Import" appended to the File menu; enabled only while a map is loaded.
    void CreateTextMapCommands(QMenu* file);
    void MenuItem3Click();  // Export
    void ImportClick();
    QAction* MenuItem3 = nullptr;
    QAction* Import = nullptr;

    // ---- editing: navigation, tools, block panel, undo (u_cmped_navigation.cpp, u_cmped_tools.cpp,
    //      u_cmped_blockpanel.cpp, u_cmped_undo.cpp)
    // Builds the toolbar, the Edit menu, the block and terrain panels and the input filters.
    void CreateEditing();
    // button: ButtonLeft, ButtonRight or ButtonMiddle; x and y in widget pixels.
    void Panel1MouseDown(int32_t button, bool shift, int32_t x, int32_t y);
    void Panel1MouseUp(int32_t button, bool shift, int32_t x, int32_t y);
    // The wheel with the pointer over widget `over` of this window: true when it zoomed (over a control
    // that keeps the wheel, or the scrolling block panel, nothing happens).
    bool FormMouseWheel(QWidget* over, int32_t wheelDelta);
    // The application-wide key handler: camera and selection keys while this is the active window. True
    // when the key acted (the focused control then does not get it).
    bool MyInputHandler(const QKeyEvent& key);
    // The command keys of this window's controls; true when the key ran a command.
    bool FormKeyDown(const QKeyEvent& key);
    // A click on the minimap image (pixels of the image).
    void radarMouseDown(int32_t button, bool shift, int32_t x, int32_t y);
    // Whether the widget, or one of its parents, keeps the wheel and the keys for itself (property
    // "keepsWheelAndKeys"; without it: combo boxes, item views, single-line and multi-line edits).
    static bool KeepsWheelAndKeys(const QWidget* widget);
    // Toolbar handlers.
    void btn_selectClick(QAbstractButton* sender);
    void btn_mirrorClick();
    void btn_flipClick();
    void btn_rotateClick();
    void btn_moveobjectClick();
    void btn_airClick();
    void btn_constructClick();
    void btn_fenceClick();
    void btn_fieldClick();
    void btn_pavementClick();
    void btn_roadClick();
    void btn_waterClick();
    // Block panel.
    void newselection();
    void refreshblocktilesClick(bool fromButton);
    void TileEditBlockFaceClick(int32_t face);
    void ClearTileFace(int32_t face);
    // The frame of PanelFace red, the others black.
    void FramePanelFace();
    static int32_t component2index(const QObject* image);
    void rot11Click(int32_t tag);
    void box_flipClick();
    void btn_solidClick(int32_t tag);
    void SolidStateClick();
    void BlockPedestriansClick();
    void box_BlockGeometryShapeChange(int32_t index);
    void PlaceSideFacePanels();
    // Terrain panel.
    void SingleBlockDirectionSelector(QAbstractButton* sender);
    void BuildSlope(int32_t direction);
    void BuildSlopeSingular(int32_t corner);
    void SingleClickBlockMake(int32_t shape);
    // Undo, redo and the clipboard; MakeUndo and MakeRedo keep the order x1, y1, z1, x2, y2, z2.
    void MakeUndo(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);
    void MakeRedo(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);
    void btn_undoClick();
    void btn_redoClick();
    void btn_cutClick();
    void btn_copyClick();
    void btn_pasteClick();
    // Cells changed and were recorded: the map is marked changed and the commands follow the history.
    void CellsChanged(bool redrawMinimap);
    // The one place that enables every command (buttons, menu items and the keys that run them) from
    // the map, the mode, the selections, the history and the clipboard (u_cmped_commands.cpp); every
    // change of one of those calls it.
    void UpdateCommands();
    // Every list and panel shows the editor's selections: the selected item's values, or empty and
    // disabled when none is selected (u_cmped_commands.cpp).
    void ShowSelections();

    TUndoHistory UndoHistory;
    TBlockClipboard Clipboard;
    bool PanelUpdating = false;
    QToolBar* CoolBar1 = nullptr;
    QButtonGroup* CoolBar1Group = nullptr;  // the tools and the view buttons: one down at a time
    QToolButton *btn_select = nullptr, *btn_draw = nullptr, *btn_dropper = nullptr, *btn_mirror = nullptr,
                *btn_flip = nullptr, *btn_rotate = nullptr, *btn_moveobject = nullptr;
    QToolButton *btn_air = nullptr, *btn_construct = nullptr, *btn_fence = nullptr, *btn_field = nullptr,
                *btn_pavement = nullptr, *btn_road = nullptr, *btn_water = nullptr;
    QToolButton *btn_undo = nullptr, *btn_redo = nullptr, *btn_cut = nullptr, *btn_copy = nullptr, *btn_paste = nullptr;
    QMenu* Edit1 = nullptr;
    QAction *Undo1 = nullptr, *Redo1 = nullptr, *Cut1 = nullptr, *Copy1 = nullptr, *Paste1 = nullptr,
            *Selectalltext1 = nullptr;
    // Block panel: the face images and their frames (lid, west, east, north, south), the frames in the
    // order north, west, lid, east, south.
    QWidget* FacePanelBox = nullptr;
    QLabel *lidtile = nullptr, *westtile = nullptr, *easttile = nullptr, *northtile = nullptr, *southtile = nullptr;
    QFrame *panellid = nullptr, *panelwest = nullptr, *paneleast = nullptr, *panelnorth = nullptr, *Panelsouth = nullptr;
    std::array<QFrame*, 5> FacePanels{};
    QToolButton* refreshblocktiles = nullptr;
    QComboBox* SolidState = nullptr;
    QButtonGroup* SolidGroup = nullptr;
    QToolButton *blockair = nullptr, *btn_solid = nullptr, *btn_doublesided = nullptr, *BlockPedestrians = nullptr;
    QComboBox* box_BlockGeometryShape = nullptr;
    QButtonGroup* RotGroup = nullptr;
    QToolButton *rot00 = nullptr, *rot11 = nullptr, *rot22 = nullptr, *rot33 = nullptr;
    QCheckBox *box_flip = nullptr, *box_flat = nullptr;
    // Terrain panel.
    QWidget* pnl_terrainsculpturing = nullptr;
    QToolButton *btn_slope = nullptr, *btn_slope2 = nullptr, *btn_slope8 = nullptr, *AlignSpeedButton5 = nullptr,
                *AlignSpeedButton4 = nullptr, *AlignSpeedButton3 = nullptr, *btnsidepartial = nullptr,
                *AlignSpeedButton6 = nullptr;
    QToolButton *build_top = nullptr, *build_bottom = nullptr, *build_left = nullptr, *build_right = nullptr;
    QToolButton *build_topleft = nullptr, *build_topright = nullptr, *build_bottomleft = nullptr,
                *build_bottomright = nullptr;
    QToolButton *AlignSpeedButton2 = nullptr, *AlignSpeedButton7 = nullptr, *AlignSpeedButton11 = nullptr;

    // ---- tile pictures, texture picker, minimap, status bar probe, View/Map/Help menus (u_cmped_tiles.cpp,
    //      u_cmped_texpicker.cpp, u_cmped_minimap.cpp, u_cmped_statusbar.cpp, u_cmped_menus.cpp)
    // Builds the texture picker, the minimap and the View, Map and Help entries.
    void CreateTilePanels();
    void CreateMinimap();
    void CreateViewMapHelpMenus();
    // After a map was opened or its pack reloaded: MaxTileIndex from the pack, the pictures forgotten and
    // drawn again (picker, painting tile, block panel, settings and animation windows), the minimap and
    // the status bar's cache probe refreshed.
    void RefreshTilePanels();
    // The status bar looks for the region's slice cache files again at its next update (an undo step
    // deleted some, a map was opened).
    void RefreshStatusCacheProbe();
    void SetStatusPanel(size_t panel, const QString& text);
    // The sprite of each entry of ObjectTypeList, in its order (the world module's list).
    std::vector<TObjectTypeRef> ObjectTypeSprites() const;
    // Texture picker handlers.
    void texselClick();
    void rot3Click(int32_t tag);
    void check_flipClick();
    void btn_lefttateClick();
    void btn_righttateClick();
    void DrawGrid2Click(int32_t column, int32_t row);
    void CheckBox1Change();
    void input_searchfilterChange();
    void cbox_materialChange();
    void tile_descriptionChange();
    // Minimap handlers.
    void BitBtn3Click();
    void BitBtn4Click();
    // Menu handlers.
    void TexturePicker1Click();
    void BlockInformation1Click();
    void MenuItem2Click();
    void Liveanimations1Click();
    void SettingsClick();
    void Animations1Click();
    void Contents1Click();
    void About1Click();

    QWidget* pnl_texselector = nullptr;
    QLineEdit* input_searchfilter = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // "Big"
    QTableView* DrawGrid2 = nullptr;
    QLabel* texsel = nullptr;
    std::array<QAbstractButton*, 4> rotButtons{};  // rot0 .. rot3
    QAbstractButton* btn_lefttate = nullptr;
    QAbstractButton* btn_righttate = nullptr;
    QCheckBox* check_flip = nullptr;
    QComboBox* cbox_material = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* tile_description = nullptr;
    QLabel* radar = nullptr;
    QScrollArea* radarBox = nullptr;
    QAbstractButton* redrawMinimapbutton = nullptr;
    QAbstractButton* BitBtn3 = nullptr;
    QAbstractButton* BitBtn4 = nullptr;
    int32_t RadarFactor = 1;  // the minimap's reduction factor, 1..5 (radar's Tag)
    QMenu* View1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* TexturePicker1 = nullptr;
    QAction* BlockInformation1 = nullptr;
    QAction* MenuItem2 = nullptr;  // "Map debug: no lids"
    QAction* Settings1 = nullptr;
    QAction* Animations1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* About1 = nullptr;
    // The picker's list and the grid it shows.
    TFilteredTileList TileList;
    TTileGridGeometry TileGrid;
    int32_t TileCellSize = 64;  // the grid's column width and row height ("Big": 128)
    // ---- the world's commands: files, modes, roads, objects, zones (u_cmped_files.cpp, u_cmped_mru.cpp,
    // u_cmped_modes.cpp, u_cmped_roads.cpp, u_cmped_objects.cpp, u_cmped_zones.cpp)
    // Builds the File menu, the mode and view buttons, the view settings and the road, object and zone
    // panels (one call from FormCreate).
    void CreateWorldEditing();
    void btn_loadmapClick();
    void ReloadGL2D1Click();
    bool btn_savemapClick();
    void Saveas1Click();
    void Compress1Click() {}  // the action's own check mark is the state
    void LoadMRUList();
    void SaveMRUList();
    void AddToMruList(const std::u16string& name);
    void RebuildMRUList();
    void MRUItemClick(const std::u16string& name);
    // The mode buttons and their switches (roadmodeswitch, objectmodeswitch, AreasModeSwitch and
    // ShowRelevantEditorPanels as one step).
    void roadmodeClick();
    void btn_objectmodeClick();
    void btn_areasmodeClick();
    void ApplyModeSwitches();
    void btn_renderoverladsClick();
    void cb_view_objectsClick();
    void AlignSpeedButton9Click(int32_t tag);
    void cb_seethrulidsChange();
    void rgen_change_params();
    void inp_intervalChange();
    void dd_cratepickupChange();
    void inp_objectamoutChange();
    void btn_add_zoneClick();
    void btn_delete_zoneClick();
    void list_map_zonesClick();
    void list_map_zonesClickCheck(QListWidgetItem* item);
    void zoneparamschanged(TZoneField field);
    void zonecb_subzoneChange();
    void zonechunkZchanged();
    void BitBtn2Click();
    void BitBtn6Click();

    // The game data of the open map and the recent files.
    std::vector<TObjectType> ObjectTypeList;
    TCratePickupList CratePickupList = NoCratePickups();
    TRecentFiles RecentFiles;

    QMenu* File1 = nullptr;
    QMenu* MRU1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* ReloadGL2D1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Saveas1 = nullptr;
    QAction* Compress1 = nullptr;
    QToolButton* btn_loadmap = nullptr;
    QToolButton* btn_savemap = nullptr;
    QToolButton* roadmode = nullptr;
    QToolButton* btn_objectmode = nullptr;
    QToolButton* btn_renderoverlads = nullptr;
    std::array<QToolButton*, 3> ViewButtons{};  // AlignSpeedButton10, 9, 8 by Tag
    QButtonGroup* ViewButtonGroup = nullptr;
    QWidget* pnl_viewsettings = nullptr;
    QCheckBox* cb_view_zones = nullptr;
    QCheckBox* cb_view_roads = nullptr;
    QCheckBox* cb_view_objects = nullptr;
    QCheckBox* cb_seethrulids = nullptr;
    QGroupBox* pnl_roadparameters = nullptr;
    QButtonGroup* grp_nettype = nullptr;
    QButtonGroup* group_sside = nullptr;
    QLineEdit* inp_interval = nullptr;
    QMenu* Popup_RoadMenu = nullptr;
    QAction *CreatePoint1 = nullptr, *ConnectTo1 = nullptr, *Connectwiththisnode1 = nullptr, *Deletepoint1 = nullptr,
            *Alignnode1 = nullptr;
    QGroupBox* pnl_objectparams = nullptr;
    QComboBox* dd_cratepickup = nullptr;
    QLineEdit* inp_objectamout = nullptr;
    QListWidget* list_staticobjects = nullptr;
    QMenu* popup_object_editing = nullptr;
    QAction *Addobject1 = nullptr, *Deleteobject1 = nullptr;
    QWidget* panel_zones_editor = nullptr;
    QListWidget* list_map_zones = nullptr;
    QComboBox* cbox_zonetype = nullptr;
    QLineEdit* inp_name = nullptr;
    QLineEdit* inp_text = nullptr;
    QLineEdit* inp_audio = nullptr;
    QLineEdit* inp_transparencyzone = nullptr;
    QLineEdit* inp_pushervector = nullptr;
    QLineEdit* inp_trafficdensity = nullptr;
    QLineEdit* inp_vehqbias = nullptr;
    QComboBox* zonecb_subzone = nullptr;
    QLineEdit* inp_zonechunkZs = nullptr;
    QLineEdit* inp_zonechunkZe = nullptr;

    // ---- map files (u_cmped_files.cpp)
    // Opens a map and its texture pack. A failed open shows why and leaves the editor as it was. Before
    // the view has its context the name is kept and opened once it has.
    bool loadmap(const std::u16string& name);
    // Writes the open map back to its file; false (after saying why) when it could not be written.
    bool SaveOpenMap();

    // TEditorFrameHost
    void UpdateStatusBar() override { updatestatusbar(); }
    bool LiveAnimations() const override;
    bool ZoneModeDown() const override;
    void OverlayPicked(const TPickOutcome& pick) override;

    // The one map of the program and the editor's state.
    TPlexburyCubeMap Map;
    TEditorView Editor;
    GLTextures EditorTextures;  // the icon pack, editorobjects.gl2d
    // The map changed since it was opened or saved.
    bool MapModified = false;

    // Controls.
    TEditorGLView* Panel1 = nullptr;
    QHBoxLayout* ViewRow = nullptr;  // side panels | Panel1 | side panels
    // The side panels: the texture picker on the left, the minimap and the block panel on the right,
    // each filled top to bottom by its own module.
    QWidget* panel_left_editor = nullptr;
    QVBoxLayout* panel_left_layout = nullptr;
    QWidget* EditBar = nullptr;
    QScrollArea* EditBarScroll = nullptr;  // holds EditBar
    QVBoxLayout* EditBarLayout = nullptr;
    QTimer* FPSTimer = nullptr;
    QTimer* KeptMapFileTimer = nullptr;  // gives back the map load's kept block once no map opens for a while
    std::array<QLabel*, 8> editor_status_bar{};
    QMenu* Map1 = nullptr;
    QAction* Liveanimations1 = nullptr;
    QAbstractButton* btn_areasmode = nullptr;  // zone editing mode; absent until zone editing exists

    TEditorFrameLoop* FrameLoop = nullptr;
    TEditorScene& Scene() noexcept { return *scene_; }
    // Frames drawn by the idle handler since the window was made.
    int64_t IdleFrames() const noexcept { return idleFrames_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateStatusBar();
    void PlaceBarsAtOnce();
    void RegisterCursors();
    void OpenPendingMap();
    // Editing (u_cmped_tools.cpp, u_cmped_blockpanel.cpp, u_cmped_undo.cpp, u_cmped_navigation.cpp).
    void CreateCoolBar();
    void CreateBlockPanel();
    void CreateTerrainPanel();
    void CreateEditMenu();
    void InstallInputFilters();
    void RunSelectionCommand(TSelectionCommand command);
    // The selection's box recorded, proc over its cells, the map marked changed.
    template <class Proc>
    void EditSelectedCells(Proc&& proc);
    QToolButton* ToolButtonOf(uint8_t tool, uint8_t subTool) const;
    std::unique_ptr<TEditorInputHost> inputHost_;
    std::unique_ptr<TEditorGestures> gestures_;
    std::unique_ptr<QObject> inputFilter_;
    // World editing helpers (u_cmped_files.cpp .. u_cmped_zones.cpp).
    void CreateFileCommands();
    void CreateModeButtons();
    void CreateRoadPanel();
    void CreateObjectPanel();
    void CreateZonePanel();
    void ReadGameData();
    void FreeSpriteTextures();
    void FillZoneEditors(int32_t zone);
    // The zone list holds the map's zones (none highlighted; ShowSelectedZone highlights the selected one).
    void FillZoneList();
    // The zone list highlights the selected zone and its editors show it, or are empty and disabled.
    void ShowSelectedZone();
    void FillZoneAreaEditors();
    // The zone lists show a zone area or vertex that a press picked, then it is selected.
    void ZonePicked(const TPickOutcome& pick);
    void ModeButtonClick(TModeButton clicked);

    TEditorRenderContext renderContext_{Editor, ObjectTypeList};
    TModeButtons modeButtons_;
    TModeLayout modeLayout_;  // what the last mode switch enables
    bool configReported_ = false;  // a damaged configuration database is reported once per run
    bool mruUnread_ = false;       // the stored recent files could not be read: no store may replace them unread
    // Guards: set while code fills a panel's editors, so their change handlers write nothing.
    bool roadGuard_ = false, objectGuard_ = false, zoneListGuard_ = false, zoneAreaGuard_ = false;
    std::unique_ptr<TEditorScene> scene_;
    bool viewReady_ = false;
    bool shown_ = false;
    bool glFreed_ = false;
    std::u16string pendingMap_;  // a map to open once the view has its context
    int64_t idleFrames_ = 0;

    // tile pictures and the panels showing them
    std::unique_ptr<TThumbnailRenderer> thumbnails_;
    std::map<std::tuple<int32_t, int32_t, bool, int32_t, int32_t>, QImage> tileThumbs_;
    std::map<std::pair<int32_t, int32_t>, QImage> spriteThumbs_;
    int64_t thumbBytes_ = 0;
    TTileGridState gridState_;
    bool gridStateKnown_ = false;
    bool texselUpdating_ = false;  // texselClick fills the tile's controls
    TStatusCacheProbe cacheProbe_;
};

// The main window of the program.
extern Twnd_cmped* wnd_cmped;

// A picture of the GL and core layers as Qt shows it (rows as they stand, BGRA as ARGB32).
QImage ImageToQImage(const TImage32& image);

// The program's folder (editorobjects.gl2d lies there).
std::u16string ProgramFolder();
// configuration.sqlite3: the recent files and the settings window's default tiles.
std::filesystem::path ConfigurationFile();
