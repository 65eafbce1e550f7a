/*
 * Wraps one SQLite connection behind a lock that every statement takes. The Execute family goes
 * through Run, which prepares a single statement, binds values and hands rows to a small row
 * taker; ExecuteCallback instead works through a text of several statements. Both use PrepareOne
 * and StepOne, which retry while the file is busy or locked. Methods nest while holding the lock,
 * so it has to be recursive. SStDatabaseTransaction keeps that lock from its begin to its commit
 * or rollback, so other threads' statements stay out of the transaction.
 */
#include "SSQLDatabase.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include <sqlite3.h>

namespace {

// Results that another connection causes and that waiting can cure.
bool IsTransient(int code)
{
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

SString ColumnText(sqlite3_stmt* statement, int column)
{
    // The text is fetched before the byte count because the fetch may convert the value to UTF-8,
    // and the count has to describe the converted form. Both NULL and an empty text come back as
    // an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    if (!text || bytes <= 0)
        return SString();
    const std::string_view view(text, static_cast<size_t>(bytes));
    SString value = SString::FromUTF8(view);
    // A text some other writer stored as 8-bit bytes must not read as empty: whoever writes it back would
    // lose it. Read it as Latin-1 instead.
    if (value.IsEmpty())
        value = SString::FromLatin1(view);
    return value;
}

// A column name without what precedes its first ".": "Cues.Name" gives "Name".
SString ColumnName(sqlite3_stmt* statement, int column)
{
    // Only the first "." counts: "a.b.c" gives "b.c".
    const char* name = sqlite3_column_name(statement, column);
    if (!name)
        return SString();
    if (const char* dot = std::strchr(name, '.'))
        name = dot + 1;
    return SString::FromUTF8(name);
}

// True for white space only; a text that holds anything else is prepared to see whether it is a statement.
bool OnlyBlanks(const char* text)
{
    for (; text && *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// SQLite would take an empty path for a private temporary database: only a named local file will do.
bool IsLocalFile(const SFileSpec& file)
{
    return !file.IsRemote() && !file.GetPath().IsEmpty();
}

// All guards share one savepoint name. SQLite resolves it to the most recent savepoint of that
// name, so nested guards work as long as the inner one ends first. ROLLBACK TO undoes the changes
// but leaves the savepoint on the stack, hence the RELEASE after it.
constexpr const char* kSavepoint = "SAVEPOINT tf_guard;";
constexpr const char* kSavepointRelease = "RELEASE tf_guard;";
constexpr const char* kSavepointRollback = "ROLLBACK TO tf_guard; RELEASE tf_guard;";

} // namespace

// A prepared statement that is finalized when it goes out of scope.
struct SSQLDatabase::Statement {
    sqlite3_stmt* handle = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(handle); }
    // Ends the statement early to obtain its result. Clearing the handle keeps the destructor from
    // finalizing it again; finalizing null does nothing.
    int Finalize()
    {
        const int code = sqlite3_finalize(handle);
        handle = nullptr;
        return code;
    }
};

SSQLDatabase::SSQLDatabase() = default;

SSQLDatabase::~SSQLDatabase()
{
    Close();
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing

long SSQLDatabase::Open(const SFileSpec& file) const
{
    // OpenAndVerify lets SQLite create a missing file, so this test is what stops Open from making
    // an empty database out of a mistyped path.
    if (!IsLocalFile(file) || !file.Exists()) {
        std::lock_guard lock(m_Lock);
        m_OwnError = u"the database file does not exist";
        return SQLITE_ERROR;
    }
    return OpenAndVerify(file);
}

long SSQLDatabase::Create(const SFileSpec& file, bool replace) const
{
    if (!IsLocalFile(file)) {
        std::lock_guard lock(m_Lock);
        m_OwnError = u"a database must be a local file";
        return SQLITE_ERROR;
    }
    const std::filesystem::path path(file.GetPath().ToUTF8());
    std::error_code error;
    // If the existence check itself fails it counts as "not there", and the open below reports the
    // problem.
    if (std::filesystem::exists(path, error)) {
        if (!replace) {
            std::lock_guard lock(m_Lock);
            m_OwnError = u"the database file exists already";
            return SQLITE_ERROR;
        }
        // A journal left beside the old file would be played back into the new one: remove them together.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            // The empty suffix stands for the database file itself. Removing a file that is not
            // there is no error, so absent companions are passed over.
            std::filesystem::path part = path;
            part += suffix;
            std::filesystem::remove(part, error);
            if (error) {
                std::lock_guard lock(m_Lock);
                m_OwnError = u"the old database file cannot be deleted";
                return SQLITE_CANTOPEN;
            }
        }
    }
    return OpenAndVerify(file);
}

long SSQLDatabase::OpenAndVerify(const SFileSpec& file) const
{
    std::lock_guard lock(m_Lock);
    // A second open would otherwise leak the first connection and its file locks.
    Close();
    m_OwnError.Clear();
    if (!IsLocalFile(file)) {
        m_OwnError = u"a database must be a local file";
        return SQLITE_ERROR;
    }
    // FULLMUTEX makes SQLite serialise its own use of the connection. READWRITE falls back to a
    // read-only connection when the file is write-protected; IsReadOnlyFile tells the two apart.
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    long result = sqlite3_open_v2(file.GetPath().ToUTF8().c_str(), &db, flags, nullptr);
    m_pDB = db; // SQLite hands out a handle (holding the error text) even when opening fails
    if (result == SQLITE_OK) {
        m_DatabaseFile = file;
        // The timeout belongs to the connection, so the stored value has to be applied again at
        // each open.
        sqlite3_busy_timeout(db, static_cast<int>(m_BusyTimeout.load()));
        // A file that is not a database opens fine and fails on its first read.
        result = ExecuteCallback("SELECT * FROM sqlite_master", m_pCallback, m_pCallbackContext);
    }
    if (result != SQLITE_OK) {
        // The text is copied before Close because it belongs to the connection, and stored
        // afterwards so that GetLastError can still report it with no database open.
        const SString reason = SString::FromUTF8(db ? sqlite3_errmsg(db) : "out of memory");
        Close();
        m_OwnError = reason;
    }
    return result;
}

void SSQLDatabase::Close() const
{
    std::lock_guard lock(m_Lock);
    if (!m_pDB)
        return;
    // close_v2 accepts a connection that still has unfinished statements and frees it once the
    // last of them is finalized. The last error text stays, so a failed open can still be
    // explained.
    sqlite3_close_v2(m_pDB);
    m_pDB = nullptr;
    m_DatabaseFile.Reset();
}

bool SSQLDatabase::IsDatabaseOpen() const
{
    std::lock_guard lock(m_Lock);
    return m_pDB != nullptr;
}

SFileSpec SSQLDatabase::GetDatabaseFile() const
{
    std::lock_guard lock(m_Lock);
    return m_DatabaseFile;
}

// ---------------------------------------------------------------------------------------------------------
// Settings

void SSQLDatabase::SetRetryHigh()
{
    // Short waits, many tries: at most 10 x 10 ms = 100 ms of pauses for one call, on top of
    // SQLite's own busy timeout.
    m_RetryDelay = 10;
    m_RetryCount = 10;
}

void SSQLDatabase::SetRetryLow()
{
    // Long waits, few tries: at most 5 x 250 ms = 1250 ms of pauses for one call.
    m_RetryDelay = 250;
    m_RetryCount = 5;
}

void SSQLDatabase::SetRetryNone()
{
    // With a count of 0 the first busy result goes straight back to the caller; the busy timeout
    // still applies.
    m_RetryDelay = 0;
    m_RetryCount = 0;
}

long SSQLDatabase::SetBusyTimeout(long milliseconds) const
{
    std::lock_guard lock(m_Lock);
    // The value is kept even with no database open, so the next open uses it although this call
    // then returns SQLITE_ERROR. SQLite takes zero or less as "do not wait", which matches the
    // stored 0.
    m_BusyTimeout = std::max(0L, milliseconds);
    if (!m_pDB)
        return SQLITE_ERROR;
    return sqlite3_busy_timeout(m_pDB, static_cast<int>(milliseconds));
}

void SSQLDatabase::PauseBeforeRetry() const
{
    // Sleeps with the lock held, so other threads using this database wait as well.
    const long delay = m_RetryDelay;
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

long SSQLDatabase::Refuse(const char* reason) const
{
    // Records a reason SQLite knows nothing about; GetLastError prefers it to SQLite's own text.
    // The caller holds the lock.
    m_OwnError = SString::FromUTF8(reason);
    return SQLITE_MISUSE;
}

// ---------------------------------------------------------------------------------------------------------
// The statement engine. Callers hold the lock.

long SSQLDatabase::PrepareOne(const char* sql, const char** tail, Statement& statement) const
{
    // A retry count of 5 allows six tries, the first plus five more. Success may still leave a
    // null handle, when the text holds only blanks or comments, so callers test for that.
    for (long attempt = 0;; ++attempt) {
        sqlite3_stmt* handle = nullptr;
        const int code = sqlite3_prepare_v2(m_pDB, sql, -1, &handle, tail);
        if (code == SQLITE_OK) {
            statement.handle = handle;
            return SQLITE_OK;
        }
        sqlite3_finalize(handle);
        if (!IsTransient(code) || attempt >= m_RetryCount)
            return code;
        PauseBeforeRetry();
    }
}

int SSQLDatabase::StepOne(Statement& statement, bool rowsSeen) const
{
    for (long attempt = 0;; ++attempt) {
        // A statement prepared with prepare_v2 resets itself when it is stepped again after a
        // failure, so no explicit reset is needed between tries.
        const int code = sqlite3_step(statement.handle);
        // Once rows were handed out, a retry could hand some out twice: end instead.
        if (!IsTransient(code) || rowsSeen || attempt >= m_RetryCount)
            return code;
        PauseBeforeRetry();
    }
}

// Runs one statement, calling onRow(handle) for each row until it returns false. Only a row continues the
// statement; done ends it cleanly and every other result ends it with that result.
template <typename OnRow> long SSQLDatabase::Run(const char* sql, const SSQLParams* params, OnRow&& onRow) const
{
    // The lock is held until the last row has been handled, so the row function runs under it.
    // Without params only the first statement of the text runs and the rest is ignored.
    std::lock_guard lock(m_Lock);
    if (!m_pDB)
        return SQLITE_ERROR;
    // Cleared so that GetLastError does not report a refusal left from an earlier call.
    m_OwnError.Clear();
    if (!sql)
        return Refuse("no statement text");

    Statement statement;
    const char* tail = nullptr;
    long code = PrepareOne(sql, &tail, statement);
    if (code != SQLITE_OK)
        return code;
    if (!statement.handle)
        return SQLITE_OK; // blanks or comments only

    if (params) {
        // SQLite compiles just the first statement, so a second one would be dropped silently. The
        // remainder is prepared but not run: a trailing comment yields no handle and is accepted,
        // while another statement, or text that does not compile, is refused.
        if (!OnlyBlanks(tail)) {
            Statement rest;
            if (PrepareOne(tail, nullptr, rest) != SQLITE_OK || rest.handle)
                return Refuse("a statement with bound values must be a single statement");
        }
        // SQLite treats an unbound parameter as NULL. "a=? AND b=?" with one value would therefore
        // run and match nothing, so a wrong count is refused.
        if (static_cast<size_t>(sqlite3_bind_parameter_count(statement.handle)) != params->size())
            return Refuse("the number of bound values does not match the statement's parameters");
        for (size_t i = 0; i < params->size(); ++i) {
            // SQLite numbers parameters from 1, the vector from 0.
            code = (*params)[i].Bind(statement.handle, static_cast<int>(i + 1));
            if (code != SQLITE_OK)
                return code;
        }
    }

    bool rowsSeen = false;
    for (;;) {
        const int step = StepOne(statement, rowsSeen);
        if (step == SQLITE_ROW) {
            rowsSeen = true;
            if (!onRow(statement.handle))
                break;
            continue;
        }
        if (step == SQLITE_DONE)
            break;
        // The step's result is the one returned; finalizing merely repeats the error.
        statement.Finalize();
        return step;
    }
    // Reached when the rows ran out or onRow asked to stop. Stopping early is no error: after a
    // row, finalizing gives SQLITE_OK.
    return statement.Finalize();
}

long SSQLDatabase::ExecuteCallback(const char* sql, SSQLCallback callback, void* context) const
{
    // A null or empty text runs nothing and gives SQLITE_OK, whereas Run refuses null. When a
    // statement fails, those before it keep their effect unless a transaction around them is
    // rolled back.
    std::lock_guard lock(m_Lock);
    if (!m_pDB)
        return SQLITE_ERROR;
    m_OwnError.Clear();

    // Statement by statement, so that a wait or a failure never makes an earlier statement run again.
    const char* rest = sql;
    while (rest && *rest) {
        // Declared inside the loop so that each statement is finalized before the next is
        // prepared. A later statement can thus use a table that an earlier one created.
        Statement statement;
        const char* tail = nullptr;
        const long prepared = PrepareOne(rest, &tail, statement);
        if (prepared != SQLITE_OK)
            return prepared;
        // Advanced before the handle is tested; otherwise a comment between two statements would
        // loop forever.
        rest = tail;
        if (!statement.handle)
            continue;

        std::vector<char*> names;
        std::vector<char*> texts;
        bool rowsSeen = false;
        for (;;) {
            const int step = StepOne(statement, rowsSeen);
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW) {
                statement.Finalize();
                return step;
            }
            rowsSeen = true;
            // Without a callback the rows are still stepped through, so the statement runs to its
            // end.
            if (!callback)
                continue;
            const int count = sqlite3_column_count(statement.handle);
            // Names are read once, after the first step, because SQLite may recompile a statement
            // as it starts and that would invalidate them.
            if (names.empty()) {
                for (int i = 0; i < count; ++i)
                    names.push_back(const_cast<char*>(sqlite3_column_name(statement.handle, i)));
            }
            // Text pointers die at the next step, so they are collected afresh for each row and
            // the callback must copy what it keeps. A NULL column arrives as a null pointer.
            texts.clear();
            for (int i = 0; i < count; ++i)
                texts.push_back(
                    const_cast<char*>(reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, i))));
            // Any non-zero return stops the whole text, including the statements that have not
            // started yet.
            if (callback(context, count, texts.data(), names.data()) != 0) {
                statement.Finalize();
                m_OwnError = u"the row callback stopped the statement";
                return SQLITE_ABORT;
            }
        }
        const int finalized = statement.Finalize();
        if (finalized != SQLITE_OK)
            return finalized;
    }
    return SQLITE_OK;
}

