/*
 * Connects the preview's OpenGL widget to the main window. GL setup and each paint call the
 * window's InitView and RenderFrame; mouse presses, moves and releases go to the window's Preview,
 * and wheel turns go to PreviewWheel. The widget keeps no state of its own beyond the window
 * reference, so the window must outlive it.
 */
#include "u_wsm_showroom.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <exception>

#include "GL_Qt.h"
#include "u_wsm.h"

TShowroomPanel::TShowroomPanel(Twnd_wheelsmith& window, QWidget* parent) : QOpenGLWidget(parent), window_(window)
{
    setFormat(PxbSurfaceFormat());
    setObjectName(QStringLiteral("ShowroomPanel"));
}

int TShowroomPanel::DeviceWidth() const
{
    // Size in device pixels: the logical width times the screen's pixel ratio, rounded. For
    // example, 400 at a ratio of 1.5 gives 600.
    return qRound(width() * devicePixelRatioF());
}

int TShowroomPanel::DeviceHeight() const
{
    return qRound(height() * devicePixelRatioF());
}

void TShowroomPanel::initializeGL()
{
    window_.InitView();
}

void TShowroomPanel::resizeGL(int, int) {}

void TShowroomPanel::paintGL()
{
    try {
        window_.RenderFrame();
    } catch (...) {
        // Not inside the paint: the event loop applies the error model to it.
        std::exception_ptr failure = std::current_exception();
        // The captured exception travels by value in the lambda and is rethrown on the next
        // event-loop pass, after paintGL has returned.
        QTimer::singleShot(0, qApp, [failure] { std::rethrow_exception(failure); });
    }
}

void TShowroomPanel::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    window_.Preview.MouseDown(p.x(), p.y());
}

void TShowroomPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    window_.Preview.MouseMove(p.x(), p.y(), width(), height());
    // Repaints only while the preview reports a drag, so moving the mouse over the view without
    // dragging costs no frame.
    if (window_.Preview.PreviewDragging) update();
}

void TShowroomPanel::mouseReleaseEvent(QMouseEvent*)
{
    window_.Preview.MouseUp();
}

void TShowroomPanel::wheelEvent(QWheelEvent* event)
{
    window_.PreviewWheel(event->angleDelta().y());
    event->accept();
}
