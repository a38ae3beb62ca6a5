// SQLite access: the library bound at run time, a database and a prepared statement with column access
// by name. UTF-16 at the interface, UTF-8 towards SQLite.
//
// The library is loaded with LoadSQLiteLibrary (through Tplatform, the system soname only) and never
// linked. Until it is loaded, and after a failed load, every operation raises ESQLite3Error.
// sqlite3.h is included for its constants (SQLITE_ROW, SQLITE_DONE, SQLITE_OPEN_READONLY, ...).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ESQLite3Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the library and binds the entry points the wrapper calls. On failure the Abort/Retry/Ignore box
// shows the system's reason with the caption "fail"; the answer is not used. Returns whether the library
// and all its entry points are usable (a missing entry point is logged by name).
bool LoadSQLiteLibrary(const std::u16string& name = u"libsqlite3.so.0");
bool SQLiteLibraryLoaded();

class TSQLite3Statement;

class TSQLite3Database {
public:
    TSQLite3Database() = default;
    ~TSQLite3Database();
    TSQLite3Database(const TSQLite3Database&) = delete;
    TSQLite3Database& operator=(const TSQLite3Database&) = delete;

    // Closes the current connection first. flags 0: sqlite3_open (read-write, created when missing);
    // otherwise sqlite3_open_v2 with those flags, e.g. SQLITE_OPEN_READONLY for databases from outside.
    void Open(const std::u16string& fileName, int32_t flags = 0);
    // Finalizes the statements still prepared on it (last first; they then raise "not connected"), then
    // closes the connection. Nothing when not open.
    void Close();
    bool Connected() const { return handle_ != nullptr; }

    // Runs the whole text (no callback).
    void Execute(const std::u16string& sql);
    // A new statement for the text; the caller owns it.
    std::unique_ptr<TSQLite3Statement> Prepare(const std::u16string& sql);

    // Bounds the work done on a database from outside: once the statements run from now on have together
    // run about steps virtual-machine instructions, each is interrupted and raises "SQLite3 error: the
    // query ran past its step budget". No text or blob may grow beyond maxLength bytes (0: as it is).
    void SetStepBudget(int64_t steps, int32_t maxLength);

    // Raises "SQLite3 error: <SQLite's message>" for any code other than SQLITE_OK.
    void Check(int resultCode) const;
    // Raises "SQLite3 error: database is not connected." when not open.
    void CheckHandle() const;

private:
    friend class TSQLite3Statement;
    [[noreturn]] void Fail() const;

    static int OnProgress(void* self);

    sqlite3* handle_ = nullptr;
    std::vector<TSQLite3Statement*> statements_;
    int64_t ticksLeft_ = 0;  // progress-handler calls left to the budget
    bool budgetSpent_ = false;
};

class TSQLite3Statement {
public:
    // Prepares sql on database (sqlite3_prepare_v2); ESQLite3Error when it does not compile.
    TSQLite3Statement(TSQLite3Database& database, const std::u16string& sql);
    ~TSQLite3Statement();
    TSQLite3Statement(const TSQLite3Statement&) = delete;
    TSQLite3Statement& operator=(const TSQLite3Statement&) = delete;

    // Values for the "?" parameters, numbered from 1. Bind before the first Step.
    void Bind(int index, const std::u16string& text);
    void Bind(int index, int64_t value);

    // SQLITE_ROW (100) when a row is ready, SQLITE_DONE (101) when there are no more; any other result
    // (a locked or damaged database, a constraint) raises ESQLite3Error with SQLite's message.
    int Step();

    int ColumnCount() const;
    std::u16string ColumnName(int index) const;
    int ColumnBytes(int index) const;
    // The column's UTF-8 text decoded; SQL NULL and the empty text give "".
    std::u16string ColumnText(int index) const;
    int ColumnInt(int index) const;
    // True when the text is exactly "1", or "true" or "yes" in any letter case.
    bool ColumnBool(int index) const;

    // The first column whose name equals name exactly (case-sensitive); otherwise std::runtime_error
    // "Cannot find column '<name>' in resultset.".
    int ColumnIndexByName(const std::u16string& name) const;
    std::u16string ColumnTextByName(std::string_view name) const;
    int ColumnIntByName(std::string_view name) const;

private:
    friend class TSQLite3Database;
    // The owner, or "not connected" once the database has closed.
    const TSQLite3Database& Owner() const;
    void Detach();

    sqlite3_stmt* handle_ = nullptr;
    TSQLite3Database* owner_ = nullptr;
};
