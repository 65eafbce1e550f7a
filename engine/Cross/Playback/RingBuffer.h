// A multi-channel ring of float samples between exactly one writer thread and
// one reader thread, without locks: only the writer moves the write index and
// only the reader moves the read index, each after copying the samples it
// covers. The indices run over twice the capacity so that a full ring differs
// from an empty one.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

template <typename T> class RingBuffer {
public:
    RingBuffer(std::uint16_t channels, std::uint32_t wantedFrames)
    {
        std::uint32_t capacity = 2;
        while (wantedFrames > capacity)
            capacity *= 2;
        m_Capacity = capacity;
        m_Mask = capacity - 1;
        m_DoubleMask = 2 * capacity - 1;
        m_Channels.reserve(channels);
        for (std::uint16_t c = 0; c < channels; ++c)
            m_Channels.push_back(std::make_unique<T[]>(capacity));
    }
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    int numChannels() const { return int(m_Channels.size()); }
    std::uint32_t capacity() const { return m_Capacity; }

    std::uint32_t getNumReady() const
    {
        return (m_Write.load(std::memory_order_acquire) - m_Read.load(std::memory_order_acquire)) & m_DoubleMask;
    }
    std::uint32_t getFreeSpace() const { return m_Capacity - getNumReady(); }

    // Copies up to count frames out; a null destination skips that channel.
    std::uint32_t read(T* const* dest, std::uint32_t count)
    {
        const std::uint32_t n = std::min(count, getNumReady());
        const std::uint32_t readIndex = m_Read.load(std::memory_order_relaxed);
        const std::uint32_t start = readIndex & m_Mask;
        for (size_t c = 0; c < m_Channels.size(); ++c)
            if (dest[c] != nullptr)
                copyOut(m_Channels[c].get(), start, dest[c], n);
        m_Read.store((readIndex + n) & m_DoubleMask, std::memory_order_release);
        return n;
    }

    // Copies up to count frames in; a null source skips that channel.
    std::uint32_t write(const T* const* src, std::uint32_t count)
    {
        const std::uint32_t n = std::min(count, getFreeSpace());
        const std::uint32_t writeIndex = m_Write.load(std::memory_order_relaxed);
        const std::uint32_t start = writeIndex & m_Mask;
        for (size_t c = 0; c < m_Channels.size(); ++c)
            if (src[c] != nullptr)
                copyIn(src[c], m_Channels[c].get(), start, n);
        m_Write.store((writeIndex + n) & m_DoubleMask, std::memory_order_release);
        return n;
    }

    // Empties the ring and clears both flags. Neither the writer nor the
    // reader may be working on the ring meanwhile.
    void clear()
    {
        m_Read.store(0, std::memory_order_relaxed);
        m_Write.store(0, std::memory_order_relaxed);
        m_Filled.store(false, std::memory_order_relaxed);
        m_End.store(false, std::memory_order_release);
    }

    // Set by the writer when it has finished filling the ring.
    bool filled() const { return m_Filled.load(std::memory_order_acquire); }
    void setFilled(bool flag) { m_Filled.store(flag, std::memory_order_release); }
    // Set by the writer when the end of the material is in the ring; set it
    // before the write that publishes the last frames.
    bool endOfData() const { return m_End.load(std::memory_order_acquire); }
    void setEndOfData(bool flag) { m_End.store(flag, std::memory_order_release); }

private:
    void copyOut(const T* ring, std::uint32_t start, T* dest, std::uint32_t n) const
    {
        const std::uint32_t first = std::min(n, m_Capacity - start);
        std::memcpy(dest, ring + start, first * sizeof(T));
        std::memcpy(dest + first, ring, (n - first) * sizeof(T));
    }
    void copyIn(const T* src, T* ring, std::uint32_t start, std::uint32_t n) const
    {
        const std::uint32_t first = std::min(n, m_Capacity - start);
        std::memcpy(ring + start, src, first * sizeof(T));
        std::memcpy(ring, src + first, (n - first) * sizeof(T));
    }

    std::uint32_t m_Capacity = 2;
    std::uint32_t m_Mask = 1;
    std::uint32_t m_DoubleMask = 3;
    std::atomic<std::uint32_t> m_Read{0};
    std::atomic<std::uint32_t> m_Write{0};
    std::atomic<bool> m_Filled{false};
    std::atomic<bool> m_End{false};
    std::vector<std::unique_ptr<T[]>> m_Channels;
};
