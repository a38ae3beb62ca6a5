/*
 * Turns an uncaught C++ exception, or a memory or arithmetic trap, into a report and ends the
 * process. InstallCrashHandlers must run first: it hooks OnTerminate into std::terminate and
 * OnFault into SIGSEGV and SIGFPE. OnTerminate captures the stack, classifies the exception by
 * rethrowing it, and records a runtime-check number in the shared atomics. It then passes
 * everything to BuildCrashReport, whose text goes to DebugLog and ErrorBox before _exit(217).
 * OnFault writes a fixed line to standard error and exits with the table's number for that trap.
 */
#include "crash_report.h"

#include "sys_code_report.h"
#include "sys_errors.h"
#include "sys_format.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

struct RuntimeErrorEntry {
    int number;
    const char* text;
};

// Searched linearly by RuntimeErrorText. The numbers are sparse, so an unlisted number yields an
// empty string.
constexpr RuntimeErrorEntry kRuntimeErrors[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {107, "Invalid enumeration"},
    {150, "Disk is write-protected"},
    {151, "Bad drive request struct length"},
    {152, "Drive not ready"},
    {154, "CRC error in data"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector Not Found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Arithmetic overflow error"},
    {216, "General Protection fault"},
    {217, "Unhandled exception occurred"},
    {218, "Invalid value specified"},
    {219, "Invalid typecast"},
    {222, "Variant dispatch error"},
    {223, "Variant array create"},
    {224, "Variant is not an array"},
    {225, "Var Array Bounds check error"},
    {227, "Assertion failed error"},
    {229, "Safecall error check"},
    {231, "Exception stack corrupted"},
    {232, "Threads not supported"},
};
// Pins the entry count, so an added or lost line fails at compile time.
static_assert(std::size(kRuntimeErrors) == 55);

// Last runtime error number and address, written by RecordRuntimeError (including from
// OnTerminate) and read by the Recorded accessors; atomics give each load a whole stored value.
std::atomic<int> g_recordedNumber{0};
std::atomic<uintptr_t> g_recordedAddress{0};

std::u16string Hex(uintptr_t v)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    // Fixed width, two digits per byte, filled from the right: on a 64-bit target 0x1F gives
    // 000000000000001F.
    std::u16string s(sizeof(uintptr_t) * 2, u'0');
    for (size_t k = s.size(); k-- > 0; v >>= 4) s[k] = digits[v & 15];
    return s;
}

// The demangled name of the exception being handled ("RangeError", "std::runtime_error").
std::string CurrentExceptionTypeName()
{
    // Null when no exception is being handled, which is reported as "unknown".
    const std::type_info* t = abi::__cxa_current_exception_type();
    if (!t) return "unknown";
    int status = 0;
    // __cxa_demangle allocates with malloc, so the unique_ptr frees the buffer. When status is
    // non-zero, the mangled name is used instead.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(t->name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(t->name());
}

bool SymbolContains(void* pc, const char* part)
{
    Dl_info info{};
    // Frames that dladdr cannot resolve to a named symbol never match.
    return dladdr(pc, &info) && info.dli_sname && std::strstr(info.dli_sname, part);
}

// Set on first entry to OnTerminate. A second terminate, such as one raised while building the
// report, then exits at once instead of re-entering.
std::atomic<bool> g_reporting{false};

[[noreturn]] void OnTerminate()
{
    if (g_reporting.exchange(true)) _exit(217);  // a failure while reporting: nothing more can be shown

    // Nothing has unwound when no handler was found, so the throw site is still on the stack: the
    // frame above the innermost __cxa_throw (or __cxa_rethrow) is the routine that threw.
    void* raw[64];
    const int n = backtrace(raw, 64);
    int throwAt = -1;
    for (int k = 0; k < n; ++k)
        if (SymbolContains(raw[k], "__cxa_throw") || SymbolContains(raw[k], "__cxa_rethrow")) throwAt = k;
    // Without a throw frame, only raw[0] (this handler) is dropped and no address is reported.
    // Otherwise the frame after the match becomes the address and the rest form the trace.
    int first = throwAt >= 0 ? throwAt + 1 : 1;
    uintptr_t address = 0;
    if (throwAt >= 0 && first < n) address = reinterpret_cast<uintptr_t>(raw[first++]);
    std::vector<uintptr_t> frames;
    for (int k = first; k < n; ++k) frames.push_back(reinterpret_cast<uintptr_t>(raw[k]));

    CrashKind kind = CrashKind::Exception;
    int number = 0;
    std::optional<CrashExceptionInfo> info;
    // Rethrowing into typed handlers is how the exception's kind is told apart. RuntimeCheckError
    // is tried before std::exception, so its number reaches the report.
    if (std::exception_ptr ep = std::current_exception()) {
        try {
            std::rethrow_exception(ep);
        } catch (const RuntimeCheckError& e) {
            kind = CrashKind::RuntimeError;
            number = e.Number();
            RecordRuntimeError(number, address);
            info = CrashExceptionInfo{CurrentExceptionTypeName(), e.what(), true};
        } catch (const std::exception& e) {
            info = CrashExceptionInfo{CurrentExceptionTypeName(), e.what(), true};
        } catch (...) {
            // An exception not derived from std::exception has no message; isStdException false
            // selects the "is not of class Exception" line.
            info = CrashExceptionInfo{CurrentExceptionTypeName(), "", false};
        }
    }

    const std::u16string report = BuildCrashReport(kind, number, address, info, frames);
    DebugLog(report);
    ErrorBox(report);
    _exit(217);
}

