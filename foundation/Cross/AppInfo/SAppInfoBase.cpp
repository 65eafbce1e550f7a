/*
 * Turns the dotted version string into numbers in two ways: one decimal for GetVersion, and a list
 * of whole parts that CompareVersions walks pairwise. It also maps the export prefix type to its
 * text.
 */
#include "SAppInfoBase.h"

#include <algorithm>

void SAppInfoBase::SetExportFilePrefix(eExportFilePrefixType type)
{
    if (type == kExportFilePrefixKWB)
        m_ExportFilePrefix = SString(u"KWB_");
    else if (type == kExportFilePrefixTNR)
        m_ExportFilePrefix = SString(u"TNR_");
}

double SAppInfoBase::GetVersion() const
{
    SString text = GetVersionString();
    double result = text.GetLongValue();
    int32_t dot = text.Find(SString(u"."));
    for (double divisor = 10; dot >= 0 && divisor < 101; divisor *= 10) {
        text = text.Middle(static_cast<uint32_t>(dot + 1), 0);
        result += text.GetLongValue() / divisor;
        dot = text.Find(SString(u"."));
    }
    return result;
}

std::vector<uint32_t> SAppInfoBase::VersionParts(const SString& version)
{
    std::vector<uint32_t> parts;
    const std::u16string& text = version.Str();
    size_t pos = 0;
    while (pos < text.size()) {
        uint64_t v = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            // A huge part stays at the 32-bit maximum instead of wrapping round to a small number.
            v = std::min<uint64_t>(v * 10 + (text[pos] - u'0'), 0xFFFFFFFFu);
            ++pos;
        }
        parts.push_back(static_cast<uint32_t>(v));
        // Anything but a dot ends the list: 6.10b.2 gives 6 and 10.
        if (pos >= text.size() || text[pos] != u'.')
            break;
        ++pos;
    }
    return parts;
}

int32_t SAppInfoBase::CompareVersions(const SString& a, const SString& b)
{
    const auto pa = VersionParts(a), pb = VersionParts(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const uint32_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
