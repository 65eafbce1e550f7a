// SCueInfo: the texts the interface shows of a cue.
#include "SCueInfo.h"

#include "REVOBase.h"
#include "SAppInfo.h"
#include "SBlockingMgr.h"
#include "SCueBlockingInfo.h"
#include "SLibSQLDatabase.h"
#include "SLibraryInfo.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SStringPak.h"
#include "SText.h"
#include "STimeParser.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const char16_t* const kSeparator = u", ";
// Closes the content span that is open and opens another, so it only fits where text already sits
// inside a span. The !TEMPO slot of the full page is such a place, and the span opened last is
// closed by the template's own end tag.
const char16_t* const kHtmlSection = u"</span><span class='content-inline'>";

// The page for a valid cue. Each token that starts with '!' needs an entry in the values of
// GetCombinedInfoHTML. Without one, a token stays visible in the page, or a shorter key takes its
// beginning: with no !TITLE_TEXT entry, !TITLE would match there and leave "_TEXT" behind.
const char16_t* const kFullTemplate =
    u"<html><head><style type='text/css'> body { margin: 4px; !FONTINFO } .label { font-weight: bold; position: "
    u"absolute; margin: 2px 0px 2px 0px; width: 25px; display: block; } .content-inline { font-weight: normal; "
    u"margin-left: 55px; padding: 2px; display: block; } .content-wrap { font-weight: normal; margin-left: 30px; "
    u"padding: 2px; display: block; } div { padding: 3px; padding-left: 0px; padding-right: 0px; "
    u"}</style></head><body><div class='description'> <span class='label'>!DESCRIPTION_TEXT</span><br><span "
    u"class='content-wrap'>!DESCRIPTION</span></div><div class='instruments'> <span "
    u"class='label'>!INSTRUMENTS_TEXT</span><br> <span class='content-wrap'>!INSTRUMENTS</span></div><div "
    u"class='composer'> <span class='label'>!COMPOSER_TEXT</span><br> <span "
    u"class='content-wrap'>!COMPOSER</span></div><div class='publisher'> <span "
    u"class='label'>!PUBLISHER_TEXT</span><br> <span class='content-wrap'>!PUBLISHER</span></div><div "
    u"class='company'> <span class='label'>!COMPANY_TEXT</span> <span "
    u"class='content-inline'>!COMPANY</span></div><div class='title'><span class='label'>!TITLE_TEXT</span> <span "
    u"class='content-inline'>!TITLE</span></div><div class='library'> <span class='label'>!ALBUM_TEXT</span> <span "
    u"class='content-inline'>!LIBRARY</span></div><div class='tempo'> <span class='label'>!TEMPO_TEXT</span> <span "
    u"class='content-inline'>!TEMPO</span></div></body></html>";

// The page for a cue that is not valid: description, title and album only. It has no slots for
// credits, company or tempo, so GetCombinedInfoHTML does not gather those values for it.
const char16_t* const kShortTemplate =
    u"<html><head><style type='text/css'> body { margin: 4px; !FONTINFO } .label { font-weight: bold; position: "
    u"absolute; margin: 2px 0px 2px 0px; width: 25px; display: block; } .content-inline { font-weight: normal; "
    u"margin-left: 55px; padding: 2px; } .content-wrap { font-weight: normal; margin-left: 30px; padding: 2px; "
    u"display: block; } div { padding: 3px; padding-left: 0px; padding-right: 0px; }</style></head><body><div "
    u"class='description'> <span class='label'>!DESCRIPTION_TEXT</span><br><span "
    u"class='content-wrap'>!DESCRIPTION</span></div><div class='title'> <span class='label'>Title:</span> <span "
    u"class='content-inline'>!TITLE</span></div><div class='library'> <span class='label'>Album:</span> <span "
    u"class='content-inline'>!LIBRARY</span></div></body></html>";

// Falls back to the key itself when there is no text object or no string pak, so a caller still
// has something to show.
SString Label(const char* key)
{
    SText* text = SText::Get();
    const auto strings = text ? text->GetStringPak("Cross\\LibraryMgr\\SCueInfo") : nullptr;
    return strings ? strings->GetString(key) : SString(key);
}

SString Join(const std::vector<SString>& words)
{
    return REVOBase::VectorToString(words, SString(kSeparator));
}