long SSQLDatabase::ExecuteCallback(const SString& sql, SSQLCallback callback, void* context) const
{
    // The temporary UTF-8 string lives until the call returns, which covers every use of its
    // pointer.
    return ExecuteCallback(sql.ToUTF8().c_str(), callback, context);
}

long SSQLDatabase::ExecuteCallback(const char* sql) const
{
    return ExecuteCallback(sql, m_pCallback, m_pCallbackContext);
}

long SSQLDatabase::ExecuteCallback(const SString& sql) const
{
    return ExecuteCallback(sql.ToUTF8().c_str());
}

// ---------------------------------------------------------------------------------------------------------
// The four shapes, each with and without bound values

namespace {

auto RowTaker(SSQLRowList& rows)
{
    // Rows are added behind those already in the list. Columns whose names match after shortening
    // share one entry: with "Cues.Name" and "Lists.Name" the later column's text is kept under
    // "Name".
    return [&rows](sqlite3_stmt* handle) {
        SSQLRow row;
        const int count = sqlite3_column_count(handle);
        for (int i = 0; i < count; ++i)
            row[ColumnName(handle, i)] = ColumnText(handle, i);
        rows.push_back(std::move(row));
        return true;
    };
}

auto ColumnTaker(SSQLStringList& list, unsigned long column)
{
    // A NULL adds an empty string, so entries stay in step with the rows. A column number past the
    // last one adds nothing. The comparison is made unsigned, before the cast to int, so a huge
    // number cannot turn negative.
    return [&list, column](sqlite3_stmt* handle) {
        if (column < static_cast<unsigned long>(sqlite3_data_count(handle)))
            list.push_back(ColumnText(handle, static_cast<int>(column)));
        return true;
    };
}

auto ValueTaker(SString& value, unsigned long column)
{
    // Takes the first row and stops. With no row, a NULL or a column out of range, the value keeps
    // what the caller put in, which can serve as a default.
    return [&value, column](sqlite3_stmt* handle) {
        if (column < static_cast<unsigned long>(sqlite3_data_count(handle)) &&
            sqlite3_column_type(handle, static_cast<int>(column)) != SQLITE_NULL)
            value = ColumnText(handle, static_cast<int>(column));
        return false;
    };
}

} // namespace

