// SBitFlags: a set of 32 flags (modifier keys, change masks, open options).
// A plain value; bit numbers are taken modulo 32.
#pragma once

#include <cstdint>

class SBitFlags {
public:
    SBitFlags() = default;
    SBitFlags(uint32_t flags) : m_Flags(flags) {}
    SBitFlags(const SBitFlags&) = default;
    virtual ~SBitFlags() = default;

    SBitFlags& operator=(const SBitFlags&) = default;
    SBitFlags& operator=(uint32_t flags)
    {
        m_Flags = flags;
        return *this;
    }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    uint32_t GetFlags() const { return m_Flags; }
    operator uint32_t() const { return m_Flags; }

    bool AreAllFlagsClear() const { return m_Flags == 0; }
    bool IsAnyFlagSet(uint32_t mask) const { return (m_Flags & mask) != 0; }
    // Every bit of the mask is set (true for an empty mask).
    bool IsFlagSet(uint32_t mask) const { return (m_Flags & mask) == mask; }
    bool IsBitSet(uint32_t bit) const { return IsFlagSet(Mask(bit)); }

    // Sets or clears every bit of the mask; returns whether the flags changed.
    virtual bool SetFlag(uint32_t mask, bool on) { return SetFlagBits(mask, on); }
    bool SetBit(uint32_t bit, bool on) { return SetFlag(Mask(bit), on); }
    bool ClearFlag(uint32_t mask) { return SetFlag(mask, false); }
    bool ClearBit(uint32_t bit) { return SetFlag(Mask(bit), false); }
    void ClearFlags() { m_Flags = 0; }
    // Clears the mask's bits when all are set, otherwise sets them all; returns
    // whether the flags changed.
    bool ToggleFlag(uint32_t mask)
    {
        const uint32_t old = m_Flags;
        m_Flags = IsFlagSet(mask) ? (m_Flags & ~mask) : (m_Flags | mask);
        return m_Flags != old;
    }
    bool ToggleBit(uint32_t bit) { return ToggleFlag(Mask(bit)); }

private:
    static uint32_t Mask(uint32_t bit) { return 1u << (bit % 32); }
    bool SetFlagBits(uint32_t mask, bool on)
    {
        const uint32_t old = m_Flags;
        m_Flags = on ? (m_Flags | mask) : (m_Flags & ~mask);
        return m_Flags != old;
    }

    uint32_t m_Flags = 0;
};