// Puts the separator after each word, not between words, so that the caller can append its next
// part directly. With most = 2 and the words a, b, c the text grows by "a, b, ". Fewer words than
// most is fine.
void AppendFirst(SString& text, const std::vector<SString>& words, size_t most)
{
    for (size_t i = 0; i < words.size() && i < most; ++i) {
        text += words[i];
        text += kSeparator;
    }
}

// The instruments joined with ", ", the composers and the publishers (one a line).
void Credits(long cueId, SString& instruments, SString& composers, SString& publishers)
{
    // Without a manager the instruments become empty, while the composers and publishers keep what
    // the caller passed in. Callers therefore hand over fresh strings.
    const SLibraryMgr* manager = SLibraryMgr::Get();
    SNameIdList words;
    std::vector<SString> names;
    if (manager && manager->GetDistinctWords(SCueIdList{cueId}, kWordInstrument, words))
        for (const auto& [word, id] : words)
            names.push_back(word);
    instruments = Join(names);
    if (manager) {
        manager->GetContributors(kContributorComposer, cueId, composers);
        manager->GetContributors(kContributorPublisher, cueId, publishers);
    }
}

SString LineFeedsToBreaks(SString text)
{
    text.ReplaceAll(SString(u"\n"), SString(u"<br>"));
    return text;
}

} // namespace

// Replaces each character once in a single pass, so the '&' of an entity just written is not
// escaped again: "a<b" becomes "a&lt;b". Line feeds pass through unchanged, which lets a caller
// turn them into breaks afterwards.
SString SCueInfo::EscapeHTML(const SString& text)
{
    std::u16string out;
    for (const char16_t c : text.Str()) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        default:
            out += c;
        }
    }
    return SString(std::move(out));
}

// Copies the text from left to right and swaps each known key for its value. Values go straight to
// the output and are not scanned again, so a cue name that contains "!TITLE" stays as it is. Keys
// must begin with '!' and must not be empty, since the position moves on by the key's length.
SString SCueInfo::FillPlaceholders(const SString& text, const std::vector<std::pair<SString, SString>>& values)
{
    std::vector<const std::pair<SString, SString>*> byLength;
    for (const auto& v : values)
        byLength.push_back(&v);
    // Longest key first, because some keys begin with another one: at "!TITLE_TEXT" the key
    // "!TITLE" would match too. The sort works on pointers, so the caller's list keeps its order.
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const auto* a, const auto* b) { return a->first.Str().size() > b->first.Str().size(); });
    const std::u16string& in = text.Str();
    std::u16string out;
    for (size_t i = 0; i < in.size();) {
        const std::pair<SString, SString>* match = nullptr;
        if (in[i] == u'!')
            for (const auto* v : byLength)
                if (in.compare(i, v->first.Str().size(), v->first.Str()) == 0) {
                    match = v;
                    break;
                }
        if (match) {
            out += match->second.Str();
            i += match->first.Str().size();
        } else {
            // A '!' that starts no known key is ordinary text and is copied like any other
            // character.
            out += in[i++];
        }
    }
    return SString(std::move(out));
}

// An invalid cue shows its bare name. Otherwise the export prefix and the ID follow in brackets:
// name "Dawn", prefix "AB" and ID 1234 give "Dawn (AB1234)". Without an application object the
// prefix is empty.
SString SCueInfo::GetTitle() const
{
    if (!IsValid())
        return m_Name;
    const SAppInfo* app = SAppInfo::Get();
    const SString prefix = app ? app->GetExportFilePrefix() : SString();
    return SString::Formatted(u"%s (%s%ld)", m_Name, prefix, m_ID);
}

// The stored description is used for English, and also when no text object exists to tell the
// language. In another language the text is built from the cue's words of all kinds, joined with
// commas, and is empty when the lookup fails.
SString SCueInfo::GetDescription() const
{
    SText* text = SText::Get();
    if (!text || text->GetLanguage() == kLanguageEnglish)
        return m_Description;
    std::vector<SString> words;
    const SLibraryMgr* manager = SLibraryMgr::Get();
    SNameIdList values;
    if (manager && manager->GetDistinctWords(SCueIdList{m_ID}, kWordAll, values))
        for (const auto& [word, id] : values)
            words.push_back(word);
    return Join(words);
}