long SSQLDatabase::Execute(const char* sql, SSQLRowList& rows) const
{
    return Run(sql, nullptr, RowTaker(rows));
}

long SSQLDatabase::Execute(const SString& sql, SSQLRowList& rows) const
{
    return Execute(sql.ToUTF8().c_str(), rows);
}

long SSQLDatabase::Execute(const char* sql, SSQLStringList& list, unsigned long column) const
{
    if (!IsDatabaseOpen())
        return SQLITE_ERROR; // the list stays as it was
    // Cleared once the database is known to be open, so a statement that fails later can leave the
    // list empty or partly filled.
    list.clear();
    return Run(sql, nullptr, ColumnTaker(list, column));
}

long SSQLDatabase::Execute(const SString& sql, SSQLStringList& list, unsigned long column) const
{
    return Execute(sql.ToUTF8().c_str(), list, column);
}

long SSQLDatabase::Execute(const char* sql, SString& value, unsigned long column) const
{
    return Run(sql, nullptr, ValueTaker(value, column));
}

long SSQLDatabase::Execute(const SString& sql, SString& value, unsigned long column) const
{
    return Execute(sql.ToUTF8().c_str(), value, column);
}

long SSQLDatabase::Execute(const char* sql, char* buffer, size_t size, unsigned long column) const
{
    // With no row the buffer is left untouched; a NULL makes it an empty string. Longer text is
    // cut to size - 1 bytes plus the terminator.
    return Run(sql, nullptr, [buffer, size, column](sqlite3_stmt* handle) {
        if (!buffer || size == 0 || column >= static_cast<unsigned long>(sqlite3_data_count(handle)))
            return false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, static_cast<int>(column)));
        StringNCpy(buffer, size, text ? text : "", size - 1);
        return false;
    });
}

