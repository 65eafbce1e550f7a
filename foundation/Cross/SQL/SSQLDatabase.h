// SSQLDatabase: one connection to a SQLite database file, and the scope guard of a transaction on it.
//
// It opens or creates a file and proves it is a database, runs SQL in four shapes (rows as maps of column
// name to text, one column of all rows, one value, a row callback), brackets work in transactions and
// carries the retry settings that let a connection wait for another one that holds the file.
//
// Statement text and values: the text forms take SQL written by the program itself. Every value that can
// come from outside goes through the bound forms (a "?" per value, an SSQLParams list), and every table or
// column name that is put into a statement is checked by IsValidName (letters, digits and "_" only).
//
// Results are SQLite's result codes as long: 0 success, 1 error, 5 busy, 6 locked, 19 constraint, 21 misuse,
// and the rest of SQLite's list. The wrapper itself answers 1 when no connection is open (and for files that
// Open does not find or Create may not replace) and 21 for a refused statement (a name that is not a plain
// name, more than one statement where values are bound, a parameter count that does not match); GetLastError
// then gives the reason. Nothing throws and nothing is logged.
//
// Waiting: a statement that finds the database busy or locked by another connection waits, first inside
// SQLite (SetBusyTimeout), then by retrying after the retry delay at most the retry count times, and then
// ends with 5 or 6. No other result is retried: an error that repeating cannot cure ends the statement at
// once, and a script run through ExecuteCallback never runs a statement twice.
//
// Threads: a connection belongs to one thread. Each thread that works on the library (the user interface
// and the library worker) opens its own SSQLDatabase on the file; SQLite's file locks keep them apart and the
// retry settings make them wait for each other. The recursive lock that every call takes only keeps a
// connection that is nevertheless shared from interleaving statements; a transaction guard holds it for its
// whole life, so another thread's statements never run inside someone else's transaction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "SFileSpec.h"
#include "SSQLValue.h"
#include "SString.h"

struct sqlite3;

// SQLite's row-callback form: (context, column count, column texts, column names); non-zero stops the run.
typedef int (*SSQLCallback)(void* context, int columnCount, char** columnTexts, char** columnNames);

// One result row: column name (without a "table." prefix) to its text; NULL gives an empty text.
using SSQLRow = std::map<SString, SString>;
using SSQLRowList = std::vector<SSQLRow>;
using SSQLStringList = std::vector<SString>;

class SStDatabaseTransaction;

class SSQLDatabase {
public:
    SSQLDatabase();
    virtual ~SSQLDatabase();
    SSQLDatabase(const SSQLDatabase&) = delete;
    SSQLDatabase& operator=(const SSQLDatabase&) = delete;

    // Opening and closing. Only local files are databases: a URL spec gives 1.
    // Open: 1 when the file does not exist (nothing is created); else OpenAndVerify.
    long Open(const SFileSpec& file) const;
    // Create: 1 when the file exists and replace is false; with replace the old file (and any journal it
    // left) is deleted first; then OpenAndVerify, which creates the file.
    long Create(const SFileSpec& file, bool replace) const;
    void Close() const;
    bool IsDatabaseOpen() const;
    // The file last opened; empty when closed.
    SFileSpec GetDatabaseFile() const;

    // Settings. High: 10 retries 10 ms apart; low: 5 retries 250 ms apart; none: no retry.
    void SetRetryHigh();
    void SetRetryLow();
    void SetRetryNone();
    // How long SQLite itself waits for a busy file before each attempt reports busy. Kept for the connections
    // opened later too (their first read, which verifies the file, waits as long); 1 when closed.
    long SetBusyTimeout(long milliseconds) const;
    void SetRefCon(void* context) const { m_pCallbackContext = context; }
    SSQLCallback GetCallback() const { return m_pCallback; }

    // Text forms: sql is UTF-8 SQL written by the program. Runs every statement of the text, calling
    // callback (may be null) with each row; a non-zero callback result ends the run with 4 (abort).
    long ExecuteCallback(const char* sql, SSQLCallback callback, void* context) const;
    long ExecuteCallback(const SString& sql, SSQLCallback callback, void* context) const;
    // The same with the stored callback and context.
    long ExecuteCallback(const char* sql) const;
    long ExecuteCallback(const SString& sql) const;
    // One statement; appends a row per result row (rows is not emptied first; rows taken before an error
    // stay).
    long Execute(const char* sql, SSQLRowList& rows) const;
    long Execute(const SString& sql, SSQLRowList& rows) const;
    // One statement; empties list, then appends the text of column (0-based) of every row that has it.
    long Execute(const char* sql, SSQLStringList& list, unsigned long column) const;
    long Execute(const SString& sql, SSQLStringList& list, unsigned long column) const;
    // One statement; sets value to column of the first row. Unchanged when there is no row or no such
    // column, or the value is NULL.
    long Execute(const char* sql, SString& value, unsigned long column) const;
    long Execute(const SString& sql, SString& value, unsigned long column) const;
    // The same into buffer: at most size - 1 bytes of the UTF-8 text, always NUL-terminated; NULL gives "".
    long Execute(const char* sql, char* buffer, size_t size, unsigned long column) const;

