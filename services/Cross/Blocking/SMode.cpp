/*
 * Counts votes for small whole numbers in fixed buckets and picks the most frequent. AddSample
 * only fills buckets; the modes, and the strengths and log line derived from them, are current
 * only after CalcMode has run on the last sample.
 */
#include "SMode.h"

#include "SString.h"

#include <cmath>
#include <iostream>

void SMode::InitMode()
{
    m_Mode = m_Mode2 = m_Samples = m_Items = 0;
    m_Buckets.fill(0);
}

void SMode::AddSample(int32_t value)
{
    if (value < 0 || value >= kBuckets)
        return;
    ++m_Buckets[static_cast<size_t>(value)];
    ++m_Samples;
}

void SMode::AddSample(float value)
{
    // 2.5 becomes 3 and -0.5 becomes 0, which is accepted, while 299.5 becomes 300 and is refused.
    const float rounded = std::floor(value + 0.5f);
    // Also refuses NaN, whose conversion to a whole number is undefined.
    if (!(rounded >= 0.0f && rounded < static_cast<float>(kBuckets)))
        return;
    AddSample(static_cast<int32_t>(rounded));
}

int32_t SMode::CalcMode()
{
    m_Mode = m_Mode2 = 0;
    for (int32_t i = 0; i < kBuckets; ++i) {
        const int32_t c = m_Buckets[static_cast<size_t>(i)];
        // A new leader pushes the old one into second place. With counts 2, 5 and 3 in buckets 4,
        // 9 and 12, bucket 9 displaces 4, then 12 replaces 4 as second.
        if (c > m_Buckets[static_cast<size_t>(m_Mode)]) {
            m_Mode2 = m_Mode;
            m_Mode = i;
        } else if (c > m_Buckets[static_cast<size_t>(m_Mode2)]) {
            m_Mode2 = i;
        }
        if (c > 0)
            ++m_Items;
    }
    return m_Mode;
}

float SMode::GetStrength() const
{
    return m_Samples > 0 ? static_cast<float>(m_Buckets[static_cast<size_t>(m_Mode)]) / m_Samples : 0.0f;
}

float SMode::GetStrength2() const
{
    return m_Samples > 0 ? static_cast<float>(m_Buckets[static_cast<size_t>(m_Mode2)]) / m_Samples : 0.0f;
}

void SMode::Log() const
{
    std::cout << SString::Formatted(u"Mode1 = %d (%0.2f), Mode2 = %d (%0.2f), samples = %d, items = %d \n", m_Mode,
                                    static_cast<double>(GetStrength()), m_Mode2, static_cast<double>(GetStrength2()),
                                    m_Samples, m_Items);
}
