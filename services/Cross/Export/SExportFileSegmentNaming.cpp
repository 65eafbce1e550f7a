/*
 * Turns a template with tags into a file name. The setters store names and times, and
 * GetFormattedFilename builds a table of tags from them, which ReplaceTagsInString applies to the
 * template one after another. Each table entry renders its own text through GetText, as a name
 * with a fallback or as a number. The result is not checked for characters a file name must not
 * hold, so callers clean it themselves.
 */
#include "SExportFileSegmentNaming.h"

SString SReplaceTagItem::GetText() const
{
    switch (kind) {
    case kText:
        // The fallback may be empty as well, in which case the tag simply disappears.
        return value.IsEmpty() ? fallback : value;
    case kNumber:
        return SString::Formatted(u"%d", number);
    case kTwoDigits:
        // Two digits are a minimum, not a limit: 5 gives "05" and 125 gives "125".
        return SString::Formatted(u"%02d", number);
    default:
        return SString();
    }
}

void SExportFileSegmentNaming::GetStartTimes(int32_t& minutes, int32_t& seconds, int32_t& frames) const
{
    minutes = m_StartMinutes;
    seconds = m_StartSeconds;
    frames = m_StartFrames;
}

void SExportFileSegmentNaming::SetStartTimes(int32_t minutes, int32_t seconds, int32_t frames)
{
    m_StartMinutes = minutes;
    m_StartSeconds = seconds;
    m_StartFrames = frames;
}

void SExportFileSegmentNaming::GetDurationTimes(int32_t& minutes, int32_t& seconds, int32_t& frames) const
{
    minutes = m_DurationMinutes;
    seconds = m_DurationSeconds;
    frames = m_DurationFrames;
}

void SExportFileSegmentNaming::SetDurationTimes(int32_t minutes, int32_t seconds, int32_t frames)
{
    m_DurationMinutes = minutes;
    m_DurationSeconds = seconds;
    m_DurationFrames = frames;
}

SString SExportFileSegmentNaming::GetFormattedFilename(const SString& format, bool blockLabel) const
{
    const SString text = format.IsEmpty() ? GetFormatString() : format;
    // Matches the two spellings that ReplaceTagsInString replaces, so a tag in mixed case does not
    // count as showing the name.
    const auto holdsTag = [&text](const char16_t* tag) {
        SString lower(tag);
        lower.MakeLower();
        return text.IsFound(SString(tag)) || text.IsFound(lower);
    };
    // A block named like the cue (or the track) the name shows already would
    // only repeat it. An empty block name keeps its fallback.
    const bool repeatsName =
        !m_BlockName.IsEmpty() && ((m_BlockName.CompareIgnoreCase(m_SourceName) == 0 && holdsTag(u"#SN")) ||
                                   (m_BlockName.CompareIgnoreCase(m_TrackName) == 0 && holdsTag(u"#TN")));

    using Item = SReplaceTagItem;
    std::vector<Item> items;
    items.push_back({SString(u"#SN"), Item::kText, 0, m_SourceName, SString(u"Source Name")});
    items.push_back({SString(u"#TN"), Item::kText, 0, m_TrackName, SString(u"[ParentTrack] Track Name")});
    items.push_back({SString(u"#MN"), Item::kText, 0, m_MarkerName, SString(u"Marker Name")});
    // Value and fallback are both empty, so only the tag goes and the text around it stays: "#SN -
    // #BN" with source "Intro" and block "intro" gives "Intro - ".
    if (repeatsName)
        items.push_back({SString(u"#BN"), Item::kText, 0, SString(), SString()});
    else
        items.push_back(
            {SString(u"#BN"), Item::kText, 0, m_BlockName, blockLabel ? SString(u"Block Name") : SString()});
    items.push_back({SString(u"#SM"), Item::kTwoDigits, m_StartMinutes, SString(), SString()});
    items.push_back({SString(u"#SS"), Item::kTwoDigits, m_StartSeconds, SString(), SString()});
    items.push_back({SString(u"#SF"), Item::kTwoDigits, m_StartFrames, SString(), SString()});
    items.push_back({SString(u"#DM"), Item::kTwoDigits, m_DurationMinutes, SString(), SString()});
    items.push_back({SString(u"#DS"), Item::kTwoDigits, m_DurationSeconds, SString(), SString()});
    items.push_back({SString(u"#DF"), Item::kTwoDigits, m_DurationFrames, SString(), SString()});
    return ReplaceTagsInString(text, items);
}

bool SExportFileSegmentNaming::IsValid() const
{
    // Looks at the template's own text only; the names filled in later are not tested.
    return GetFormatString().FindOneOf(SString(u"\\/:*?\"<>|")) < 0;
}

SString SExportFileSegmentNaming::ReplaceTagsInString(const SString& text, const std::vector<SReplaceTagItem>& items)
{
    SString result = text;
    // Each item works on the result of those before it, so the order of the table matters: a
    // source name that itself contains "#TN" has that part replaced by the track name in the next
    // step.
    for (const SReplaceTagItem& item : items) {
        const SString replacement = item.GetText();
        SString upper = item.tag;
        upper.MakeUpper();
        if (result.IsFound(upper))
            result.ReplaceAll(upper, replacement);
        SString lower = item.tag;
        lower.MakeLower();
        if (result.IsFound(lower))
            result.ReplaceAll(lower, replacement);
    }
    return result;
}
