/*
 * Fakes X key and pointer input through XTEST on a connection of its own, then checks that the
 * input has reached the program. AwaitMark writes a new value into a property on the window's X
 * window, syncs, and runs the program's event loop until a native filter sees the PropertyNotify
 * for that atom. The constructor must succeed first: it opens the display, checks for XTEST,
 * interns the mark atom and records XInput's opcode, which InputOf uses to sort XI2 generic
 * events. Each input call flushes its requests at once.
 */
#include "x_input.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <xcb/xcb.h>

#include <vector>

namespace {

Display* Dpy(void* d)
{
    return static_cast<Display*>(d);
}

// Keypad + and - are checked first, so they get keypad keysyms only when asked. Letters map by
// offset to the lowercase keysyms (Key_C gives XK_a + 2, that is XK_c), and digits map the same
// way. Any key not listed gives NoSymbol.
KeySym KeySymOf(Qt::Key key, bool keypad)
{
    if (keypad && key == Qt::Key_Plus) return XK_KP_Add;
    if (keypad && key == Qt::Key_Minus) return XK_KP_Subtract;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    default: return NoSymbol;
    }
}

// X numbers the buttons 1 left, 2 middle, 3 right.
unsigned ButtonNumber(Qt::MouseButton button)
{
    // Any button other than right or middle is sent as button 1.
    return button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
}

// Sees the property change that marks the end of what was sent.
struct MarkFilter : QAbstractNativeEventFilter {
    uint32_t atom = 0;
    bool seen = false;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // Only xcb events are inspected. Returning false every time lets Qt go on handling the
        // event as usual.
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Masking with 0x7F clears the bit X sets on events sent by SendEvent, so the type
        // compares equal either way.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
            static_cast<const xcb_property_notify_event_t*>(message)->atom == atom)
            seen = true;
        return false;
    }
};

}  // namespace

TXInput::TXInput()
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        error_ = "cannot open the X display";
        return;
    }
    display_ = d;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
        error_ = "the X server has no XTEST extension";
        return;
    }
    // Interned with only_if_exists False, so the atom is created when the server lacks it; every
    // mark uses this one name.
    markAtom_ = XInternAtom(d, "PXB_TEST_INPUT_MARK", False);
    int opcode = 0, firstEvent = 0, firstError = 0;
    // Without XInput the opcode stays -1, so InputOf treats every generic event as Other.
    if (XQueryExtension(d, "XInputExtension", &opcode, &firstEvent, &firstError)) xinputOpcode_ = opcode;
}

TXInput::~TXInput()
{
    if (display_ != nullptr) XCloseDisplay(Dpy(display_));
}

void TXInput::KeyClick(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    Display* d = Dpy(display_);
    std::vector<KeyCode> held;
    if (modifiers & Qt::ControlModifier) held.push_back(XKeysymToKeycode(d, XK_Control_L));
    if (modifiers & Qt::ShiftModifier) held.push_back(XKeysymToKeycode(d, XK_Shift_L));
    // Modifiers go down Control first, then Shift, and are released in reverse order below,
    // nesting the key inside them.
    for (KeyCode k : held) XTestFakeKeyEvent(d, k, True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, KeySymOf(key, modifiers & Qt::KeypadModifier));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    for (auto k = held.rbegin(); k != held.rend(); ++k) XTestFakeKeyEvent(d, *k, False, CurrentTime);
    // XFlush sends the queued requests without waiting for the server to process them.
    XFlush(d);
}

void TXInput::MoveTo(QPoint global)
{
    XTestFakeMotionEvent(Dpy(display_), -1, global.x(), global.y(), CurrentTime);
    XFlush(Dpy(display_));
}

void TXInput::Press(Qt::MouseButton button)
{
    XTestFakeButtonEvent(Dpy(display_), ButtonNumber(button), True, CurrentTime);
    XFlush(Dpy(display_));
}

void TXInput::Release(Qt::MouseButton button)
{
    XTestFakeButtonEvent(Dpy(display_), ButtonNumber(button), False, CurrentTime);
    XFlush(Dpy(display_));
}

void TXInput::Click(QPoint global, int count, Qt::MouseButton button)
{
    MoveTo(global);
    // The presses and releases go out back to back with no delay, all at one position.
    for (int i = 0; i < count; ++i) {
        Press(button);
        Release(button);
    }
}

void TXInput::Flush()
{
    // XSync returns once the server has processed every request from this connection, including
    // the faked input.
    XSync(Dpy(display_), False);
    // The window system's reader thread of the program takes them from its connection as they come.
    QThread::msleep(100);
}

TXInput::Input TXInput::InputOf(const QByteArray& type, const void* message) const
{
    if (type != "xcb_generic_event_t") return Input::Other;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
    case XCB_KEY_PRESS: return Input::Key;
    case XCB_BUTTON_PRESS: return Input::Button;
    case XCB_GE_GENERIC: {
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        // XI2 events arrive as GE generic events tagged with the extension's opcode; those of any
        // other extension are Other.
        if (generic->extension != xinputOpcode_) return Input::Other;
        return generic->event_type == XI_KeyPress      ? Input::Key
               : generic->event_type == XI_ButtonPress ? Input::Button
                                                       : Input::Other;
    }
    default: return Input::Other;
    }
}

bool TXInput::Sync(QWidget& window)
{
    // ExcludeUserInputEvents leaves key and mouse events queued while the loop runs only until the
    // mark arrives.
    return AwaitMark(window, QEventLoop::ExcludeUserInputEvents);
}

bool TXInput::Queue(QWidget& window)
{
    if (!Sync(window)) return false;
    // Held-back input is taken only when the window system's source of the event loop wakes.
    QAbstractEventDispatcher::instance()->wakeUp();
    return true;
}

bool TXInput::Deliver(QWidget& window)
{
    if (!AwaitMark(window, QEventLoop::AllEvents)) return false;
    // The window system hands on what its connection read in the next pass of the event loop.
    QCoreApplication::processEvents();
    return true;
}

bool TXInput::AwaitMark(QWidget& window, QEventLoop::ProcessEventsFlags flags)
{
    Display* d = Dpy(display_);
    MarkFilter filter;
    filter.atom = static_cast<uint32_t>(markAtom_);
    // The filter lives on the stack and is removed before returning, whether the mark was seen or
    // not.
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    // Each call writes the next counter value, starting at 1.
    ++mark_;
    XChangeProperty(d, static_cast<Window>(window.window()->winId()), markAtom_, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&mark_), 1);
    // The sync makes sure the property change has reached the server before the wait starts.
    XSync(d, False);
    const QDeadlineTimer deadline(10000);
    while (!filter.seen && !deadline.hasExpired()) QCoreApplication::processEvents(flags, 20);
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
    // False means the deadline passed without the mark arriving.
    return filter.seen;
}
