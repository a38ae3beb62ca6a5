// The few operating-system services the foundation needs, in one object of which one instance exists.
#pragma once

#include <string>

using TLibHandle = void*;

class Tplatform {
public:
    // The one instance, created on first use (the programs touch it at start-up) and never freed.
    static Tplatform& Instance();

    // Kept for the programs that read them; Linux needs neither a monitor count nor a timer resolution.
    int MonitorCount = 1;
    // The system's reason for the most recent failed LoadLib; empty after a successful one.
    std::u16string LastErrorText;

    // The system's message for the calling thread's last error code (errno).
    std::u16string GetLastErrorText() const;

    // Loads a system library by its soname ("libsqlite3.so.0") through the system search path only.
    // A name with a "/" is refused, so no library is ever taken from the program's, a map's or the
    // current folder. On failure: null, and LastErrorText says why.
    TLibHandle LoadLib(const std::u16string& name);
    // The named entry point, or null (logged) when the library lacks it.
    void* GetProc(TLibHandle lib, const std::string& name);

    // The modal Abort/Retry/Ignore box: true unless Abort was pressed.
    bool AskAbortRetryIgnore(const std::u16string& text, const std::u16string& caption);
    // The same box; returns the button pressed: Abort 3, Retry 4, Ignore 5.
    int MessageBoxARI(const std::u16string& text, const std::u16string& caption);

    // Ends the process at once with exit code 1, without any clean-up.
    [[noreturn]] void ExitProgram();

    // True on the thread that started the program.
    bool IsMainThread() const;

    // The login name of the user running the program; "Unknown user name" when the system has none.
    std::u16string GetWindowsUserName() const;
    // True when the user is the account named by PXB_DEVELOPER_ACCOUNT; unset or empty, nobody is.
    bool IsDeveloper() const;

private:
    Tplatform() = default;
};

inline Tplatform& Platform() { return Tplatform::Instance(); }

// Hands control to a debugger when one is tracing the process; without one it does nothing, so a
// break never kills the program.
void DebugBreakIfTraced();
