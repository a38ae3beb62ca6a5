// The window-modal progress window of long work.
#include "u_cmped_progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <QProgressDialog>

#include "InputDrop.h"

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

std::function<void(TProgressPass)>& PassHook()
{
    static std::function<void(TProgressPass)> hook;
    return hook;
}

void BeforePass(TProgressPass pass)
{
    if (PassHook()) PassHook()(pass);
}

}  // namespace

void SetProgressPassHook(std::function<void(TProgressPass)> hook)
{
    PassHook() = std::move(hook);
}

TEditorProgress::TEditorProgress(QWidget* owner, const QString& caption)
    : dialog_(std::make_unique<QProgressDialog>(caption, QString(), 0, 1000, owner)),
      ownerWasActive_(owner != nullptr && owner->window()->isActiveWindow())
{
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(300);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
}

TEditorProgress::~TEditorProgress()
{
    BeforePass(TProgressPass::End);
    ProcessEventsDroppingInput();  // what arrived since the last step
    // A shown progress window takes the keyboard, though its activation may still be on its way. Without a
    // window manager nothing hands the keyboard back to the window the work belongs to, and the user's
    // next shortcut would go nowhere.
    const bool hadTheKeyboard = dialog_->isVisible() && (dialog_->isActiveWindow() || ownerWasActive_);
    dialog_->close();
    if (hadTheKeyboard && dialog_->parentWidget()) dialog_->parentWidget()->window()->activateWindow();
}

void TEditorProgress::Step(int64_t done, int64_t total)
{
    const int64_t now = NowMs();
    if (lastPaintMs_ >= 0 && now - lastPaintMs_ < 30) return;
    lastPaintMs_ = now;
    const int value = total > 0 ? int(std::min<int64_t>(1000, std::max<int64_t>(0, done) * 1000 / total)) : 0;
    // The modality keeps input from the owner only once the window shows (and a shown progress dialog
    // processes events in setValue itself): the user's input is dropped here in every case.
    const TInputDrop drop;
    BeforePass(TProgressPass::Window);
    dialog_->setValue(value);
    BeforePass(TProgressPass::Step);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::function<void(int64_t, int64_t)> TEditorProgress::Callback()
{
    return [this](int64_t done, int64_t total) { Step(done, total); };
}
