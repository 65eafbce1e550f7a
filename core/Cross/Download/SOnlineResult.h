// SOnlineResult: the result of a store operation of the online services: one
// signed 32-bit code. 0 to 127 are successes, 128 and above failures; codes below 0
// are neither. A default result (255) means no result yet and counts as a failure.
// The store operations give the other codes their meaning. A plain value.
#pragma once

#include <cstdint>

enum EResultCode : int32_t { kResultSuccess = 0, kResultFailure = 128, kResultNone = 255 };

class SOnlineResult {
public:
    SOnlineResult() = default;
    SOnlineResult(int32_t code) : m_Code(static_cast<EResultCode>(code)) {}

    static SOnlineResult Success() { return SOnlineResult(kResultSuccess); }
    static SOnlineResult Failure() { return SOnlineResult(kResultFailure); }

    bool DidSucceed() const { return m_Code >= 0 && m_Code <= 127; }
    bool DidFail() const { return m_Code >= 128; }
    EResultCode GetCode() const { return m_Code; }
    void SetCode(int32_t code) { m_Code = static_cast<EResultCode>(code); }

    bool operator==(const SOnlineResult& other) const { return m_Code == other.m_Code; }
    bool operator==(int32_t code) const { return m_Code == code; }

private:
    EResultCode m_Code = kResultNone;
};
