/*
 * Holds the shared palette for timeline drawing as one lazily allocated table with numbered
 * entries. Static callers go through Entry, which fetches the table and falls back to an unset
 * colour, so drawing code needs no null check of its own. Get only allocates; the colours stay
 * unset until SetDefaults or SetColor writes them. Colours are handed out by reference into the
 * table, so such a reference must not be kept across Free.
 */
#include "STimelineColors.h"

#include <cstddef>
#include <new>

namespace {
STimelineColors* s_TimelineColorsInstance = nullptr;

// Gives the grey entries a one-line form, since SColor sets a grey level through a call on an
// existing object.
SColor TimelineColorsGray(float level, float alpha)
{
    SColor c;
    c.SetGray(level, alpha);
    return c;
}
} // namespace

STimelineColors* STimelineColors::Get()
{
    // With the nothrow form a failed allocation leaves the pointer null instead of throwing, so
    // callers must be ready for null.
    if (s_TimelineColorsInstance == nullptr)
        s_TimelineColorsInstance = new (std::nothrow) STimelineColors();
    return s_TimelineColorsInstance;
}

void STimelineColors::Free()
{
    delete s_TimelineColorsInstance;
    // Clearing the pointer lets a second Free do nothing and makes the next Get allocate anew.
    s_TimelineColorsInstance = nullptr;
}

namespace {
// Lives outside the table so that a reference to it stays valid when there is no table or the
// index is out of range.
const SColor s_TimelineColorsUnset;
} // namespace

const SColor& STimelineColors::Entry(int32_t index)
{
    const STimelineColors* colors = Get();
    return colors != nullptr ? colors->GetColor(index) : s_TimelineColorsUnset;
}

const SColor& STimelineColors::GetColor(int32_t index) const
{
    if (index < 0 || index >= kCount)
        return s_TimelineColorsUnset;
    return m_Colors[static_cast<size_t>(index)];
}

void STimelineColors::SetColor(int32_t index, const SColor& c)
{
    // An index out of range is ignored. A valid one is overwritten in place, so references already
    // handed out see the new colour.
    if (index >= 0 && index < kCount)
        m_Colors[static_cast<size_t>(index)] = c;
}

const SColor& STimelineColors::GetTrackColor(int32_t trackIndex) const
{
    // Does not wrap: index 8 gives entry 28, but 9 falls back to entry 20. Callers that want the
    // strip to repeat must reduce the index modulo kTrackColorCount first.
    if (trackIndex < 0 || trackIndex >= kTrackColorCount)
        return GetColor(kFirstTrackColor);
    return GetColor(kFirstTrackColor + trackIndex);
}

