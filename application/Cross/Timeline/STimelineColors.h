// STimelineColors: the one colour table of all timeline drawing (ruler,
// marker lane, track headers, element lanes, clip preview, bin cells). Every
// drawing routine names its colour by a fixed index into the table, so the
// indexes never move. The application fills the table with the dark theme
// once at start-up (SetDefaults) and frees it at shutdown (Free).
// Interface thread only.
#pragma once

#include "SColor.h"

#include <array>
#include <cstdint>

class STimelineColors {
public:
    static constexpr int32_t kCount = 93;
    // First entry of the track-colour strip and the number of strip colours.
    static constexpr int32_t kFirstTrackColor = 20;
    static constexpr int32_t kTrackColorCount = 9;

    // The single table, allocated (every entry unset) on first use; null when
    // the allocation fails, in which case the next call tries again.
    static STimelineColors* Get();
    // Frees the table; the next Get allocates a fresh, unset one.
    static void Free();
    // Entry n of the table; an unset colour when there is no table (drawing
    // then goes on in unset colours rather than stopping).
    static const SColor& Entry(int32_t index);

    // Every entry unset.
    STimelineColors() = default;

    // Fills every entry with the dark theme.
    void SetDefaults();

    // Entry n; an index outside 0 ... 92 gives an unset colour.
    const SColor& GetColor(int32_t index) const;
    void SetColor(int32_t index, const SColor& c);

    // The track-colour strip for a track index: entry 20 + index for 0 ... 8,
    // entry 20 for any other index.
    const SColor& GetTrackColor(int32_t trackIndex) const;

private:
    std::array<SColor, kCount> m_Colors{};
};
