#include "SCharBuf.h"

#include <cstring>

SCharBuf* SCharBuf::s_pInstance = nullptr;

SCharBuf::~SCharBuf()
{
    EndInternal();
}

bool SCharBuf::VerifyInstance()
{
    // Lives to the end of the process, like the pointers it hands out may need to.
    static SCharBuf instance;
    s_pInstance = &instance;
    return s_pInstance != nullptr;
}

void SCharBuf::Begin()
{
    if (VerifyInstance())
        s_pInstance->BeginInternal();
}

const char* SCharBuf::Buffer(const char* text)
{
    return VerifyInstance() ? s_pInstance->BufferInternal(text) : nullptr;
}

void SCharBuf::End()
{
    if (VerifyInstance())
        s_pInstance->EndInternal();
}

void SCharBuf::BeginInternal()
{
    m_bActive = true;
}

const char* SCharBuf::BufferInternal(const char* text)
{
    if (!m_bActive || !text || m_nUsed >= kMaxBuffers)
        return nullptr;
    const size_t bytes = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(bytes);
    std::memcpy(copy.get(), text, bytes);
    m_Buffers[m_nUsed] = std::move(copy);
    return m_Buffers[m_nUsed++].get();
}

void SCharBuf::EndInternal()
{
    m_bActive = false;
    for (auto& buffer : m_Buffers)
        buffer.reset();
    m_nUsed = 0;
}