long SSQLDatabase::Execute(const char* sql, const SSQLParams& params) const
{
    // Returning true for each row steps the statement to completion even if it yields rows nobody
    // wants.
    return Run(sql, &params, [](sqlite3_stmt*) { return true; });
}

long SSQLDatabase::Execute(const char* sql, const SSQLParams& params, SSQLRowList& rows) const
{
    return Run(sql, &params, RowTaker(rows));
}

long SSQLDatabase::Execute(const char* sql, const SSQLParams& params, SSQLStringList& list, unsigned long column) const
{
    if (!IsDatabaseOpen())
        return SQLITE_ERROR;
    list.clear();
    return Run(sql, &params, ColumnTaker(list, column));
}

long SSQLDatabase::Execute(const char* sql, const SSQLParams& params, SString& value, unsigned long column) const
{
    return Run(sql, &params, ValueTaker(value, column));
}

long SSQLDatabase::Execute(const char* sql, const SSQLParams& params, std::vector<long>& ids,
                           unsigned long column) const
{
    // Ids are appended without clearing the vector; a NULL reads as 0.
    return Run(sql, &params, [&ids, column](sqlite3_stmt* statement) {
        ids.push_back(static_cast<long>(sqlite3_column_int64(statement, static_cast<int>(column))));
        return true;
    });
}

