/*
 * Defines TInputDrop, which for its lifetime installs an application-wide event filter that
 * swallows user-input events and lets every other event through, so painting and timers keep
 * running. ProcessEventsDroppingInput runs one pass of event processing under such a drop. A
 * QCoreApplication instance must exist both when a drop is made and when it is destroyed.
 */
#include "InputDrop.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

class TInputDropFilter final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Accepting the override and stopping it means no shortcut is looked for, and the key
            // press that follows is itself dropped below.
            event->accept();  // no shortcut is looked for either
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
            // Returning true stops delivery to every object.
            return true;
        default:
            // Painting, timers and all other events pass on.
            return false;
        }
    }
};

}  // namespace

TInputDrop::TInputDrop() : filter_(std::make_unique<TInputDropFilter>())
{
    QCoreApplication::instance()->installEventFilter(filter_.get());
}

TInputDrop::~TInputDrop()
{
    QCoreApplication::instance()->removeEventFilter(filter_.get());
}

void ProcessEventsDroppingInput()
{
    // Lives until the function returns, so the filter is removed only after processing ends.
    const TInputDrop drop;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
