// The preview: a QOpenGLWidget with the programs' surface format. Any mouse button drags the view, the
// wheel zooms it.
#pragma once

#include <QOpenGLWidget>

class Twnd_wheelsmith;

class TShowroomPanel : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TShowroomPanel(Twnd_wheelsmith& window, QWidget* parent = nullptr);
    int DeviceWidth() const;
    int DeviceHeight() const;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Twnd_wheelsmith& window_;
};
