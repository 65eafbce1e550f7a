/*
 * Splits the volume name off a disc path and maps the rate text to a format class by exact match.
 */
#include "SCueFile.h"

SString SCueFile::GetCDVolumeName() const
{
    const std::u16string_view path = m_CDPath.View();
    const size_t colon = path.find(u':');
    if (colon == std::u16string_view::npos)
        return SString();
    // "Disc1:a/b" gives "Disc1".
    return SString(path.substr(0, colon));
}

eFormatType SCueFile::FormatFromRate(const SString& rate)
{
    if (rate == u"22")
        return kFormat22k;
    if (rate == u"44")
        return kFormat44k;
    if (rate == u"48")
        return kFormat48k;
    return kFormatUndefined;
}
