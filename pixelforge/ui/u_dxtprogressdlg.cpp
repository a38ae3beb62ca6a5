/*
 * Provides the progress window for long work, which the user cannot close or dismiss with Escape,
 * and TLongWork, which wraps that work on the main window. Its constructor marks the window busy,
 * disables it, ends any pending Export wait and resets and shows the progress window. Step moves
 * the bar; the destructor undoes all of it in reverse. Callback wraps Step for pack operations,
 * and since it captures this it must not outlive the TLongWork. Every use of the global
 * wnd_progress is skipped when it is null.
 */
#include "u_dxtprogressdlg.h"

#include "InputDrop.h"
#include "u_forge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

Twnd_progress::Twnd_progress(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("working..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(275, 61);
    setAttribute(Qt::WA_ShowWithoutActivating);
    progress_loadsave = new QProgressBar(this);
    progress_loadsave->setGeometry(2, 2, 270, 16);
    progress_loadsave->setTextVisible(false);
    Label1 = new QLabel(this);
    Label1->setGeometry(40, 22, 233, 32);
    Label1->setWordWrap(true);
    Image1 = new QLabel(this);
    Image1->setGeometry(4, 24, 32, 32);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pixelforge/pictures/progress.png")));
}

void Twnd_progress::closeEvent(QCloseEvent* event)
{
    event->ignore();  // the work it shows decides when it goes
}

void Twnd_progress::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) return;  // no rejecting either
    QDialog::keyPressEvent(event);
}

TLongWork::TLongWork(Twnd_forge& window, const QString& text, int count) : window_(window)
{
    window_.busy_ = true;
    window_.setEnabled(false);
    // A single click's wait on Export ends here, without its menu.
    window_.ExportTimer->stop();
    window_.ExportClick.WaitEnded();
    if (wnd_progress != nullptr) {
        wnd_progress->Label1->setText(text);
        // A count of 0 would give the range 0..0, which QProgressBar shows as a busy indicator.
        // The maximum of 1 keeps a plain empty bar.
        wnd_progress->progress_loadsave->setRange(0, std::max(count, 1));
        wnd_progress->progress_loadsave->setValue(0);
        wnd_progress->show();
    }
    // Lets the disabled window and the progress window paint before the work starts.
    ProcessEventsDroppingInput();
}

TLongWork::~TLongWork()
{
    ProcessEventsDroppingInput();  // what arrived since the last step
    if (wnd_progress != nullptr) wnd_progress->hide();
    window_.setEnabled(true);
    window_.busy_ = false;
    // The main window was disabled throughout, so it is made active again explicitly.
    window_.activateWindow();
}

void TLongWork::Step(int index, int count)
{
    if (wnd_progress != nullptr) {
        wnd_progress->progress_loadsave->setMaximum(std::max(count, 1));
        // After image index of count the bar shows index + 1. For example, index 4 of 10 shows 5
        // of 10, and the last image fills the bar.
        wnd_progress->progress_loadsave->setValue(index + 1);
    }
    ProcessEventsDroppingInput();
}

TPackProgress TLongWork::Callback()
{
    // The lambda holds this, so it may only be called while this TLongWork exists.
    return [this](int index, int count) { Step(index, count); };
}
