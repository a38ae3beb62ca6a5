// The window-modal progress window of long work.
#include "u_cmped_progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <QProgressDialog>

namespace {

int64_t NowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

}  // namespace

TEditorProgress::TEditorProgress(QWidget* owner, const QString& caption)
    : dialog_(std::make_unique<QProgressDialog>(caption, QString(), 0, 1000, owner))
{
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(300);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
}

TEditorProgress::~TEditorProgress()
{
    const bool hadTheKeyboard = dialog_->isActiveWindow();
    dialog_->close();
    // Without a window manager nothing hands the keyboard back to the window the work belongs to, and the
    // user's next shortcut would go nowhere.
    if (hadTheKeyboard && dialog_->parentWidget()) dialog_->parentWidget()->window()->activateWindow();
}

void TEditorProgress::Step(int64_t done, int64_t total)
{
    const int64_t now = NowMs();
    if (lastPaintMs_ >= 0 && now - lastPaintMs_ < 30) return;
    lastPaintMs_ = now;
    const int value = total > 0 ? int(std::min<int64_t>(1000, std::max<int64_t>(0, done) * 1000 / total)) : 0;
    dialog_->setValue(value);
    // Input to the owner is blocked by the modality; this only repaints.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::function<void(int64_t, int64_t)> TEditorProgress::Callback()
{
    return [this](int64_t done, int64_t total) { Step(done, total); };
}
