#include "u_cmped_view.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

#include <exception>

#include "GL_Lib.h"
#include "GL_Qt.h"
#include "u_cmped.h"

TEditorGLView::TEditorGLView(Twnd_cmped& window, QWidget* parent) : QOpenGLWidget(parent), window_(window)
{
    setFormat(PxbSurfaceFormat());
    // The depth of the last frame is read back by the mouse handlers after it was shown.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

int TEditorGLView::DeviceWidth() const
{
    return qRound(width() * devicePixelRatioF());
}

int TEditorGLView::DeviceHeight() const
{
    return qRound(height() * devicePixelRatioF());
}

void TEditorGLView::initializeGL()
{
    if (!window_.InitView()) {
        // The user has been told why; the program cannot do its work without the view.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
    }
}

void TEditorGLView::resizeGL(int, int)
{
    window_.Panel1Resize();
}

void TEditorGLView::paintGL()
{
    try {
        window_.PaintFrame();
    } catch (...) {
        // Not inside the paint: hand the failure to the event loop, which applies the error model to it.
        std::exception_ptr failure = std::current_exception();
        QTimer::singleShot(0, qApp, [failure] { std::rethrow_exception(failure); });
    }
}
