/*
 * Implements the platform object on Linux. It loads libraries through dlopen and dlsym, takes
 * error text from errno, and shows the Abort/Retry/Ignore box through the dialog layer. It tests
 * for the main thread against an id captured during static initialisation, and looks the user up
 * in the password database. The one Tplatform is created on first use and never destroyed, and
 * LoadLib leaves its failure reason in LastErrorText for the caller to read right after a null
 * return.
 */
#include "Platform.h"

#include "sys_code_report.h"
#include "sys_dialogs.h"
#include "sys_format.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// Recorded while the program starts, before main() and before any thread exists.
const std::thread::id g_mainThread = std::this_thread::get_id();

}  // namespace

Tplatform& Tplatform::Instance()
{
    // Since it is never deleted, it stays usable from other objects' destructors at exit.
    static Tplatform* instance = new Tplatform();  // never freed: it serves until the process ends
    return *instance;
}

std::u16string Tplatform::GetLastErrorText() const
{
    char buf[256];
    // GNU strerror_r: returns the text, which may or may not be buf.
    return UTF8ToUTF16(strerror_r(errno, buf, sizeof buf));
}

TLibHandle Tplatform::LoadLib(const std::u16string& name)
{
    LastErrorText.clear();
    if (name.find(u'/') != std::u16string::npos) {
        LastErrorText = FormatW(u"%s: only a system library name is loaded, never a path.", name);
        return nullptr;
    }
    std::string soname = UTF16ToUTF8(name);
    // Clears any pending dlerror text, so the text read after a failed dlopen belongs to that
    // call.
    dlerror();
    // RTLD_NOW resolves every symbol at load, so a library with an unresolved symbol fails here
    // rather than at a later call. RTLD_LOCAL keeps its symbols out of the global namespace.
    TLibHandle h = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        LastErrorText = why ? UTF8ToUTF16(why) : FormatW(u"%s: cannot be loaded.", name);
    }
    return h;
}

void* Tplatform::GetProc(TLibHandle lib, const std::string& name)
{
    void* p = lib ? dlsym(lib, name.c_str()) : nullptr;
    if (!p) DebugLog(FormatW(u"Could not find entry point for %s.", name));
    return p;
}

bool Tplatform::AskAbortRetryIgnore(const std::u16string& text, const std::u16string& caption)
{
    // Only Abort (3) gives false; Retry and Ignore both give true.
    return MessageBoxARI(text, caption) != 3;
}

int Tplatform::MessageBoxARI(const std::u16string& text, const std::u16string& caption)
{
    // Ignore is the default answer: Enter, or a missing window system, never ends the program.
    DialogButton b = CurrentDialogs().Message(DialogKind::Error, caption, text,
                                              {DialogButton::Abort, DialogButton::Retry, DialogButton::Ignore},
                                              DialogButton::Ignore);
    // Any result other than Abort or Retry maps to 5, the Ignore code.
    switch (b) {
    case DialogButton::Abort: return 3;
    case DialogButton::Retry: return 4;
    default: return 5;
    }
}

void Tplatform::ExitProgram()
{
    // _exit skips atexit handlers, static destructors and the flushing of stdio buffers.
    _exit(1);
}

bool Tplatform::IsMainThread() const
{
    return std::this_thread::get_id() == g_mainThread;
}

std::u16string Tplatform::GetWindowsUserName() const
{
    // sysconf returns -1 when there is no fixed size, and 16384 bytes is used then. On ERANGE the
    // buffer doubles from 16384 up to 1 MiB, after which the last result stands.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    int rc;
    while ((rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (rc != 0 || !found || !found->pw_name || !*found->pw_name) return u"Unknown user name";
    std::u16string name = UTF8ToUTF16(found->pw_name);
    // The name is cut at its first character below 14, so a control character and everything after
    // it are dropped.
    for (size_t k = 0; k < name.size(); ++k)
        if (name[k] < 14) {
            name.resize(k);
            break;
        }
    return name;
}

bool Tplatform::IsDeveloper() const
{
    const char* account = std::getenv("PXB_DEVELOPER_ACCOUNT");
    if (!account || !*account) return false;
    // Names are compared exactly, letter case included.
    return GetWindowsUserName() == UTF8ToUTF16(account);
}

void DebugBreakIfTraced()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line holds "TracerPid:" and then the tracer's process id, which is 0 when the
        // process is not traced. strtol skips the whitespace after the 10-character label.
        if (line.rfind("TracerPid:", 0) == 0) {
            if (std::strtol(line.c_str() + 10, nullptr, 10) != 0) std::raise(SIGTRAP);
            return;
        }
    }
}