namespace {

// Shared by the getters below; either output may be null when the caller does not want it. Outputs
// are cleared before the lookup, so a missing manager or a failed lookup leaves them empty and
// returns 0. Words and IDs are added in the same order, and the result is the number of entries.
long WordsOf(long cueId, eWordType kind, std::vector<SString>* words, std::vector<long>* ids)
{
    if (words)
        words->clear();
    if (ids)
        ids->clear();
    const SLibraryMgr* manager = SLibraryMgr::Get();
    SNameIdList values;
    if (!manager || !manager->GetDistinctWords(SCueIdList{cueId}, kind, values))
        return 0;
    for (const auto& [word, id] : values) {
        if (words)
            words->push_back(word);
        if (ids)
            ids->push_back(id);
    }
    return long(values.size());
}

} // namespace

long SCueInfo::GetInstruments(std::vector<SString>& words) const
{
    return WordsOf(m_ID, kWordInstrument, &words, nullptr);
}
long SCueInfo::GetInstrumentIDs(std::vector<long>& ids) const
{
    return WordsOf(m_ID, kWordInstrument, nullptr, &ids);
}
long SCueInfo::GetKeywords(std::vector<SString>& words) const
{
    return WordsOf(m_ID, kWordKey, &words, nullptr);
}
long SCueInfo::GetStyles(std::vector<SString>& words) const
{
    return WordsOf(m_ID, kWordStyle, &words, nullptr);
}
long SCueInfo::GetStylesIDs(std::vector<long>& ids) const
{
    return WordsOf(m_ID, kWordStyle, nullptr, &ids);
}

// Clears the list first, so without a manager the caller gets an empty list and not its old
// content.
void SCueInfo::GetComposerIDs(std::vector<long>& ids) const
{
    ids.clear();
    if (const SLibraryMgr* manager = SLibraryMgr::Get())
        manager->GetContributorIds(kContributorComposer, m_ID, ids);
}

// Builds a short description from the cue's words instead of its stored text. Music takes up to
// two styles, two instruments and two keywords, then intensity and tempo; sound effects take up to
// two styles and five keywords. Other types give an empty text.
SString SCueInfo::GetAlternateDescription() const
{
    std::vector<SString> styles, instruments, keywords;
    SString text;
    if (m_Type == kTypeMusic) {
        GetStyles(styles);
        GetInstruments(instruments);
        GetKeywords(keywords);
        AppendFirst(text, styles, 2);
        AppendFirst(text, instruments, 2);
        AppendFirst(text, keywords, 2);
        text += SLibraryMgr::IntensityToString(m_Intensity);
        text += kSeparator;
        text += SLibraryMgr::TempoDisplayString(m_TempoLow, m_TempoHigh, true);
    } else if (m_Type == kTypeSFX) {
        GetStyles(styles);
        GetKeywords(keywords);
        AppendFirst(text, styles, 2);
        AppendFirst(text, keywords, 5);
    }
    return text;
}

// Writes the length of one beat as seconds, frames and tenths of a frame. A tempo of 120 gives a
// beat of 0.5 seconds.
SString SCueInfo::FramesPerBeatText(float tempo)
{
    // Written as a negation so that a NaN tempo is turned away together with zero and negative
    // ones, before the division.
    if (!(tempo > 0.0f))
        return SString();
    const double beat = 60.0 / double(tempo);
    const STimeParser parser{STime(beat)};
    const int32_t seconds = parser.GetSeconds();
    const int32_t frames = parser.GetFrames(STimeParser::kFramesDefault);
    const double fraction = parser.GetFraction().GetDoubleValue();
    const double rate = double(STimeParser::GetActualFrameRate());
    // Takes the whole frames out of the second's fraction and scales the rest to tenths of a
    // frame. At a rate of 30, a tempo of 110 gives a beat of about 0.5455 seconds or 16.36 frames;
    // with 16 whole frames the rest gives 3, cut off and not rounded.
    const auto tenths = int32_t(std::trunc((fraction - frames / rate) * rate * 10.0));
    return SString::Formatted(u"%02d:%02d.%d", seconds, frames, tenths);
}

