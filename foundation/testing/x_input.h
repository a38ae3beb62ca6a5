// Input as a user's arrives: key presses and pointer clicks made by the X server's XTEST extension on a
// connection of the test's own, so the program receives them as real X events, queued and filtered
// exactly as a user's (QTest delivers at once and so never sees an event queue).
//
//     TXInput x;
//     ASSERT_TRUE(x.Ok()) << x.Error();
//     x.KeyClick(Qt::Key_Delete);
//     x.Click(button->mapToGlobal(button->rect().center()));
//     x.Sync(window);  // everything sent has reached the program's queue
#pragma once

#include <QEventLoop>
#include <QPoint>
#include <Qt>

#include <string>

class QByteArray;
class QWidget;

class TXInput {
public:
    // Opens a connection to the display the program uses ($DISPLAY).
    TXInput();
    ~TXInput();
    TXInput(const TXInput&) = delete;
    TXInput& operator=(const TXInput&) = delete;

    // The display was opened and has the XTEST extension; otherwise Error says why.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // A press and release of a key (letters, digits, Delete, Insert, Return, Escape, Tab, the arrows,
    // PageUp, PageDown, Home, End; + and - of the keypad with Qt::KeypadModifier), with Control and Shift
    // held around it when asked.
    void KeyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The pointer moved to a global position.
    void MoveTo(QPoint global);
    // The pointer moved there and the button (left, right or middle) clicked `count` times in a row.
    void Click(QPoint global, int count = 1, Qt::MouseButton button = Qt::LeftButton);
    void Press(Qt::MouseButton button = Qt::LeftButton);
    void Release(Qt::MouseButton button = Qt::LeftButton);

    // Waits until the X server has made the events of everything sent so far and handed them to the
    // program's connection, without the program's event loop running: they wait there, unread by it, as a
    // user's input made just before a command does. Its next pass of the event loop takes them.
    void Flush();
    // Waits until the program has taken from the X server every event sent so far: a property change
    // on the window's X window follows them and is awaited (processing no user input meanwhile, so the
    // input waits in the program's queue). False after 10 s. Qt takes input held back this way only
    // when a later X event arrives.
    bool Sync(QWidget& window);
    // Sync, and the program's next pass of the event loop then takes what is held back: the input sent so
    // far reaches the program's objects in that pass, whenever it comes.
    bool Queue(QWidget& window);
    // Waits the same way processing every event, so that the input sent so far, and any held back
    // before, has been handled by the program.
    bool Deliver(QWidget& window);

    // Which press an event that the program takes from the window system is (a native event of type
    // "xcb_generic_event_t", sent by the core protocol or by XInput 2, which may send one press for each
    // device it passes through).
    enum class Input { Other, Key, Button };
    Input InputOf(const QByteArray& type, const void* message) const;

private:
    bool AwaitMark(QWidget& window, QEventLoop::ProcessEventsFlags flags);

    void* display_ = nullptr;
    unsigned long markAtom_ = 0;
    int xinputOpcode_ = -1;
    long mark_ = 0;
    std::string error_;
};
