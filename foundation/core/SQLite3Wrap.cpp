/*
 * Binds SQLite entry points at run time into one process-wide table and wraps connections and
 * statements over it. LoadSQLiteLibrary fills g_api and sets g_loaded, and Api() throws until a
 * load has succeeded. A database keeps a list of the statements prepared on it: each statement
 * adds itself when constructed and removes itself when destroyed. Close detaches the remaining
 * statements, finalizing their handles before the connection closes. Results from SQLite pass
 * through Check or Fail, which report a spent step budget with its own message.
 */
#include "SQLite3Wrap.h"

#include <algorithm>
#include <climits>

#include "Platform.h"
#include "sys_format.h"

namespace {

// The entry points the wrapper calls; the prototypes come from sqlite3.h, the addresses from the
// library loaded at run time. Extension loading is deliberately absent.
struct SQLiteApi {
    decltype(&sqlite3_open) open = nullptr;
    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_count) column_count = nullptr;
    decltype(&sqlite3_column_name) column_name = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&sqlite3_column_text) column_text = nullptr;
    decltype(&sqlite3_column_int) column_int = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&sqlite3_progress_handler) progress_handler = nullptr;
    decltype(&sqlite3_limit) limit = nullptr;
};

// Shared by every database and statement; only LoadSQLiteLibrary writes it.
SQLiteApi g_api;
bool g_loaded = false;

// F is the member's function-pointer type, so the void* from GetProc is cast to exactly that
// prototype. all turns false at the first missing entry and stays false.
template <class F>
void BindEntry(TLibHandle lib, const char* name, F& slot, bool& all)
{
    slot = reinterpret_cast<F>(Platform().GetProc(lib, name));
    all = all && slot != nullptr;
}

const SQLiteApi& Api()
{
    if (!g_loaded) throw ESQLite3Error("SQLite3 error: the SQLite library is not loaded.");
    return g_api;
}

const char kNotConnected[] = "SQLite3 error: database is not connected.";

// The progress handler runs every this many virtual-machine instructions.
constexpr int kInstructionsPerTick = 1000;

}  // namespace

bool LoadSQLiteLibrary(const std::u16string& name)
{
    Tplatform& platform = Platform();
    TLibHandle lib = platform.LoadLib(name);
    // The answer is ignored and binding goes on with a null lib. For a null lib each GetProc
    // returns null and logs, so the load then reports false.
    if (!lib) platform.AskAbortRetryIgnore(platform.LastErrorText, u"fail");

    bool all = true;
    BindEntry(lib, "sqlite3_open", g_api.open, all);
    BindEntry(lib, "sqlite3_open_v2", g_api.open_v2, all);
    BindEntry(lib, "sqlite3_close", g_api.close, all);
    BindEntry(lib, "sqlite3_exec", g_api.exec, all);
    BindEntry(lib, "sqlite3_errmsg", g_api.errmsg, all);
    BindEntry(lib, "sqlite3_prepare_v2", g_api.prepare_v2, all);
    BindEntry(lib, "sqlite3_step", g_api.step, all);
    BindEntry(lib, "sqlite3_finalize", g_api.finalize, all);
    BindEntry(lib, "sqlite3_column_count", g_api.column_count, all);
    BindEntry(lib, "sqlite3_column_name", g_api.column_name, all);
    BindEntry(lib, "sqlite3_column_bytes", g_api.column_bytes, all);
    BindEntry(lib, "sqlite3_column_text", g_api.column_text, all);
    BindEntry(lib, "sqlite3_column_int", g_api.column_int, all);
    BindEntry(lib, "sqlite3_bind_text", g_api.bind_text, all);
    BindEntry(lib, "sqlite3_bind_int64", g_api.bind_int64, all);
    BindEntry(lib, "sqlite3_progress_handler", g_api.progress_handler, all);
    BindEntry(lib, "sqlite3_limit", g_api.limit, all);
    // A partial bind leaves the found pointers in g_api, but a false g_loaded makes Api() refuse
    // every call. Close and Detach read g_api directly behind null checks, so they do not throw
    // after a failed load.
    g_loaded = lib != nullptr && all;
    return g_loaded;
}

