// SCharBuf: a small process-wide pool of narrow-text copies.
//
// Between Begin and End, Buffer keeps a copy of each text it is given (up to 250)
// so that callers can hand out narrow pointers that outlive their source. End
// releases every copy: pointers returned before it are then invalid. No lock: one
// thread uses the pool.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

class SCharBuf {
public:
    static constexpr size_t kMaxBuffers = 250;

    static void Begin();
    // A copy of text that lives until End; null when the pool is inactive, full or
    // text is null.
    static const char* Buffer(const char* text);
    static void End();

    SCharBuf(const SCharBuf&) = delete;
    SCharBuf& operator=(const SCharBuf&) = delete;

private:
    SCharBuf() = default;
    ~SCharBuf();
    static bool VerifyInstance();
    void BeginInternal();
    const char* BufferInternal(const char* text);
    void EndInternal();

    static SCharBuf* s_pInstance;

    bool m_bActive = false;
    std::array<std::unique_ptr<char[]>, kMaxBuffers> m_Buffers;
    size_t m_nUsed = 0;
};