// Builds the tempo text line by line: the tempo itself, then the beat length for one tempo or for
// both ends of a range. With html set, each line feed is followed by the section markup. The texts
// themselves are not escaped here.
SString SCueInfo::GetTempoInfo(bool html) const
{
    std::vector<float> tempos;
    // A low tempo under 0.1 counts as no tempo, which also keeps zero out of the divisions below.
    // The high tempo counts only when it is more than 0.1 above the low one: 120 to 120.05 is one
    // tempo, 90 to 120 is two.
    if (m_TempoLow >= 0.1f) {
        tempos.push_back(m_TempoLow);
        if (m_TempoHigh - m_TempoLow > 0.1f)
            tempos.push_back(m_TempoHigh);
    }
    const SString section = html ? SString(kHtmlSection) : SString();
    SString text = SLibraryMgr::TempoDisplayString(m_TempoLow, m_TempoHigh, true);
    text += u"\n";
    text += section;
    if (tempos.size() == 1) {
        text += FramesPerBeatText(tempos[0]);
        text += u" Frames Per Beat\n";
        text += section;
        // The block line is only tried for an owned cue with a single tempo, and is left out when
        // no blocking is loaded or its beats per bar are not positive.
        const SCueBlockingInfo* blocking = m_Owned ? SBlockingMgr::Get()->LoadBlockingFile(*this) : nullptr;
        const int32_t beats = blocking ? blocking->GetBeatsPerBar() : 0;
        if (beats > 0) {
            // The length of one bar in seconds: 4 beats at tempo 120 are 4 * 60 / 120 = 2 seconds,
            // shown as "02:00 Block of 4 Beats".
            const STimeParser block{STime(beats * 60.0 / double(tempos[0]))};
            text += SString::Formatted(u"%02d:%02d", block.GetSeconds(), block.GetFrames(STimeParser::kFramesDefault));
            text += SString::Formatted(u" Block of %d Beats", beats);
        }
    } else if (tempos.size() == 2) {
        text += FramesPerBeatText(tempos[0]);
        text += u" Frames Per Beat\n";
        text += section;
        text += FramesPerBeatText(tempos[1]);
        text += u" Frames Per Beat";
    }
    return text;
}

SString SCueInfo::GetCombinedInfoHTML(SString fontFamily, SString fontSizePixels) const
{
    // Escaping must come before the breaks are put in; the other way round the "<br>" tags would
    // be escaped and show up as text.
    const auto escape = [](const SString& value) { return LineFeedsToBreaks(EscapeHTML(value)); };
    // Size 12 and family Arial give "font: 12px Arial", and a family alone gives "font: Arial".
    // With neither, the text stays empty and the !FONTINFO slot simply vanishes from the style
    // rule.
    SString font;
    if (!fontSizePixels.IsEmpty())
        font = SString::Formatted(u"font: %spx %s", fontSizePixels, fontFamily);
    else if (!fontFamily.IsEmpty())
        font = SString::Formatted(u"font: %s", fontFamily);
    // A font text is a style declaration: it may not close the rule or the style element.
    SString safeFont;
    for (const char16_t c : font.Str())
        if (c != u'{' && c != u'}' && c != u';' && c != u'<' && c != u'>')
            safeFont += c;

    std::vector<std::pair<SString, SString>> values{
        {u"!FONTINFO", safeFont},
        {u"!TITLE_TEXT", escape(Label("SCI_TITLE_TEXT"))},
        {u"!ALBUM_TEXT", escape(Label("SCI_ALBUM_TEXT"))},
        {u"!TEMPO_TEXT", escape(Label("SCI_TEMPO_TEXT"))},
        {u"!INSTRUMENTS_TEXT", escape(Label("SCI_INSTRUMENTS_TEXT"))},
        {u"!DESCRIPTION_TEXT", escape(Label("SCI_DESCRIPTION_TEXT"))},
        {u"!COMPOSER_TEXT", escape(Label("SCI_COMPOSER_TEXT"))},
        {u"!PUBLISHER_TEXT", escape(Label("SCI_PUBLISER_TEXT"))},
        {u"!COMPANY_TEXT", escape(Label("SCI_SOURCE_TEXT"))},
        {u"!TITLE", escape(GetTitle())},
        {u"!LIBRARY", escape(m_LibraryName)},
        {u"!DESCRIPTION", escape(GetDescription())},
    };
    if (IsValid()) {
        // The tempo's section separators are the page's own markup; only its texts are escaped.
        SString tempo = EscapeHTML(GetTempoInfo(false));
        tempo.ReplaceAll(SString(u"\n"), SString(u"\n") + SString(kHtmlSection));
        const auto lastSection = tempo.Str().rfind(kHtmlSection);
        // A tempo text that ends in a line feed, as with one tempo and no block line, now ends in
        // a separator that would open an empty section. Only a separator at the very end is cut
        // off; the earlier ones stay.
        if (lastSection != std::u16string::npos &&
            lastSection + std::u16string(kHtmlSection).size() == tempo.Str().size())
            tempo = SString(tempo.Str().substr(0, lastSection));
        SString instruments, composers, publishers;
        Credits(m_ID, instruments, composers, publishers);
        values.insert(values.end(), {{u"!COMPANY", escape(m_Company)},
                                     {u"!TEMPO", LineFeedsToBreaks(tempo)},
                                     {u"!INSTRUMENTS", escape(instruments)},
                                     {u"!COMPOSER", escape(composers)},
                                     {u"!PUBLISHER", escape(publishers)}});
    }
    return FillPlaceholders(SString(IsValid() ? kFullTemplate : kShortTemplate), values);
}

