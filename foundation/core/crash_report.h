// The crash report: what the user sees when an exception escapes every handler, and the run-time
// error record that the application keeps of the events it abandons.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The text of a run-time error number ("Range check error" for 201); empty for a number not known.
std::string RuntimeErrorText(int number);

// The run-time error hook: remembers the number and code address of the last run-time error.
void RecordRuntimeError(int number, uintptr_t address);
int RecordedErrorNumber();
uintptr_t RecordedErrorAddress();

enum class CrashKind { Exception, RuntimeError };

// The exception object of a crash: its class name and message, or a class that is not an exception.
struct CrashExceptionInfo {
    std::string className;  // UTF-8
    std::string message;    // UTF-8
    bool isStdException = true;
};

// Two blanks, "$" and the address in upper-case hexadecimal at the native pointer width.
std::u16string CrashAddressText(uintptr_t address);

// The report text (CR LF line ends) for a crash of the given kind (number: the run-time error
// number of a RuntimeError), at address (0 when unknown), with the exception object when there is
// one and the frames of the call trace.
std::u16string BuildCrashReport(CrashKind kind, int number, uintptr_t address,
                                const std::optional<CrashExceptionInfo>& exception,
                                std::span<const uintptr_t> frames);

// The return addresses of the caller's call stack, one address text and CR LF per line, at most 20
// lines; the first line is the caller of GetStackTraceText.
std::u16string GetStackTraceText();

// Makes the crash report the handler of exceptions that no handler catches (std::set_terminate):
// the report goes to DebugLog and ErrorBox, then the process ends with exit code 217 (1 when the
// user chose Abort, or No in Wheelsmith). A memory fault or arithmetic trap (SIGSEGV, SIGFPE) writes
// a line to standard error and ends the process with exit code 216: no dialog can be shown there.
void InstallCrashHandlers();
