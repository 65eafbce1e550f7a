// SSQLValue is one value bound to a "?" parameter of an SQL statement (SSQLDatabase's bound forms).
//
// Every value that can come from outside the program (names typed by the user, texts from library files,
// store replies) reaches SQLite this way and never as part of the statement text, so it cannot change
// what the statement does. Texts are held as UTF-8, the form SQLite stores; an SString is converted when
// the value is made.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "SString.h"

struct sqlite3_stmt;

class SSQLValue {
public:
    // SQL NULL.
    SSQLValue() = default;
    SSQLValue(std::nullptr_t) {}
    template <std::integral T> SSQLValue(T value) : m_Value(static_cast<int64_t>(value)) {}
    SSQLValue(double value) : m_Value(value) {}
    SSQLValue(const SString& text) : m_Value(text.ToUTF8()) {}
    SSQLValue(const char16_t* text) : m_Value(SString(text).ToUTF8()) {}
    // UTF-8 text; null gives SQL NULL.
    SSQLValue(const char* utf8);
    SSQLValue(std::string utf8) : m_Value(std::move(utf8)) {}
    // Other pointers would turn into bool: refuse them.
    template <typename T> SSQLValue(const T*) = delete;

    static SSQLValue Blob(const void* data, size_t size);

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_Value); }

    // Binds the value to parameter index (1-based) of a prepared statement; returns SQLite's code. The
    // statement refers to this value's bytes: the value must outlive its use.
    int Bind(sqlite3_stmt* statement, int index) const;

private:
    using Bytes = std::vector<unsigned char>;
    std::variant<std::monostate, int64_t, double, std::string, Bytes> m_Value;
};

using SSQLParams = std::vector<SSQLValue>;