    // Bound forms: sql is exactly one statement whose "?" parameters take params in order (the count must
    // match). The shapes are those of the text forms; the first runs a statement for its effect.
    long Execute(const char* sql, const SSQLParams& params) const;
    long Execute(const char* sql, const SSQLParams& params, SSQLRowList& rows) const;
    long Execute(const char* sql, const SSQLParams& params, SSQLStringList& list, unsigned long column) const;
    long Execute(const char* sql, const SSQLParams& params, SString& value, unsigned long column) const;
    // Appends the column of each row as an integer (NULL and text without digits give 0; ids is not emptied
    // first). Lists of ids are read this way without a text per row.
    long Execute(const char* sql, const SSQLParams& params, std::vector<long>& ids, unsigned long column) const;
    // Appends the first columnCount columns of each row as integers, row after row, in the same way.
    long ExecuteColumns(const char* sql, const SSQLParams& params, std::vector<long>& values,
                        unsigned long columnCount) const;
    // The same as real numbers (a text is read as SQLite reads it as a number); NULL gives a NaN.
    long ExecuteReals(const char* sql, const SSQLParams& params, std::vector<double>& values,
                      unsigned long columnCount) const;

    // Transactions and maintenance.
    long BeginTransaction() const;
    // Commits ("END;"), retrying a busy commit by the retry settings.
    long EndTransaction() const;
    long RollbackTransaction() const;
    // "ANALYZE name"; an empty name analyzes the whole database. 21 for a name that is not plain.
    long Analyze(SString tableName) const;
    long Vacuum() const;
    long InsertRowId(const SString& tableName, int64_t rowId) const;
    bool IsInTransaction() const;
    // Whether the open transaction has changed the file (work that a rollback would undo).
    bool HasUncommittedChanges() const;
    // Whether the file could only be opened for reading (a read-only file or volume).
    bool IsReadOnlyFile() const;

    // Counts and errors.
    unsigned long TableRowCount(const SString& tableName) const; // 0 on any failure
    unsigned long QueryRowCount(const SString& sql) const;       // the first column of the first row
    unsigned long QueryRowCount(const char* sql, const SSQLParams& params) const;
    long GetAffectedRowCount() const;
    // The rows that this connection's statements (and their triggers) have inserted, changed or deleted
    // since it was opened; 0 when closed.
    int64_t GetTotalChanges() const;
    SString GetLastError() const;

    // Names put into statement texts: letters A-Z and a-z, digits and "_", at least one.
    static bool IsValidName(const SString& name);
    // A comma-separated list of such names; blanks around a name are allowed.
    static bool IsValidNameList(const SString& names);

    // SQLite's formatter with "%q" and "%Q" quoting; every result is freed with ReleasePrintf.
    static char* AllocPrintf(const char* format, ...);
    static void ReleasePrintf(char* text);

    // A debugging check of a result code; it does nothing.
    static void SQLASSERT(long) {}

    // The SQLite connection, for diagnostics and tracing only; null when closed.
    sqlite3* GetConnection() const { return m_pDB; }

protected:
    long OpenAndVerify(const SFileSpec& file) const;

    static SString StringQuotePrep(const SString& text);
    static void StringCat(char* destination, size_t size, const char* source);
    static void StringCpy(char* destination, size_t size, const char* source);
    static void StringNCpy(char* destination, size_t size, const char* source, size_t count);

private:
    friend class SStDatabaseTransaction;
    struct Statement;

    long PrepareOne(const char* sql, const char** tail, Statement& statement) const;
    int StepOne(Statement& statement, bool rowsSeen) const;
    template <typename OnRow> long Run(const char* sql, const SSQLParams* params, OnRow&& onRow) const;
    long Refuse(const char* reason) const;
    void PauseBeforeRetry() const;

    mutable SFileSpec m_DatabaseFile;
    mutable sqlite3* m_pDB = nullptr;
    SSQLCallback m_pCallback = nullptr;
    mutable void* m_pCallbackContext = nullptr;
    std::atomic<long> m_RetryDelay{0};
    std::atomic<long> m_RetryCount{0};
    mutable std::atomic<long> m_BusyTimeout{0};
    mutable std::recursive_mutex m_Lock;
    // The reason of the wrapper's own last refusal; empty when SQLite's message applies.
    mutable SString m_OwnError;
};

// Scope guard of a transaction. The constructor begins one ("BEGIN;", or a savepoint when the connection is
// inside a transaction already, so guards nest); Commit makes the work permanent; leaving the scope without
// a successful Commit rolls the work back. A failure half-way therefore never keeps half a change.
//
// The guard holds the database's lock from construction to destruction: it belongs to the thread that made
// it, and the connection's other users wait until it is gone.
class SStDatabaseTransaction {
public:
    explicit SStDatabaseTransaction(const SSQLDatabase* database);
    ~SStDatabaseTransaction();
    SStDatabaseTransaction(const SStDatabaseTransaction&) = delete;
    SStDatabaseTransaction& operator=(const SStDatabaseTransaction&) = delete;

    // 0 when the work is committed (or was already); otherwise the failing code, and the destructor will
    // roll back. Without a begun transaction it returns the code of the failed begin (1 with no database).
    long Commit();
    // Rolls back now; the guard is finished afterwards.
    long Rollback();
    bool HasBegun() const { return m_Began; }
    long GetBeginResult() const { return m_BeginResult; }

private:
    const SSQLDatabase* m_pDatabase;
    bool m_Began = false;
    bool m_Finished = false;
    bool m_Savepoint = false;
    long m_BeginResult = 1;
    std::unique_lock<std::recursive_mutex> m_Lock;
};
