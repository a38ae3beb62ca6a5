// The OpenGL view of the main window (Panel1): a QOpenGLWidget with the programs' surface format whose
// framebuffer keeps its contents between paints, so that the depth of the last frame stays readable
// for the mouse handlers.
#pragma once

#include <QOpenGLWidget>

class Twnd_cmped;

class TEditorGLView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TEditorGLView(Twnd_cmped& window, QWidget* parent = nullptr);

    // The framebuffer's size in device pixels.
    int DeviceWidth() const;
    int DeviceHeight() const;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    // The mouse goes to the window's Panel1Mouse* handlers (u_cmped_navigation.cpp).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Twnd_cmped& window_;
};
