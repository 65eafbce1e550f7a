// SExportFileSegmentNaming: the name of an exported file made from the
// user's template of tags: "#SN" source, "#TN" track, "#MN" marker, "#BN"
// block name, "#SM" "#SS" "#SF" start minutes, seconds and frames, "#DM"
// "#DS" "#DF" the same of the duration. A tag is replaced when written all in
// upper or all in lower case; a tag in mixed case stays as written. Names that
// are empty show their fallback ("Source Name", ...), so a template always
// gives a readable name.
//
// A plain value; any thread.
#pragma once

#include "SString.h"

#include <cstdint>
#include <vector>

// One replacement: a text (kind 0, with a fallback for an empty value) or a
// number (kind 1 "%d", kind 2 "%02d").
struct SReplaceTagItem {
    enum : int32_t { kText = 0, kNumber = 1, kTwoDigits = 2 };

    SString tag;
    int32_t kind = kText;
    int32_t number = 0;
    SString value;
    SString fallback;

    SString GetText() const;
};

class SExportFileSegmentNaming {
public:
    SExportFileSegmentNaming() = default;
    explicit SExportFileSegmentNaming(const SString& format) : m_Format(format) {}
    SExportFileSegmentNaming(const SExportFileSegmentNaming&) = default;
    SExportFileSegmentNaming& operator=(const SExportFileSegmentNaming&) = default;
    ~SExportFileSegmentNaming() = default;

    static SString GetDefaultFormatString() { return SString(u"#SN - #BN [#SM;#SS;#SF]"); }
    static SString GetDefaultFCPFormatString() { return SString(u"#MN_#SN_[#DM;#DS;#DF]"); }

    // The template, or the default one when none is set.
    SString GetFormatString() const { return m_Format.IsEmpty() ? GetDefaultFormatString() : m_Format; }
    void SetFormatString(const SString& format) { m_Format = format; }
    void SetFormatStringToDefault() { m_Format = GetDefaultFormatString(); }
    SString GetFCPFormatString() const { return m_FCPFormat.IsEmpty() ? GetDefaultFCPFormatString() : m_FCPFormat; }
    void SetFCPFormatString(const SString& format) { m_FCPFormat = format; }
    void SetFCPFormatStringToDefault() { m_FCPFormat = GetDefaultFCPFormatString(); }

    const SString& GetSourceName() const { return m_SourceName; }
    void SetSourceName(const SString& name) { m_SourceName = name; }
    const SString& GetBlockName() const { return m_BlockName; }
    void SetBlockName(const SString& name) { m_BlockName = name; }
    const SString& GetTrackName() const { return m_TrackName; }
    void SetTrackName(const SString& name) { m_TrackName = name; }
    const SString& GetMarkerName() const { return m_MarkerName; }
    void SetMarkerName(const SString& name) { m_MarkerName = name; }

    void GetStartTimes(int32_t& minutes, int32_t& seconds, int32_t& frames) const;
    void SetStartTimes(int32_t minutes, int32_t seconds, int32_t frames);
    void GetDurationTimes(int32_t& minutes, int32_t& seconds, int32_t& frames) const;
    void SetDurationTimes(int32_t minutes, int32_t seconds, int32_t frames);

    // The template filled in: the given format, else the object's template.
    // "#BN" is left out when the block is named like the source (or the
    // track) that the template shows already. With blockLabel the empty block
    // name shows "Block Name" (the preferences' preview).
    SString GetFormattedFilename(const SString& format, bool blockLabel) const;
    // False when the template holds a character that a file name must not.
    bool IsValid() const;

private:
    static SString ReplaceTagsInString(const SString& text, const std::vector<SReplaceTagItem>& items);

    SString m_Format;
    SString m_FCPFormat;
    SString m_SourceName;
    SString m_BlockName;
    SString m_TrackName;
    SString m_MarkerName;
    int32_t m_StartMinutes = 0;
    int32_t m_StartSeconds = 0;
    int32_t m_StartFrames = 0;
    int32_t m_DurationMinutes = 0;
    int32_t m_DurationSeconds = 0;
    int32_t m_DurationFrames = 0;
};
