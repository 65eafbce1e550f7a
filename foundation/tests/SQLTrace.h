// Records the statements a connection runs, as their unexpanded SQL texts, for tests that check what a
// wrapper sends to SQLite.
#pragma once

#include <string>
#include <vector>

#include <sqlite3.h>

#include "SSQLDatabase.h"

class SQLTrace {
public:
    explicit SQLTrace(const SSQLDatabase& database) : m_pDB(database.GetConnection())
    {
        sqlite3_trace_v2(m_pDB, SQLITE_TRACE_STMT, &SQLTrace::OnTrace, this);
    }
    ~SQLTrace() { sqlite3_trace_v2(m_pDB, 0, nullptr, nullptr); }
    SQLTrace(const SQLTrace&) = delete;
    SQLTrace& operator=(const SQLTrace&) = delete;

    const std::vector<std::string>& Statements() const { return m_Statements; }
    size_t CountStarting(const std::string& prefix) const
    {
        size_t n = 0;
        for (const auto& s : m_Statements)
            n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    static int OnTrace(unsigned, void* self, void*, void* text)
    {
        const char* sql = static_cast<const char*>(text);
        // Statements run by triggers come as "-- ..." comments; they are not ours.
        if (sql && sql[0] != '-')
            static_cast<SQLTrace*>(self)->m_Statements.emplace_back(sql);
        return 0;
    }

    sqlite3* m_pDB;
    std::vector<std::string> m_Statements;
};
