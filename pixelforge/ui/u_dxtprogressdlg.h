// The progress window of long work (load, save, compress all, export all), and the scope that runs
// such work with the main window disabled.
#pragma once

#include "u_forge_pack.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class Twnd_forge;

class Twnd_progress : public QDialog {
    Q_OBJECT
public:
    explicit Twnd_progress(QWidget* parent = nullptr);

    QProgressBar* progress_loadsave = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Disables the window and shows the progress window with a text and a count (without taking the
// focus); however the work ends, hides it and gives the window back, active again. While it runs, the
// window is busy: close requests, drops and commands do nothing, and the user's input is dropped, never
// kept for later. A single click's wait on Export ends without its menu.
class TLongWork {
public:
    TLongWork(Twnd_forge& window, const QString& text, int count);
    ~TLongWork();
    TLongWork(const TLongWork&) = delete;
    TLongWork& operator=(const TLongWork&) = delete;

    // After image index of count: the bar moves and pending events are processed.
    void Step(int index, int count);
    TPackProgress Callback();

private:
    Twnd_forge& window_;
};
