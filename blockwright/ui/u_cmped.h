// Blockwright's main window: the 3D view of the map with its frame loop, the status bar and the map
// object. The handlers are split by concern over the files u_cmped_*.cpp.
#pragma once

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Editor_scene.h"
#include "Editor_view.h"
#include "GL_Tex.h"
#include "Game_Map.h"

class QAbstractButton;
class QAction;
class QHBoxLayout;
class QImage;
class QLabel;
class QMenu;
class QPoint;
class QVBoxLayout;
class QTimer;
class TEditorFrameLoop;
class TEditorGLView;

// What the drawing reads from the editor: its selections, the animation clock and the object types.
class TEditorRenderContext final : public TMapRenderContext {
public:
    explicit TEditorRenderContext(const TEditorView& editor) : editor_(editor) {}
    TMapSelections Selections() const override { return editor_.Selected; }
    uint32_t TickCountMs() const override;
    std::optional<TObjectTypeRef> FindObjectType(const TNameField& typeName) const override;
    const TDeltaStorage& Deltas() const override;

private:
    const TEditorView& editor_;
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
    void Panel1MouseMove(int32_t x, int32_t y);

    // ---- small routines
    // The screen's focused control is a single-line text box or a multi-line text field.
    static bool IsTextControlFocused();
    // The control of this window under the mouse pointer (the deepest child there), or null.
    QWidget* ControlUnderCursor() const;
    // The view takes the keyboard focus when this is the active window.
    void focusstealingthing();

    // ---- status bar (u_cmped_statusbar.cpp)
    void FPSTimerTimer();
    void updatestatusbar();

    // ---- cursors (u_cmped_cursors.cpp)
    // The cursor registered under the number; the arrow for 0 and for numbers without one.
    static QCursor EditorCursor(int32_t number);

    // ---- shared by every edit
    // The one way an edit marks the map changed (u_cmped.cpp).
    void MarkMapChanged();
    // Empties undo and redo; called after a map was opened (u_cmped_undo.cpp).
    void ResetUndoHistory();
    // Tile Tile of the map's pack as a Width x Height picture, turned by Angle degrees and mirrored;
    // Bitmap is left as it is while no map is loaded (u_cmped_tiles.cpp). A size of 0 means 64.
    void RenderTileToTexture(QImage& Bitmap, int32_t Tile, float Angle, bool Mirror, int32_t Width = 0,
                             int32_t Height = 0);
    // The same picture from the thumbnail cache (emptied when a map is opened or its pack reloaded);
    // a null image while no map is loaded.
    QImage TileThumbnail(int32_t tile, int32_t turn, bool mirror, int32_t width = 64, int32_t height = 64);

    // ---- calls between the editing, world and tile-panel modules. Until a module exists its entries
    // are the empty bodies in u_cmped_pending.cpp; whoever builds one moves it into its own file.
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
    // The vehicle sprite of object type typeIndex, height pixels tall with the sprite's ratio, from the
    // thumbnail cache; a null image while no map is loaded.
    QImage SpriteThumbnail(int32_t typeIndex, int32_t height);
    // Forgets every cached tile and sprite picture (a map was opened or its pack reloaded).
    void ClearThumbnails();
    // The block panel and the clipboard:
    // Puts btn_draw down and runs btn_selectClick for it.
    void ChooseDrawTool();
    // Refills the shape box from the map just opened.
    void RefreshShapeBox();
    // The size in bytes of the block clipboard, none while nothing was copied.
    std::optional<uint64_t> BlockClipboardBytes() const;
    // Records the cells of the box (bounds inclusive) as one undo step.
    void MakeUndo(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);

    // ---- text maps (u_cmped_textmap.cpp)
    // "Export" and "Import" appended to the File menu; enabled only while a map is loaded.
    void CreateTextMapCommands(QMenu* file);
    void MenuItem3Click();  // Export
    void ImportClick();
    QAction* MenuItem3 = nullptr;
    QAction* Import = nullptr;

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
    void ZonePicked(const TPickOutcome& pick) override;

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
    QVBoxLayout* EditBarLayout = nullptr;
    QTimer* FPSTimer = nullptr;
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
    void RegisterCursors();
    void OpenPendingMap();

    TEditorRenderContext renderContext_{Editor};
    std::unique_ptr<TEditorScene> scene_;
    bool viewReady_ = false;
    bool shown_ = false;
    bool glFreed_ = false;
    std::u16string pendingMap_;  // a map to open once the view has its context
    int64_t idleFrames_ = 0;
};

// The main window of the program.
extern Twnd_cmped* wnd_cmped;

// The program's folder (editorobjects.gl2d lies there).
std::u16string ProgramFolder();