// Fills a flat list in which each label is followed by its value: three pairs for an invalid cue,
// eight for a valid one. A reader steps through it by two, so an entry must be added together with
// its partner. Values are plain text, not escaped for HTML.
void SCueInfo::GetCombinedInfoVector(std::vector<SString>& pairs) const
{
    pairs.clear();
    if (!IsValid()) {
        pairs = {Label("SCI_DESCRIPTION_TEXT"),
                 GetDescription(),
                 SString(u"Title:"),
                 GetTitle(),
                 SString(u"Album:"),
                 m_LibraryName};
        return;
    }
    SString instruments, composers, publishers;
    Credits(m_ID, instruments, composers, publishers);
    pairs = {Label("SCI_DESCRIPTION_TEXT"), GetDescription(), Label("SCI_INSTRUMENTS_TEXT"), instruments,
             Label("SCI_COMPOSER_TEXT"),    composers,        Label("SCI_PUBLISER_TEXT"),    publishers,
             Label("SCI_SOURCE_TEXT"),      m_Company,        Label("SCI_TITLE_TEXT"),       GetTitle(),
             Label("SCI_ALBUM_TEXT"),       m_LibraryName,    Label("SCI_TEMPO_TEXT"),       GetTempoInfo(false)};
}

namespace {

// The cue's own licence code when it is owned and has one, else the library's (its purchase licence for a
// cue that is not owned).
SString LicenseCodeFor(const SCueInfo& cue)
{
    if (cue.IsOwned() && !cue.GetLicenseCode().IsEmpty())
        return cue.GetLicenseCode();
    const SLibraryMgr* manager = SLibraryMgr::Get();
    SLibraryInfo library;
    // A library that cannot be found gives an empty code, which both callers take as "no licence".
    if (!manager || !manager->GetLibraryFromID(cue.GetLibraryID(), library))
        return SString();
    return cue.IsOwned() ? library.GetLicenseCode() : library.GetPurchaseLicenseCode();
}

} // namespace

SString SCueInfo::GetLicenseAgreement() const
{
    const SString code = LicenseCodeFor(*this);
    const SLibraryMgr* manager = SLibraryMgr::Get();
    SString text;
    // The text is handed out only after a successful lookup, so whatever a failed one left in it
    // is dropped.
    if (code.IsEmpty() || !manager || !manager->GetLicenseFromCode(code, text))
        return SString();
    return text;
}

SString SCueInfo::GetLicenseLink() const
{
    const SString code = LicenseCodeFor(*this);
    const SLibraryMgr* manager = SLibraryMgr::Get();
    SString link;
    // An empty link counts as none, so that no address is built around nothing.
    if (code.IsEmpty() || !manager || !manager->GetLicenseLinkFromCode(code, link) || link.IsEmpty())
        return SString();
    return SLocation::BuildHttpLink(link);
}
