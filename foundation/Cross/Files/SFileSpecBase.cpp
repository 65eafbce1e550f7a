#include "SFileSpecBase.h"

#include "SFileOps.h"
#include "SFileSpec.h"
#include "SRawFile.h"

#include <algorithm>

namespace {

// Characters that are escaped in URL parameter values, "%" first so that the
// escapes added later are not escaped again.
constexpr std::pair<char16_t, const char16_t*> kURLEscapes[] = {
    {u'%', u"%25"}, {u'$', u"%24"}, {u'&', u"%26"}, {u'+', u"%2B"}, {u',', u"%2C"}, {u'/', u"%2F"},  {u':', u"%3A"},
    {u';', u"%3B"}, {u'=', u"%3D"}, {u'?', u"%3F"}, {u'@', u"%40"}, {u' ', u"%20"}, {u'\\', u"%5C"}, {u'"', u"%22"},
    {u'<', u"%3C"}, {u'>', u"%3E"}, {u'#', u"%23"}, {u'{', u"%7B"}, {u'}', u"%7D"}, {u'|', u"%7C"},  {u'^', u"%5E"},
    {u'~', u"%7E"}, {u'[', u"%5B"}, {u']', u"%5D"}, {u'`', u"%60"}};

std::u16string EscapeURLValue(std::u16string_view value)
{
    std::u16string out;
    out.reserve(value.size());
    for (char16_t c : value) {
        const auto* escape = std::find_if(std::begin(kURLEscapes), std::end(kURLEscapes),
                                          [c](const auto& entry) { return entry.first == c; });
        if (escape != std::end(kURLEscapes))
            out += escape->second;
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

SFileSpecBase::~SFileSpecBase() = default;

bool SFileSpecBase::IsWritable() const
{
    if (IsRemote() || !IsFolder())
        return false;
    SFileSpec probe(GetPath(), true);
    probe.AppendToPath(SString(u"SJSharksRule"), false);
    probe.MakeUnique();
    bool opened = false;
    {
        SRawFile file;
        opened = file.Open(kReadWritePermission, false, probe);
        file.Close();
    }
    // The probe goes whether or not it was created: a folder is never left littered.
    if (probe.IsFile())
        SFileOps(probe).Delete(nullptr);
    return opened;
}

void SFileSpecBase::MakeUnique()
{
    // A URL always "exists"; numbering it would never end.
    if (IsRemote())
        return;
    const SString base = GetFileNameNoExtension().TrimUniqueSuffix();
    const SString extension = GetFileNameExtension();
    for (uint64_t n = 2; Exists(); ++n) {
        SetFileName(base + SString(u"(") + SString(n) + SString(u")"));
        if (!extension.IsEmpty())
            SetFileNameExtension(extension);
    }
}

bool SFileSpecBase::AppendURLParameter(const SString& name, const SString& encodedValue)
{
    std::u16string url = GetURL().Str();
    bool justAdded = false;
    if (url.find(u'?') == std::u16string::npos) {
        url.push_back(u'?');
        justAdded = true;
    }
    std::u16string parameter = (justAdded || url.back() == u'?') ? u"" : u"&";
    parameter += name.Str() + u"=" + encodedValue.Str();
    if (url.size() + parameter.size() > kMaxURLLength)
        return false;
    SetPath(SString(url + parameter), false);
    return true;
}

bool SFileSpecBase::AddURLParam(const SString& name, const SString& value)
{
    if (name.IsEmpty() || value.IsEmpty())
        return false;
    return AppendURLParameter(name, SString(EscapeURLValue(value.View())));
}

bool SFileSpecBase::AddURLParam(const SString& name, int32_t number)
{
    if (name.IsEmpty())
        return false;
    return AppendURLParameter(name, SString(number));
}

SString SFileSpecBase::GetLongExtension() const
{
    const SString name = GetFileName();
    const int32_t dot = name.ReverseFind(u'.');
    if (dot < 0 || static_cast<uint32_t>(dot) + 1 >= name.Length())
        return SString();
    return name.Middle(static_cast<uint32_t>(dot) + 1, 0);
}

bool SFileSpecBase::IsInFolder(const SFileSpec& folder) const
{
    if (!folder.IsFolder())
        return false;
    const SString prefix = folder.GetPath();
    const SString path = GetPath();
    return path.View().substr(0, prefix.Length()) == prefix.View();
}

bool SFileSpecBase::operator!=(const SFileSpec& other) const
{
    return !(*this == other);
}

bool SFileSpecBase::IsNameWithinFolder(const SString& name)
{
    const std::u16string_view text = name.View();
    return !text.empty() && text != u"." && text != u".." &&
           text.find_first_of(u"/\\", 0) == std::u16string_view::npos && text.find(u'\0') == std::u16string_view::npos;
}

SString SFileSpecBase::String2ValidFileName(const SString& text)
{
    std::u16string out = text.Str();
    for (char16_t& c : out) {
        if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            c = u'-';
    }
    return SString(std::move(out));
}