long SSQLDatabase::ExecuteColumns(const char* sql, const SSQLParams& params, std::vector<long>& values,
                                  unsigned long columnCount) const
{
    // The values form one flat list, row after row. With an empty vector and columnCount 2, row 3
    // (counted from 0) starts at index 6. NULL reads as 0.
    return Run(sql, &params, [&values, columnCount](sqlite3_stmt* statement) {
        for (unsigned long column = 0; column < columnCount; ++column)
            values.push_back(static_cast<long>(sqlite3_column_int64(statement, static_cast<int>(column))));
        return true;
    });
}

long SSQLDatabase::ExecuteReals(const char* sql, const SSQLParams& params, std::vector<double>& values,
                                unsigned long columnCount) const
{
    // Laid out as in ExecuteColumns, but a NULL becomes NaN so that it stays distinct from a
    // stored 0.0. Test for it with std::isnan, since NaN compares unequal even to itself.
    return Run(sql, &params, [&values, columnCount](sqlite3_stmt* statement) {
        for (unsigned long column = 0; column < columnCount; ++column) {
            const int index = static_cast<int>(column);
            values.push_back(sqlite3_column_type(statement, index) == SQLITE_NULL
                                 ? std::numeric_limits<double>::quiet_NaN()
                                 : sqlite3_column_double(statement, index));
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------------------------------
// Transactions and maintenance

long SSQLDatabase::BeginTransaction() const
{
    // A plain BEGIN takes no write lock until the first write, so a busy result can also turn up
    // later, at that write or at the commit. SQLite refuses a BEGIN inside an open transaction.
    return ExecuteCallback("BEGIN;");
}

long SSQLDatabase::EndTransaction() const
{
    // Held across all rounds, so no other thread can add a statement to the transaction between
    // two tries. A commit that finds the file busy leaves the transaction open, which is why END
    // can be repeated. With a retry count of 5 that makes up to 6 rounds of 6 steps, 36 in all.
    std::lock_guard lock(m_Lock);
    long result = ExecuteCallback("END;");
    // ExecuteCallback has waited for a busy file already; these rounds give the other side more time.
    for (long attempt = 0; IsTransient(static_cast<int>(result)) && attempt < m_RetryCount; ++attempt) {
        PauseBeforeRetry();
        result = ExecuteCallback("END;");
    }
    return result;
}

long SSQLDatabase::RollbackTransaction() const
{
    return ExecuteCallback("ROLLBACK;");
}

bool SSQLDatabase::IsInTransaction() const
{
    std::lock_guard lock(m_Lock);
    // SQLite switches autocommit off for as long as a transaction or an outermost savepoint is
    // open.
    return m_pDB && sqlite3_get_autocommit(m_pDB) == 0;
}

bool SSQLDatabase::HasUncommittedChanges() const
{
    std::lock_guard lock(m_Lock);
    // BEGIN alone, or reading inside a transaction, does not count; the state turns to write when
    // a statement starts writing.
    return m_pDB && sqlite3_txn_state(m_pDB, "main") == SQLITE_TXN_WRITE;
}

bool SSQLDatabase::IsReadOnlyFile() const
{
    std::lock_guard lock(m_Lock);
    return m_pDB && sqlite3_db_readonly(m_pDB, "main") == 1;
}

long SSQLDatabase::Analyze(SString tableName) const
{
    if (tableName.IsEmpty())
        return ExecuteCallback("ANALYZE");
    // A table name cannot be bound as a value and has to be pasted into the text, so only plain
    // names are let through. With no database open the result is SQLITE_ERROR, as elsewhere.
    if (!IsValidName(tableName)) {
        std::lock_guard lock(m_Lock);
        return m_pDB ? Refuse("not a plain table name") : SQLITE_ERROR;
    }
    return ExecuteCallback(("ANALYZE " + tableName.ToUTF8()).c_str());
}

long SSQLDatabase::Vacuum() const
{
    // SQLite refuses VACUUM while a transaction is open on this connection.
    return ExecuteCallback("VACUUM");
}

long SSQLDatabase::InsertRowId(const SString& tableName, int64_t rowId) const
{
    if (!IsValidName(tableName)) {
        std::lock_guard lock(m_Lock);
        return m_pDB ? Refuse("not a plain table name") : SQLITE_ERROR;
    }
    // OR IGNORE makes the call repeatable: if the rowid exists already, its row stays as it is and
    // the result is still SQLITE_OK.
    const std::string sql = "INSERT OR IGNORE INTO '" + tableName.ToUTF8() + "'(rowid) VALUES(?);";
    return Execute(sql.c_str(), SSQLParams{rowId});
}

// ---------------------------------------------------------------------------------------------------------
// Counts and errors

unsigned long SSQLDatabase::TableRowCount(const SString& tableName) const
{
    // A refused name, a failed query and an empty table all give 0; callers that must tell them
    // apart need Execute.
    if (!IsValidName(tableName))
        return 0;
    return QueryRowCount(SString::FromUTF8("SELECT COUNT() AS Count FROM " + tableName.ToUTF8()));
}

unsigned long SSQLDatabase::QueryRowCount(const SString& sql) const
{
    // Reads the number in the first column of the first row and does not count rows, so the query
    // has to be a SELECT COUNT or similar.
    SString value;
    if (Execute(sql, value, 0) != SQLITE_OK)
        return 0;
    return value.GetUnsignedLongValue();
}

unsigned long SSQLDatabase::QueryRowCount(const char* sql, const SSQLParams& params) const
{
    SString value;
    if (Execute(sql, params, value, 0) != SQLITE_OK)
        return 0;
    return value.GetUnsignedLongValue();
}

long SSQLDatabase::GetAffectedRowCount() const
{
    std::lock_guard lock(m_Lock);
    // Describes the latest INSERT, UPDATE or DELETE; a SELECT in between does not reset it.
    return m_pDB ? sqlite3_changes(m_pDB) : 0;
}

int64_t SSQLDatabase::GetTotalChanges() const
{
    std::lock_guard lock(m_Lock);
    // Counts from the opening of the connection, so comparing two readings shows whether rows were
    // changed in between.
    return m_pDB ? static_cast<int64_t>(sqlite3_total_changes64(m_pDB)) : 0;
}

SString SSQLDatabase::GetLastError() const
{
    std::lock_guard lock(m_Lock);
    // The wrapper's own reason comes first, since SQLite's text would describe some earlier call.
    // The next statement on an open database clears it.
    if (!m_OwnError.IsEmpty())
        return m_OwnError;
    return SString(static_cast<const char16_t*>(sqlite3_errmsg16(m_pDB)));
}

bool SSQLDatabase::IsValidName(const SString& name)
{
    if (name.IsEmpty())
        return false;
    // ASCII letters, digits and underscore only: "Cues_2" passes, while "main.Cues", "my table"
    // and anything with a quote fail. This is what allows names to be pasted into statements.
    for (const char16_t unit : name.View()) {
        const bool ok = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                        (unit >= u'0' && unit <= u'9') || unit == u'_';
        if (!ok)
            return false;
    }
    return true;
}

bool SSQLDatabase::IsValidNameList(const SString& names)
{
    std::u16string_view rest = names.View();
    for (;;) {
        // "a, b" passes. "a,,b", "a," and an empty list fail, because each leaves an empty item
        // that IsValidName rejects. Without a further comma, substr takes all that remains.
        const size_t comma = rest.find(u',');
        std::u16string_view item = rest.substr(0, comma);
        while (!item.empty() && (item.front() == u' ' || item.front() == u'\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == u' ' || item.back() == u'\t'))
            item.remove_suffix(1);
        if (!IsValidName(SString(item)))
            return false;
        if (comma == std::u16string_view::npos)
            return true;
        rest.remove_prefix(comma + 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Text utilities

char* SSQLDatabase::AllocPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // SQLite's own formatter, which adds %q and %Q for quoting. The text comes from SQLite's
    // allocator and must go back through ReleasePrintf; it is null when memory runs out.
    char* text = sqlite3_vmprintf(format, args);
    va_end(args);
    return text;
}

void SSQLDatabase::ReleasePrintf(char* text)
{
    sqlite3_free(text);
}

SString SSQLDatabase::StringQuotePrep(const SString& text)
{
    SString quoted = text;
    // "it's" becomes "it''s". The enclosing quotes are left to the caller.
    quoted.ReplaceAll(u"'", u"''");
    return quoted;
}

void SSQLDatabase::StringCat(char* destination, size_t size, const char* source)
{
    if (!destination || size == 0)
        return;
    // With no terminator within size, used equals size and the buffer is left alone. For size 8
    // holding "abc", used is 3 and at most 4 more bytes are added before the terminator.
    const size_t used = ::strnlen(destination, size);
    if (used < size)
        StringNCpy(destination + used, size - used, source, size - used - 1);
}

void SSQLDatabase::StringCpy(char* destination, size_t size, const char* source)
{
    StringNCpy(destination, size, source, size > 0 ? size - 1 : 0);
}

void SSQLDatabase::StringNCpy(char* destination, size_t size, const char* source, size_t count)
{
    if (!destination || size == 0)
        return;
    // Looks at no more than count bytes, so the source needs no terminator within them. A null
    // source counts as empty, and the result is terminated whenever the buffer has room for a
    // byte.
    size_t n = source ? ::strnlen(source, count) : 0;
    if (n > size - 1)
        n = size - 1;
    if (n > 0)
        std::memcpy(destination, source, n);
    destination[n] = '\0';
}

// ---------------------------------------------------------------------------------------------------------
// SStDatabaseTransaction

SStDatabaseTransaction::SStDatabaseTransaction(const SSQLDatabase* database) : m_pDatabase(database)
{
    if (!m_pDatabase)
        return;
    // Taken before the transaction state is read, so no other thread can begin or end one between
    // the test and the statement below.
    m_Lock = std::unique_lock(m_pDatabase->m_Lock);
    if (!m_pDatabase->m_pDB)
        return;
    // SQLite does not nest BEGIN, so inside an open transaction the guard sets a savepoint that
    // can be undone on its own.
    m_Savepoint = m_pDatabase->IsInTransaction();
    m_BeginResult = m_pDatabase->ExecuteCallback(m_Savepoint ? kSavepoint : "BEGIN;");
    m_Began = m_BeginResult == SQLITE_OK;
}

SStDatabaseTransaction::~SStDatabaseTransaction()
{
    // Has no effect after a successful Commit. Leaving the scope early, by return or exception,
    // undoes the changes.
    Rollback();
}

long SStDatabaseTransaction::Commit()
{
    if (!m_Began)
        return m_BeginResult;
    if (m_Finished)
        return SQLITE_OK;
    // Releasing an inner savepoint only hands its changes to the outer transaction; they become
    // permanent when that one commits.
    const long result = m_Savepoint ? m_pDatabase->ExecuteCallback(kSavepointRelease) : m_pDatabase->EndTransaction();
    // After a failure the guard stays active with the lock held, so Commit can be tried again or
    // the destructor rolls back.
    if (result == SQLITE_OK) {
        m_Finished = true;
        m_Lock = {};
    }
    return result;
}

long SStDatabaseTransaction::Rollback()
{
    if (!m_Began || m_Finished)
        return SQLITE_OK;
    // Set before the attempt so that the destructor does not roll back a second time, even if this
    // one fails.
    m_Finished = true;
    long result = SQLITE_OK;
    // SQLite may have ended the transaction itself after a failure (a full disk, an I/O error).
    if (m_pDatabase->IsInTransaction())
        result = m_pDatabase->ExecuteCallback(m_Savepoint ? kSavepointRollback : "ROLLBACK;");
    // Released last, so other threads get in only after the transaction has been dealt with.
    m_Lock = {};
    return result;
}