bool SQLiteLibraryLoaded() { return g_loaded; }

// ---- database

TSQLite3Database::~TSQLite3Database() { Close(); }

void TSQLite3Database::Open(const std::u16string& fileName, int32_t flags)
{
    Close();
    const SQLiteApi& api = Api();
    const std::string name = UTF16ToUTF8(fileName);
    sqlite3* h = nullptr;
    // A flags value of 0 uses sqlite3_open; any other value goes to sqlite3_open_v2 with the
    // default VFS.
    const int rc = flags == 0 ? api.open(name.c_str(), &h) : api.open_v2(name.c_str(), &h, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite hands out a connection even when the open fails; it only serves for the message.
        const std::string message = std::string("SQLite3 error: ") + (h ? api.errmsg(h) : "out of memory");
        // sqlite3_close accepts null, so this also runs when no connection was made.
        api.close(h);
        throw ESQLite3Error(message);
    }
    handle_ = h;
    // A new connection starts with an unspent budget and no progress handler, since an earlier
    // handler was set on the closed handle.
    budgetSpent_ = false;
}

void TSQLite3Database::SetStepBudget(int64_t steps, int32_t maxLength)
{
    CheckHandle();
    const SQLiteApi& api = Api();
    // The budget is counted in handler calls of 1000 instructions each, with at least one: 2500000
    // steps give 2500 calls, and 500 steps give 1. Zero or a negative value removes the handler.
    ticksLeft_ = steps <= 0 ? 0 : std::max<int64_t>(1, steps / kInstructionsPerTick);
    budgetSpent_ = false;
    if (steps > 0) api.progress_handler(handle_, kInstructionsPerTick, &TSQLite3Database::OnProgress, this);
    else api.progress_handler(handle_, 0, nullptr, nullptr);
    // A non-positive maxLength leaves the connection's length limit unchanged.
    if (maxLength > 0) api.limit(handle_, SQLITE_LIMIT_LENGTH, maxLength);
}


int TSQLite3Database::OnProgress(void* self)
{
    auto* db = static_cast<TSQLite3Database*>(self);
    // Each call spends one tick; at zero the flag is set before the nonzero return, so Fail can
    // tell this interruption from other errors. The count keeps falling on later calls, so once
    // the budget is spent every further statement stops at its first tick.
    if (--db->ticksLeft_ > 0) return 0;
    db->budgetSpent_ = true;
    return 1;  // interrupts the statement
}

void TSQLite3Database::Close()
{
    if (!handle_) return;
    // Newest first, each statement's handle is finalized and its owner pointer cleared, so its
    // destructor later skips the list.
    for (auto it = statements_.rbegin(); it != statements_.rend(); ++it) (*it)->Detach();
    statements_.clear();
    if (g_api.close) g_api.close(handle_);
    handle_ = nullptr;
}

void TSQLite3Database::Execute(const std::u16string& sql)
{
    CheckHandle();
    // sqlite3_exec runs the statements in the text in turn; the first error stops it, and Check
    // raises its message.
    Check(Api().exec(handle_, UTF16ToUTF8(sql).c_str(), nullptr, nullptr, nullptr));
}

std::unique_ptr<TSQLite3Statement> TSQLite3Database::Prepare(const std::u16string& sql)
{
    return std::make_unique<TSQLite3Statement>(*this, sql);
}

void TSQLite3Database::Check(int resultCode) const
{
    if (resultCode != SQLITE_OK) Fail();
}

void TSQLite3Database::Fail() const
{
    CheckHandle();
    // For an interrupted statement, the budget message takes precedence over SQLite's own text.
    if (budgetSpent_) throw ESQLite3Error("SQLite3 error: the query ran past its step budget");
    throw ESQLite3Error(std::string("SQLite3 error: ") + Api().errmsg(handle_));
}

void TSQLite3Database::CheckHandle() const
{
    if (!handle_) throw ESQLite3Error(kNotConnected);
}

// ---- statement

