// The main window's view: its OpenGL set-up and the frames.
#include <QTimer>

#include "GL_Lib.h"
#include "GL_Qt.h"
#include "u_cmped.h"
#include "u_cmped_view.h"

bool Twnd_cmped::InitView()
{
    LoadOpenGL(QtGLResolve);
    InitGL();
    if (!CheckGLCapabilities(true)) return false;
    viewReady_ = true;
    glFreed_ = false;
    Panel1Resize();
    // A missing pack is reported by the loader; the editor starts without its icons.
    LoadGL2D(EditorTextures, ProgramFolder() + u"/editorobjects.gl2d");
    // Opened from the event loop, not from inside the view's initialisation.
    if (!pendingMap_.empty()) QTimer::singleShot(0, this, [this] { OpenPendingMap(); });
    return true;
}

void Twnd_cmped::Panel1Resize()
{
    if (!viewReady_) return;
    scene_->Resize(Panel1->DeviceWidth(), Panel1->DeviceHeight(), Panel1->devicePixelRatioF());
}

void Twnd_cmped::RenderEditorFrame()
{
    if (!viewReady_ || Editor.RenderingFrame) return;
    Panel1->makeCurrent();
    scene_->RenderEditorFrame();
    PlaceSideFacePanels();
}

void Twnd_cmped::PaintFrame()
{
    if (!viewReady_ || Editor.RenderingFrame) return;
    scene_->RenderEditorFrame();
    // The block panel's sides follow the yaw each frame is drawn with, however it came (a drag, an open).
    PlaceSideFacePanels();
    ++Editor.FrameCount;
    ++idleFrames_;
}

void Twnd_cmped::OverlayPicked(const TPickOutcome& pick)
{
    // As a click in their lists would: an edit typed next goes to what the panel shows.
    if (pick.ObjectPicked) selectedMapObjectChanged();
    if (pick.RoadNodePicked) selectedroadnodechange();
    if (pick.ZonePicked) ZonePicked(pick);
}

Vector Twnd_cmped::ScreenToWorld(int32_t x, int32_t y)
{
    if (!viewReady_) return AcceptScreenToWorld(Editor, 0, 0, 0);
    Panel1->makeCurrent();
    return scene_->ScreenToWorld(x, y);
}

void Twnd_cmped::AppIdle()
{
    if (Panel1 != nullptr && Panel1->isVisible()) Panel1->update();
}
