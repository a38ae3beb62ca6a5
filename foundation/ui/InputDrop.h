// Long work that holds the event loop keeps the screen painting and the timers running, but the user's
// input that arrives meanwhile is dropped: held back (as processing without user input does), it would
// be delivered once the work ends and run commands the user never saw happen.
#pragma once

#include <memory>

class QObject;

// While one lives, keys, shortcuts, clicks, pointer moves, wheel turns, touches and context menu
// requests reach no object of the program. Only for the duration of event processing inside the work: a
// dialog opened in its lifetime could not be answered.
class TInputDrop {
public:
    TInputDrop();
    ~TInputDrop();
    TInputDrop(const TInputDrop&) = delete;
    TInputDrop& operator=(const TInputDrop&) = delete;

private:
    std::unique_ptr<QObject> filter_;
};

// Processes every pending event, the user's input among them dropped.
void ProcessEventsDroppingInput();
