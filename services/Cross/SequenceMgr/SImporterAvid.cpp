#include "SImporterAvid.h"

#include "SDataBlock.h"
#include "SElementBase.h"
#include "SFileSpec.h"
#include "STimeParser.h"

#include <cmath>
#include <string_view>

namespace {
// The text before the next tab from pos, which must be there and not be
// empty; pos moves past the tab.
bool TakeField(std::u16string_view text, size_t& pos, std::u16string_view& field)
{
    const size_t tab = text.find(u'\t', pos);
    if (tab == std::u16string_view::npos || tab == pos)
        return false;
    field = text.substr(pos, tab - pos);
    pos = tab + 1;
    return true;
}
} // namespace

bool SImporterAvid::GetImportOptions(const SBitFlags& /*options*/)
{
    return true;
}

bool SImporterAvid::IsFileTypeRecognized(const SFileSpec& file) const
{
    SString extension = file.GetFileNameExtension();
    extension.MakeLower();
    return extension == u"txt";
}

bool SImporterAvid::IsFormatRecognized(const SFileSpec& file)
{
    Close();
    m_File = file;
    m_Text.Clear();
    m_bLoaded = false;
    return true;
}

bool SImporterAvid::Load()
{
    if (m_bLoaded)
        return !m_Text.IsEmpty();
    m_bLoaded = true;
    // Read as bytes: the fields are told apart by their tabs, so nothing may
    // be trimmed from the file's ends.
    if (!Open(kReadPermission, true, m_File))
        return false;
    const int64_t size = GetFileSize();
    if (size <= 0 || size > kMaxFileBytes)
        return false;
    SDataBlock bytes;
    if (Read(bytes, static_cast<int32_t>(size), true) != size)
        return false;
    m_Text = SString::FromUTF8OrLatin1(
        std::string_view(reinterpret_cast<const char*>(bytes.GetPtr()), static_cast<size_t>(bytes.GetSize())));
    m_Pos = 0;
    return !m_Text.IsEmpty();
}

bool SImporterAvid::GetMarker(STime& time, SString& name)
{
    if (!Load())
        return false;
    const std::u16string_view text = m_Text.View();
    size_t pos = m_Pos;
    if (pos >= text.size())
        return false;
    std::u16string_view skipped, timecode, comment;
    if (!TakeField(text, pos, skipped) || !TakeField(text, pos, timecode) || !TakeField(text, pos, skipped) ||
        !TakeField(text, pos, skipped) || !TakeField(text, pos, comment))
        return false;
    const STime parsed = STimeParser::GetTime(SString(std::u16string(timecode)), STimeParser::kFramesDefault, true);
    // A timecode that gives no time on a timeline (the fields are read as
    // numbers, whatever they hold) is a malformed line too.
    if (!SElementBase::IsValidFileTime(parsed.GetDoubleValue()))
        return false;
    // The rest of the line goes, its line feed with it; a line feed right
    // after the comment's tab stays, as part of the next line's first field.
    if (pos < text.size() && text[pos] != u'\n') {
        const size_t lineFeed = text.find(u'\n', pos);
        if (lineFeed != std::u16string_view::npos)
            pos = lineFeed + 1;
    }
    m_Pos = pos;
    time = parsed;
    name = SString(std::u16string(comment));
    return true;
}
