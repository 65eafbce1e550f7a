/*
 * Builds the prefixed name of an exported file, taking off a generated beginning first.
 */
#include "SFileChooserBase.h"

#include "SAppInfo.h"

SFileChooserBase::~SFileChooserBase() = default;

SString SFileChooserBase::AddPrefixToFileName(const SString& prefix, const SString& name)
{
    if (prefix.IsEmpty())
        return name;

    SString base = name;
    const SString exportPrefix = SAppInfo::Get()->GetExportFilePrefix();
    // With the export prefix "Out" and the prefix "Demo", "Out12 a.wav" skips 3 + 2 characters and
    // the blank and becomes "Demo a.wav"; "Out0 a.wav" has no number above 0 and becomes "Demo
    // Out0 a.wav".
    if (!exportPrefix.IsEmpty() && name.Find(exportPrefix) == 0) {
        const std::u16string_view rest = name.View().substr(exportPrefix.Length());
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
            ++digits;
        // Only the digits that are there are skipped ("007" is three of them).
        if (digits > 0 && SString(rest.substr(0, digits)).GetLongValue() > 0) {
            size_t skip = exportPrefix.Length() + digits;
            if (skip < name.Length() && name.GetCharAtIndex(static_cast<uint32_t>(skip)) == u' ')
                ++skip;
            base = SString(name.View().substr(skip));
        }
    }
    return SString::Formatted(u"%s %s", prefix, base);
}
