// SMode: a histogram over the whole numbers 0 to 299 with its two most
// frequent values. The vote counter of the beat calculator. A plain value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class SMode {
public:
    static constexpr int32_t kBuckets = 300;

    SMode() { InitMode(); }
    // Every field and bucket zero.
    void InitMode();
    // Values outside 0..299 are ignored.
    void AddSample(int32_t value);
    // Rounded to the nearest whole number (halves up).
    void AddSample(float value);
    // Finds the mode and the runner-up (ties keep the lower bucket) and adds
    // the number of non-empty buckets to the item count; returns the mode.
    int32_t CalcMode();

    int32_t GetMode() const { return m_Mode; }
    int32_t GetMode2() const { return m_Mode2; }
    // Share of the samples in the mode's bucket (0 without samples).
    float GetStrength() const;
    float GetStrength2() const;
    int32_t GetSamples() const { return m_Samples; }
    int32_t GetItems() const { return m_Items; }
    int32_t GetBucket(int32_t value) const
    {
        return value >= 0 && value < kBuckets ? m_Buckets[static_cast<size_t>(value)] : 0;
    }
    // Writes the two modes, their strengths, samples and items to standard output.
    void Log() const;

private:
    int32_t m_Mode = 0;
    int32_t m_Mode2 = 0;
    int32_t m_Samples = 0;
    int32_t m_Items = 0;
    std::array<int32_t, kBuckets> m_Buckets{};
};
