/*
 * Holds how one track is shown on the timeline: visible range, zoom, height, expansion and three
 * display switches. One set of defaults ties the code together: resetting applies it, IsAllDefault
 * tests against it, and Serialize writes just the values that differ from it. Reading therefore
 * starts with a reset, and what the XML leaves out keeps its default. The default height is not a
 * constant but follows the track's usage and the height setting.
 */
#include "SViewExtras.h"

#include "REVOBase.h"
#include "SLog.h"
#include "SSeqTrack.h"
#include "SSeqTrackBase.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double kViewExtrasDefaultEnd = 1800.0;
constexpr uint32_t kViewExtrasDefaultZoom = 75;

// std::to_chars ignores the locale, so the decimal sign is a point on every system: 1800 becomes
// 1800.0000000000. The buffer has room for 52 digits before the point besides a sign, the point
// and ten decimals.
SString ViewExtrasSeconds(double seconds)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 10);
    return SString::FromUTF8(std::string(text, result.ptr));
}

} // namespace

// The base is built afresh and not copied, so a copy does not take over what the base holds;
// assignment does copy the base.
SViewExtras::SViewExtras(const SViewExtras& other)
    : SViewExtrasBase(), m_ProjectStart(other.m_ProjectStart), m_ProjectEnd(other.m_ProjectEnd),
      m_ProjectZoom(other.m_ProjectZoom), m_TrackHeight(other.m_TrackHeight), m_ExpandTrack(other.m_ExpandTrack),
      m_bShowSubItems(other.m_bShowSubItems), m_bShowVolume(other.m_bShowVolume), m_bShowPan(other.m_bShowPan)
{
}

SViewExtras& SViewExtras::operator=(const SViewExtras& other)
{
    if (this != &other) {
        SViewExtrasBase::operator=(other);
        m_ProjectStart = other.m_ProjectStart;
        m_ProjectEnd = other.m_ProjectEnd;
        m_ProjectZoom = other.m_ProjectZoom;
        m_TrackHeight = other.m_TrackHeight;
        m_ExpandTrack = other.m_ExpandTrack;
        m_bShowSubItems = other.m_bShowSubItems;
        m_bShowVolume = other.m_bShowVolume;
        m_bShowPan = other.m_bShowPan;
    }
    return *this;
}

void SViewExtras::SetParentSeqTrack(SSeqTrackBase* track, bool reset)
{
    // The base takes the new track before the reset, so the default height is worked out after the
    // change.
    SViewExtrasBase::SetParentSeqTrack(track, reset);
    if (reset)
        ResetToDefaultValues();
}

SViewExtrasBase* SViewExtras::Copy() const
{
    // The copy is allocated with new and handed over as a raw pointer, so the caller has to delete
    // it.
    return new SViewExtras(*this);
}

void SViewExtras::LogObject()
{
    SLog::Get()->Log(
        SString::Formatted(u"view extras: start %0.3f end %0.3f zoom %u height %u expand %u sub %d vol %d pan %d",
                           m_ProjectStart.GetDoubleValue(), m_ProjectEnd.GetDoubleValue(), m_ProjectZoom, m_TrackHeight,
                           m_ExpandTrack, int(m_bShowSubItems), int(m_bShowVolume), int(m_bShowPan)));
}

void SViewExtras::ResetToDefaultValues()
{
    m_ProjectStart = STime(0.0);
    m_ProjectEnd = STime(kViewExtrasDefaultEnd);
    m_ProjectZoom = kViewExtrasDefaultZoom;
    m_TrackHeight = DefaultHeight();
    m_ExpandTrack = 0;
    m_bShowSubItems = false;
    m_bShowVolume = false;
    m_bShowPan = false;
}

// Must test the same members and values as ResetToDefaultValues sets. A member missing here could
// make Serialize skip the element and lose a changed value.
bool SViewExtras::IsAllDefault() const
{
    return m_ProjectStart == STime(0.0) && m_ProjectEnd == STime(kViewExtrasDefaultEnd) &&
           m_ProjectZoom == kViewExtrasDefaultZoom && m_TrackHeight == DefaultHeight() && m_ExpandTrack == 0 &&
           !m_bShowSubItems && !m_bShowVolume && !m_bShowPan;
}

