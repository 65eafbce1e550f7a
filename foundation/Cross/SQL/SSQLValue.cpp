#include "SSQLValue.h"

#include <climits>

#include <sqlite3.h>

SSQLValue::SSQLValue(const char* utf8)
{
    if (utf8)
        m_Value = std::string(utf8);
}

SSQLValue SSQLValue::Blob(const void* data, size_t size)
{
    SSQLValue value;
    const auto* bytes = static_cast<const unsigned char*>(data);
    value.m_Value = Bytes(bytes, bytes + (data ? size : 0));
    return value;
}

int SSQLValue::Bind(sqlite3_stmt* statement, int index) const
{
    struct Binder {
        sqlite3_stmt* statement;
        int index;
        int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
        int operator()(int64_t v) const { return sqlite3_bind_int64(statement, index, v); }
        int operator()(double v) const { return sqlite3_bind_double(statement, index, v); }
        int operator()(const std::string& v) const
        {
            return sqlite3_bind_text64(statement, index, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        int operator()(const Bytes& v) const
        {
            // A zero-length blob is still a blob, not NULL: give SQLite a valid pointer.
            static const unsigned char empty = 0;
            return sqlite3_bind_blob64(statement, index, v.empty() ? &empty : v.data(), v.size(), SQLITE_STATIC);
        }
    };
    return std::visit(Binder{statement, index}, m_Value);
}
