// SResult: the optional out-record with which a long operation tells its caller why it failed. The callee
// sets a reason code (each operation documents its numbers) and, where a message belongs to the failure,
// the key of that message in the callee's string package; the caller, on the user-interface thread,
// decides whether and how to show it (model code never shows anything). A plain copyable value.
#pragma once

#include "SString.h"

#include <cstdint>

class SResult {
public:
    SResult() = default;
    SResult(const SResult&) = default;
    SResult& operator=(const SResult&) = default;

    int32_t GetCode() const { return m_Code; }
    void SetCode(int32_t code) { m_Code = code; }
    // The message key that goes with the code; empty when the failure has no message of its own.
    const SString& GetMessageKey() const { return m_MessageKey; }
    void SetMessageKey(const SString& key) { m_MessageKey = key; }

    // Sets both when a record is given (the operations take a pointer that may be null).
    static void Set(SResult* result, int32_t code, const char* messageKey = nullptr)
    {
        if (!result)
            return;
        result->m_Code = code;
        result->m_MessageKey = messageKey ? SString::FromUTF8(messageKey) : SString();
    }

private:
    int32_t m_Code = 0;
    SString m_MessageKey;
};
