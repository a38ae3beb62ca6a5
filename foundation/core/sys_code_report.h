// Reporting routines of every program: the developer log and the error box.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Writes a developer message (once when repeated) to the log sink: standard error by default.
void DebugLog(const std::u16string& message);

// The modal "PXB ERROR" box; its buttons and what they do depend on the program's flavour.
void ErrorBox(const std::u16string& message);

// Blockwright: the log writes to its sink and notes calls from another thread; the error box asks
// Abort/Retry/Ignore. Wheelsmith: the log keeps only the last message and writes nothing; the error
// box asks Yes/No.
enum class ReportFlavour { Blockwright, Wheelsmith };
void SetReportFlavour(ReportFlavour flavour);
ReportFlavour CurrentReportFlavour();

// Receives each log line (without a line end). An empty sink writes nothing.
using DebugLogSink = std::function<void(const std::u16string& line)>;
// Installs sink and returns the one it replaces. The sink must not block on the main thread.
DebugLogSink SetDebugLogSink(DebugLogSink sink);
// The default sink: the line in UTF-8 on standard error, its CR line breaks as "\n", and a "\n".
void DebugLogToStderr(const std::u16string& line);
// Forgets the last message, so the next one is written even when it repeats it (for tests).
void ResetDebugLogHistory();

// Collects the log's lines for as long as it lives, starting with a fresh history; then the previous
// sink is back.
class DebugLogCapture {
public:
    DebugLogCapture();
    ~DebugLogCapture();
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

    std::vector<std::u16string> lines;

private:
    DebugLogSink previous_;
};

// How ErrorBox ends the process (Abort, or No in Wheelsmith): exit code 1 by default through
// Tplatform::ExitProgram. Returns the function it replaces; a test installs one that records the code
// and returns, and ErrorBox then returns too.
using ErrorBoxExitFunction = std::function<void(int code)>;
ErrorBoxExitFunction SetErrorBoxExit(ErrorBoxExitFunction exit);

// The box's text: "Message:", two CR, the message, two CR and the question; for the developer a CR,
// "##########", a CR and the call trace follow.
std::u16string ErrorBoxText(const std::u16string& message, const std::u16string* developerTrace = nullptr);