// Picks the height from the track's usage first and the height setting second. A null track counts
// as usage 0 and gets 65.
uint32_t SViewExtras::GetDefaultTrackHeight(const SSeqTrackBase* track)
{
    const uint32_t usage = track ? track->GetUsage() : 0;
    const int type = s_HeightType;
    // The fourth value serves a setting that is none of the three named ones.
    auto pick = [type](uint32_t small, uint32_t medium, uint32_t large, uint32_t other) {
        return type == kTimelineHeightSmall    ? small
               : type == kTimelineHeightMedium ? medium
               : type == kTimelineHeightLarge  ? large
                                               : other;
    };
    if (usage == 1)
        return pick(67, 87, 167, 87);
    if (usage == 2) {
        // An audio track with an exclusive sound file stays lower: at the large setting it gets 65
        // where other tracks of this usage get 145.
        const auto* audio = dynamic_cast<const SSeqTrack*>(track);
        if (audio && audio->GetTrackExclusiveSoundFile())
            return pick(45, 45, 65, 65);
        return pick(45, 65, 145, 65);
    }
    if (usage == 0x10010)
        return pick(45, 65, 145, 65);
    // These usages have a fixed height, whatever the setting.
    if (usage == 65 || usage == 66)
        return 45;
    return 65;
}

// The node has two meanings: for reading it is the element whose children hold the values, for
// writing it is the parent under which a ViewExtras element is made.
bool SViewExtras::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, int32_t /*version*/)
{
    if (xml == nullptr || node == nullptr)
        return false;
    xercesc::DOMNode* saved = xml->GetDefaultNode();
    if (read) {
        // An absent child leaves its member untouched below, so without this reset an old value
        // would survive the reading.
        ResetToDefaultValues();
        auto child = [xml, node](const char16_t* name) { return xml->FindOneOf(SString(name), node); };
        if (xercesc::DOMNode* n = child(u"ProjectStart"))
            m_ProjectStart = STime(xml->GetValueDouble(n));
        if (xercesc::DOMNode* n = child(u"ProjectEnd"))
            m_ProjectEnd = STime(xml->GetValueDouble(n));
        if (xercesc::DOMNode* n = child(u"ProjectZoom"))
            m_ProjectZoom = xml->GetValueUnsignedLong(n);
        if (xercesc::DOMNode* n = child(u"TrackHeight"))
            m_TrackHeight = xml->GetValueUnsignedLong(n);
        if (xercesc::DOMNode* n = child(u"ExpandTrack"))
            m_ExpandTrack = xml->GetValueUnsignedLong(n);
        // Exactly the text "true" switches a flag on; a missing child or any other text gives
        // false.
        auto flag = [xml, &child](const char16_t* name) {
            xercesc::DOMNode* n = child(name);
            return n != nullptr && xml->GetValueString(n) == SString(u"true");
        };
        m_bShowSubItems = flag(u"ShowSubItems");
        m_bShowVolume = flag(u"ShowVolume");
        m_bShowPan = flag(u"ShowPan");
        return true;
    }

    // Nothing is written for a view in its default state, and that counts as success.
    if (IsAllDefault())
        return true;
    xercesc::DOMNode* element = xml->CreateNode(SString(u"ViewExtras"), node);
    if (element == nullptr)
        return false;
    bool ok = true;
    // After the first failure ok stays false and the short circuit skips all later writes, so the
    // element may be left incomplete while false is returned.
    auto write = [&ok, xml, element](const char16_t* name, const SString& text) {
        ok = ok && xml->CreateNodeWithValue(SString(name), text, element) != nullptr;
    };
    if (!(m_ProjectStart == STime(0.0)))
        write(u"ProjectStart", ViewExtrasSeconds(m_ProjectStart.GetDoubleValue()));
    if (!(m_ProjectEnd == STime(kViewExtrasDefaultEnd)))
        write(u"ProjectEnd", ViewExtrasSeconds(m_ProjectEnd.GetDoubleValue()));
    if (m_ProjectZoom != kViewExtrasDefaultZoom)
        write(u"ProjectZoom", SString::Formatted(u"%u", m_ProjectZoom));
    // A height equal to the default is left out, so a later reading gives the default of that
    // moment. If 65 was left out at the medium setting, a usage 2 track without an exclusive sound
    // file reads back as 145 at the large one.
    if (m_TrackHeight != DefaultHeight())
        write(u"TrackHeight", SString::Formatted(u"%u", m_TrackHeight));
    if (m_ExpandTrack != 0)
        write(u"ExpandTrack", SString::Formatted(u"%u", m_ExpandTrack));
    if (m_bShowSubItems)
        write(u"ShowSubItems", SString(u"true"));
    if (m_bShowVolume)
        write(u"ShowVolume", SString(u"true"));
    if (m_bShowPan)
        write(u"ShowPan", SString(u"true"));
    // Puts back the default node remembered at the start, so the caller goes on from where it was.
    xml->SetDefaultNode(saved);
    return ok;
}