TSQLite3Statement::TSQLite3Statement(TSQLite3Database& database, const std::u16string& sql) : owner_(&database)
{
    database.CheckHandle();
    // A length of -1 makes SQLite read up to the terminating NUL. On failure Check throws before
    // the push, so a statement that failed to compile is never listed.
    database.Check(Api().prepare_v2(database.handle_, UTF16ToUTF8(sql).c_str(), -1, &handle_, nullptr));
    database.statements_.push_back(this);
}

TSQLite3Statement::~TSQLite3Statement()
{
    if (owner_) {
        auto& list = owner_->statements_;
        // owner_ is non-null only while this statement is still in the owner's list, so find
        // always locates it here.
        list.erase(std::find(list.begin(), list.end(), this));
    }
    Detach();
}

void TSQLite3Statement::Detach()
{
    if (handle_ && g_api.finalize) g_api.finalize(handle_);
    handle_ = nullptr;
    owner_ = nullptr;
}

const TSQLite3Database& TSQLite3Statement::Owner() const
{
    if (!owner_) throw ESQLite3Error(kNotConnected);
    // Called only for its check: it throws when the library is not loaded, so the g_api calls that
    // follow have their entry points.
    Api();
    return *owner_;
}

void TSQLite3Statement::Bind(int index, const std::u16string& text)
{
    const TSQLite3Database& db = Owner();
    const std::string utf8 = UTF16ToUTF8(text);
    // bind_text takes an int length, so a string longer than INT_MAX bytes is refused first.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed on return.
    if (utf8.size() > size_t(INT_MAX)) throw ESQLite3Error("SQLite3 error: string or blob too big");
    db.Check(g_api.bind_text(handle_, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
}

void TSQLite3Statement::Bind(int index, int64_t value)
{
    const TSQLite3Database& db = Owner();
    db.Check(g_api.bind_int64(handle_, index, value));
}

int TSQLite3Statement::Step()
{
    const TSQLite3Database& db = Owner();
    const int rc = g_api.step(handle_);
    // A step interrupted by the budget returns an error code here, and Fail reports it with the
    // budget message.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) db.Fail();
    return rc;
}

int TSQLite3Statement::ColumnCount() const
{
    Owner();
    return g_api.column_count(handle_);
}

std::u16string TSQLite3Statement::ColumnName(int index) const
{
    Owner();
    const char* name = g_api.column_name(handle_, index);
    return name ? UTF8ToUTF16(name) : std::u16string();
}

int TSQLite3Statement::ColumnBytes(int index) const
{
    Owner();
    return g_api.column_bytes(handle_, index);
}

std::u16string TSQLite3Statement::ColumnText(int index) const
{
    Owner();
    // Text first, then its length: SQLite's documented order for a value it may convert.
    const unsigned char* text = g_api.column_text(handle_, index);
    const int n = g_api.column_bytes(handle_, index);
    // SQL NULL gives a null pointer and empty text a length of 0; both return an empty string.
    if (!text || n <= 0) return {};
    return UTF8ToUTF16(std::string_view(reinterpret_cast<const char*>(text), size_t(n)));
}

int TSQLite3Statement::ColumnInt(int index) const
{
    Owner();
    return g_api.column_int(handle_, index);
}

bool TSQLite3Statement::ColumnBool(int index) const
{
    std::u16string text = ColumnText(index);
    // "1" is tested before case folding, so other numerals such as "2" or "1.0" give false.
    if (text == u"1") return true;
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return text == u"true" || text == u"yes";
}

int TSQLite3Statement::ColumnIndexByName(const std::u16string& name) const
{
    const int n = ColumnCount();
    // A linear scan on every lookup; when two columns share a name, the first one wins.
    for (int i = 0; i < n; ++i)
        if (ColumnName(i) == name) return i;
    throw std::runtime_error("Cannot find column '" + UTF16ToUTF8(name) + "' in resultset.");
}

std::u16string TSQLite3Statement::ColumnTextByName(std::string_view name) const
{
    return ColumnText(ColumnIndexByName(UTF8ToUTF16(name)));
}

int TSQLite3Statement::ColumnIntByName(std::string_view name) const
{
    return ColumnInt(ColumnIndexByName(UTF8ToUTF16(name)));
}
