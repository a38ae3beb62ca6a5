/*
 * Implements the developer log and the error box, both switched by a process-wide flavour.
 * DebugLog passes each message, under a recursive lock, to the installed sink and drops a message
 * equal to the one before. ErrorBox builds its text with ErrorBoxText, adds a call trace for
 * developers, and may end the process through EndProcess. EndProcess calls a replaceable exit
 * function, or the platform's exit when none is set. DebugLogCapture swaps in a collecting sink
 * for its lifetime and then puts the previous one back.
 */
#include "sys_code_report.h"

#include "Platform.h"
#include "crash_report.h"
#include "sys_dialogs.h"
#include "sys_format.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// Read without a lock by DebugLog and ErrorBox, so a change of flavour takes effect on the next
// call.
std::atomic<ReportFlavour> g_flavour{ReportFlavour::Blockwright};

// The log may be called from any thread, so its state is guarded; the sink runs under the lock, which
// keeps lines whole and in order.
std::recursive_mutex g_logMutex;
// Touched only under g_logMutex; only the last main-thread message is kept, so "a", "a", "b", "a"
// writes a, b, a.
std::u16string g_lastMessage;
DebugLogSink g_sink = DebugLogToStderr;

std::mutex g_exitMutex;
ErrorBoxExitFunction g_exit;

void EndProcess(int code)
{
    // The function is copied under the lock and called outside it, so an exit function that calls
    // SetErrorBoxExit cannot lock this non-recursive mutex twice.
    ErrorBoxExitFunction f;
    {
        std::lock_guard lock(g_exitMutex);
        f = g_exit;
    }
    if (f)
        f(code);
    else
        Platform().ExitProgram();
}

}  // namespace

void SetReportFlavour(ReportFlavour flavour)
{
    g_flavour = flavour;
}

ReportFlavour CurrentReportFlavour()
{
    return g_flavour;
}

void DebugLogToStderr(const std::u16string& line)
{
    std::string out = UTF16ToUTF8(DialogLineBreaks(line));
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
}

DebugLogSink SetDebugLogSink(DebugLogSink sink)
{
    std::lock_guard lock(g_logMutex);
    // After the swap, sink holds the replaced sink, which is returned.
    std::swap(g_sink, sink);
    return sink;
}

void ResetDebugLogHistory()
{
    std::lock_guard lock(g_logMutex);
    g_lastMessage.clear();
}

void DebugLog(const std::u16string& message)
{
    std::lock_guard lock(g_logMutex);
    if (g_flavour == ReportFlavour::Wheelsmith) {
        g_lastMessage = message;  // nothing leaves the program
        return;
    }
    // Calls from other threads write a marker line and then the message, skip the repeat check and
    // leave the history alone.
    if (!Platform().IsMainThread()) {
        if (g_sink) {
            g_sink(u"WRONG THREAD DEBUG CALL.");
            g_sink(message);
        }
        return;
    }
    if (message == g_lastMessage) return;
    g_lastMessage = message;
    if (g_sink) g_sink(message);
}

// The sink captures this, which is why copying is deleted; the destructor puts the previous sink
// back.
DebugLogCapture::DebugLogCapture()
    : previous_(SetDebugLogSink([this](const std::u16string& line) { lines.push_back(line); }))
{
    // Without the reset, a message equal to one logged just before the capture would be dropped.
    ResetDebugLogHistory();
}

DebugLogCapture::~DebugLogCapture()
{
    SetDebugLogSink(std::move(previous_));
}

ErrorBoxExitFunction SetErrorBoxExit(ErrorBoxExitFunction exit)
{
    std::lock_guard lock(g_exitMutex);
    std::swap(g_exit, exit);
    return exit;
}

std::u16string ErrorBoxText(const std::u16string& message, const std::u16string* developerTrace)
{
    std::u16string text = u"Message:\r\r" + message + u"\r\rDo you want to continue program execution?";
    if (developerTrace) text += u"\r##########\r" + *developerTrace;
    return text;
}

void ErrorBox(const std::u16string& message)
{
    Tplatform& platform = Platform();
    const bool developer = platform.IsDeveloper();
    std::u16string trace;
    if (developer) trace = GetStackTraceText();
    const std::u16string text = ErrorBoxText(message, developer ? &trace : nullptr);
    static const std::u16string caption = u"PXB ERROR";

    if (g_flavour == ReportFlavour::Wheelsmith) {
        DialogButton b = CurrentDialogs().Message(DialogKind::Error, caption, text,
                                                  {DialogButton::Yes, DialogButton::No}, DialogButton::Yes);
        // Any answer other than No, including the default Yes, returns without ending the process.
        if (b != DialogButton::No) return;
        if (developer) DebugBreakIfTraced();
        EndProcess(1);
        return;
    }
    switch (platform.MessageBoxARI(text, caption)) {
    // If an installed exit function returns, ErrorBox returns too.
    case 3: EndProcess(1); return;
    case 4:
        if (developer) DebugBreakIfTraced();
        return;
    default: return;
    }
}
