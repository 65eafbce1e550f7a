#include "SLibraryXMLDefs.h"

#include <array>

#include "SStringPak.h"
#include "SText.h"

namespace {

constexpr std::array<const char16_t*, 7> kStoredNames = {u"Undefined",      u"22k",      u"44k", u"48k", u"Streaming",
                                                         u"LocalAndLocked", u"User File"};
// Keys of the localized names; the format without one has an empty key.
constexpr std::array<const char*, 7> kTextKeys = {"TEXT_FORMAT_UNDEFINED", "TEXT_FORMAT_22K",       "TEXT_FORMAT_44K",
                                                  "TEXT_FORMAT_48K",       "TEXT_FORMAT_STREAMING", "",
                                                  "TEXT_FORMAT_USERFORMAT"};

bool InRange(eFormatType format)
{
    return format >= kFormatUndefined && format <= kFormatUserFile;
}

using NameTable = std::array<SString, 7>;

NameTable LoadLocalizedNames()
{
    NameTable names;
    SText* text = SText::Get();
    const auto strings = text ? text->GetStringPak("Cross\\LibraryMgr\\SLibraryXMLDefs") : nullptr;
    if (!strings)
        return names;
    for (size_t i = 0; i < names.size(); ++i)
        if (*kTextKeys[i])
            names[i] = strings->GetString(kTextKeys[i]);
    return names;
}

} // namespace

SString FormatToString(eFormatType format)
{
    return InRange(format) ? SString(kStoredNames[format]) : SString();
}

eFormatType StringToFormat(const SString& text)
{
    for (int format = kFormat22k; format <= kFormatUserFile; ++format)
        if (text == kStoredNames[static_cast<size_t>(format)])
            return static_cast<eFormatType>(format);
    return kFormatUndefined;
}

SString FormatToFriendlyName(eFormatType format)
{
    static const NameTable names = LoadLocalizedNames();
    return InRange(format) ? names[format] : SString();
}

SString TranslatedFormatToString(eFormatType format)
{
    static const NameTable names = LoadLocalizedNames();
    return InRange(format) ? names[format] : SString();
}