// Entries assigned from other entries are copies made at that moment, so the source must be filled
// earlier in the function. They are not linked: a later SetColor on entry 48 leaves 57, 64, 72,
// 75, 78 and 86 untouched.
void STimelineColors::SetDefaults()
{
    const SColor black(0.0f, 0.0f, 0.0f, 1.0f);
    const SColor white(1.0f, 1.0f, 1.0f, 1.0f);
    const SColor grey4(0.4f, 0.4f, 0.4f, 1.0f);
    auto& c = m_Colors;
    auto gray = TimelineColorsGray;

    // Title row and ruler.
    c[0] = gray(0.157f, 1.0f);
    c[1] = gray(0.157f, 1.0f);
    c[2] = black;
    c[3] = gray(0.51f, 1.0f);
    c[4] = gray(0.271f, 1.0f);
    c[5] = gray(0.5f, 1.0f);
    c[6] = black;
    c[7] = black;
    // Marker lane.
    c[8] = gray(0.157f, 1.0f);
    c[9] = gray(0.2f, 1.0f);
    c[10] = gray(0.133f, 1.0f);
    c[11] = SColor(0.2f, 0.302f, 0.396f, 0.5f);
    c[12] = SColor(0.2f, 0.8f, 0.0f, 1.0f);
    c[13] = SColor(0.8f, 0.2f, 0.0f, 1.0f);
    // View backgrounds, silenced overlay, separators, playhead.
    c[14] = gray(0.157f, 1.0f);
    c[15] = c[14];
    c[16] = SColor(0.718f, 0.451f, 0.451f, 0.6f);
    c[17] = gray(0.5f, 0.75f);
    c[18] = black;
    // An alpha of 0.6 lets what lies under the playhead show through; entry 40 is the same colour,
    // opaque.
    c[19] = SColor(0.894f, 0.569f, 0.055f, 0.6f);
    // Track-colour strip: three colours, each used three times.
    c[20] = SColor(0.843f, 0.071f, 0.071f, 1.0f);
    c[21] = SColor(0.404f, 0.678f, 0.278f, 1.0f);
    c[22] = SColor(0.21f, 0.761f, 0.812f, 1.0f);
    // The strip repeats with period three, so track indexes 1, 4 and 7 all get the green of entry
    // 21.
    c[23] = c[20];
    c[24] = c[21];
    c[25] = c[22];
    c[26] = c[20];
    c[27] = c[21];
    c[28] = c[22];
    // Track headers.
    c[29] = gray(0.157f, 1.0f);
    c[30] = gray(0.2f, 1.0f);
    c[31] = gray(0.533f, 1.0f);
    c[32] = grey4;
    c[33] = grey4;
    c[34] = SColor(0.31f, 0.318f, 0.0f, 1.0f);
    c[35] = gray(0.525f, 1.0f);
    c[36] = c[35];
    c[37] = white;
    c[38] = gray(0.557f, 1.0f);
    c[39] = black;
    c[40] = SColor(0.894f, 0.569f, 0.055f, 1.0f);
    c[41] = gray(0.4f, 1.0f);
    // Element lanes and elements.
    c[42] = gray(0.157f, 1.0f);
    c[43] = gray(0.2f, 1.0f);
    c[44] = gray(0.106f, 1.0f);
    c[45] = SColor(0.027f, 0.275f, 0.467f, 1.0f);
    c[46] = c[45];
    c[47] = black;
    c[48] = SColor(0.878f, 0.663f, 0.017f, 1.0f);
    c[49] = white;
    c[50] = white;
    c[51] = SColor(0.2f, 0.404f, 0.592f, 1.0f);
    c[52] = SColor(0.027f, 0.204f, 0.341f, 1.0f);
    c[53] = c[51];
    c[54] = SColor(0.153f, 0.541f, 0.973f, 1.0f);
    c[55] = gray(0.106f, 0.75f);
    c[56] = SColor(0.878f, 0.878f, 0.878f, 0.65f);
    // Element marks and blocks.
    c[57] = c[48];
    c[58] = gray(0.557f, 1.0f);
    c[59] = SColor(0.016f, 0.145f, 0.247f, 1.0f);
    c[60] = gray(0.298f, 0.75f);
    c[61] = SColor(0.173f, 0.384f, 0.545f, 0.5f);
    c[62] = gray(0.3f, 1.0f);
    c[63] = gray(0.4f, 1.0f);
    c[64] = c[48];
    c[65] = gray(0.624f, 1.0f);
    c[66] = SColor(1.0f, 0.0f, 0.0f, 1.0f);
    c[67] = gray(0.157f, 1.0f);
    c[68] = gray(0.196f, 1.0f);
    c[69] = SColor(0.392f, 0.275f, 0.275f, 1.0f);
    c[70] = c[69];
    c[71] = gray(0.275f, 1.0f);
    c[72] = c[57];
    // A copy of a copy: entry 57 was itself taken from 48, so all three start out equal.
    c[73] = SColor(0.4f, 0.4f, 0.4f, 0.5f);
    c[74] = SColor(1.0f, 1.0f, 0.0f, 0.5f);
    c[75] = c[48];
    c[76] = gray(0.62f, 1.0f);
    // Volume envelope.
    c[77] = gray(0.8f, 1.0f);
    c[78] = c[48];
    c[79] = black;
    c[80] = SColor(0.322f, 0.494f, 0.627f, 0.24f);
    c[81] = gray(0.3f, 1.0f);
    // Group lane.
    c[82] = SColor(0.02f, 0.184f, 0.314f, 1.0f);
    c[83] = SColor(0.2f, 0.404f, 0.592f, 1.0f);
    c[84] = white;
    c[85] = SColor(0.165f, 0.376f, 0.541f, 1.0f);
    c[86] = black;
    c[87] = SColor(0.165f, 0.306f, 0.416f, 1.0f);
    c[88] = SColor(0.392f, 0.918f, 0.906f, 1.0f);
    c[89] = SColor(0.0f, 0.0f, 1.0f, 1.0f);
    // Bin block cells.
    c[90] = SColor(0.0f, 0.2f, 0.4f, 1.0f);
    c[91] = c[45];
    // Set explicitly to alpha 0, fully transparent, and the last index below kCount.
    c[92] = SColor(0.0f, 0.0f, 0.0f, 0.0f);
}
