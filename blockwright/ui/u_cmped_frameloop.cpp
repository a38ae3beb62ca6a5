#include "u_cmped_frameloop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include "u_cmped.h"

namespace {

// Events that drawing a frame causes by itself (the view's repaint, a status text that changed size);
// they must not ask for another frame, or the loop would never rest.
bool CausedByFrames(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Resize:
    case QEvent::Move:
        return true;
    default:
        return false;
    }
}

}  // namespace

TEditorFrameLoop::TEditorFrameLoop(Twnd_cmped& window) : QObject(&window), window_(window)
{
    qApp->installEventFilter(this);
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QThread::currentThread()))
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TEditorFrameLoop::OnAboutToBlock);
}

TEditorFrameLoop::~TEditorFrameLoop()
{
    if (qApp) qApp->removeEventFilter(this);
}

void TEditorFrameLoop::OnAboutToBlock()
{
    if (!due_) return;
    due_ = false;
    window_.AppIdle();
}

bool TEditorFrameLoop::eventFilter(QObject* watched, QEvent* event)
{
    if (!due_ && !window_.Editor.RenderingFrame && !CausedByFrames(event)) due_ = true;
    return QObject::eventFilter(watched, event);
}