// Only async-signal-safe calls here: write and _exit.
void OnFault(int sig)
{
    // Fixed arrays need no allocation or formatting inside the handler; sizeof minus 1 drops the
    // terminating zero.
    static const char segv[] = "Runtime error 216 ( General Protection fault ): invalid memory access (SIGSEGV).\n";
    static const char fpe[] = "Runtime error 200 ( Division by zero ): arithmetic trap (SIGFPE).\n";
    const char* text = sig == SIGFPE ? fpe : segv;
    const size_t len = sig == SIGFPE ? sizeof fpe - 1 : sizeof segv - 1;
    ssize_t ignored = write(STDERR_FILENO, text, len);
    (void)ignored;
    _exit(sig == SIGFPE ? 200 : 216);
}

}  // namespace

std::string RuntimeErrorText(int number)
{
    for (const RuntimeErrorEntry& e : kRuntimeErrors)
        if (e.number == number) return e.text;
    return {};
}

void RecordRuntimeError(int number, uintptr_t address)
{
    g_recordedNumber = number;
    g_recordedAddress = address;
}

int RecordedErrorNumber()
{
    return g_recordedNumber;
}

uintptr_t RecordedErrorAddress()
{
    return g_recordedAddress;
}

std::u16string CrashAddressText(uintptr_t address)
{
    return u"  $" + Hex(address);
}

// Lines end in CR LF. A zero address omits both the "in function" clause and the first trace line.
// An absent exception omits the class and message line. The frames follow in the order given.
std::u16string BuildCrashReport(CrashKind kind, int number, uintptr_t address,
                                const std::optional<CrashExceptionInfo>& exception,
                                std::span<const uintptr_t> frames)
{
    std::u16string text = u"An ";
    text += kind == CrashKind::RuntimeError ? FormatW(u"Runtime error %d ( %s )", number, RuntimeErrorText(number))
                                            : std::u16string(u"Exception");
    text += u" had occurred ";
    if (address) text += u"in function " + CrashAddressText(address) + u" (Address $" + Hex(address) + u") :\r\n";
    if (exception) {
        if (exception->isStdException)
            text += UTF8ToUTF16(exception->className) + u" : " + UTF8ToUTF16(exception->message) + u"\r\n";
        else
            text += u"Exception object " + UTF8ToUTF16(exception->className) + u" is not of class Exception.\r\n";
    }
    text += u"\r\nFunction call trace: \r\n";
    if (address) text += CrashAddressText(address) + u"\r\n";
    for (uintptr_t f : frames) text += CrashAddressText(f) + u"\r\n";
    text += u"\r\nI'm sorry, please report this.\r\n";
    return text;
}

// noinline keeps raw[0] inside this routine, so skipping index 0 drops exactly this frame. At most
// 20 callers are listed, and the walk stops at a null entry.
__attribute__((noinline)) std::u16string GetStackTraceText()
{
    constexpr int kLines = 20;
    void* raw[kLines + 1];
    const int n = backtrace(raw, kLines + 1);  // raw[0] lies in this routine
    std::u16string text;
    for (int k = 1; k < n && raw[k]; ++k) text += CrashAddressText(reinterpret_cast<uintptr_t>(raw[k])) + u"\r\n";
    return text;
}

void InstallCrashHandlers()
{
    // backtrace() loads the unwinder on first use; do it now rather than inside a failing program.
    void* warm[1];
    backtrace(warm, 1);

    std::set_terminate(OnTerminate);

    // A stack overflow faults on the stack itself, so the handler needs a stack of its own.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);

    struct sigaction sa{};
    sa.sa_handler = OnFault;
    sigemptyset(&sa.sa_mask);
    // SA_ONSTACK runs OnFault on altStack. SA_RESETHAND restores the default action, so a second
    // fault ends the process instead of re-entering the handler.
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGFPE, &sa, nullptr);
}
