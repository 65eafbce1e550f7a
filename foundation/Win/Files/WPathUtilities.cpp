/*
 * Splits one path text into folder, title, extension and arguments, and answers questions about it
 * from those parts or from the file system. SetPath does the parsing; the getters join the stored
 * parts again. The folder list and the argument list are filled on first use. Argument text and
 * argument list are two forms of the same data: changing the list clears the text and setting the
 * text clears the list, and the cleared form is rebuilt from the other when asked for. File
 * questions turn the parts into UTF-8 and ask the system afresh each time.
 */
#include "WPathUtilities.h"

#include "WMountTable.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kPathSep = u'/';
constexpr std::u16string_view kWhite = u" \t\r\n";

bool IsSep(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// Empty text stays empty, because a "/" added to it would turn "no folder" into the root folder.
std::u16string WithSep(std::u16string text)
{
    if (!text.empty() && !IsSep(text.back()))
        text.push_back(kPathSep);
    return text;
}

std::string ToNative(const std::u16string& text)
{
    return SString(std::u16string_view(text)).ToUTF8();
}

// Names from the system are UTF-8 as a rule; bytes that are not read as Latin-1 so
// that nothing is lost.
std::u16string FromNative(const std::string& text)
{
    SString s = SString::FromUTF8(text);
    // An empty result from bytes that were not empty is taken as the sign that they were not
    // UTF-8.
    if (s.IsEmpty() && !text.empty())
        s = SString::FromLatin1(text);
    return s.Str();
}

std::u16string TrimWhite(std::u16string_view text)
{
    const size_t first = text.find_first_not_of(kWhite);
    if (first == std::u16string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kWhite);
    return std::u16string(text.substr(first, last - first + 1));
}

char16_t AsciiLower(char16_t c)
{
    // Only A to Z change, so "Ä" and "ä" stay different in argument names.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has and
    // would run past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

// Removes "/", "-" and blanks from an argument name; the switch becomes "/" when a
// "/" went, then "-" when a "-" went, so that "-" wins.
std::u16string NormaliseName(std::u16string_view name, char& switchChar)
{
    // The characters go wherever they stand, not just in front: "--dry-run" gives "dryrun" with
    // switch "-". Without either sign switchChar keeps its value, so callers set it to "/"
    // beforehand.
    std::u16string out;
    bool slash = false, dash = false;
    for (char16_t c : name) {
        if (c == u'/')
            slash = true;
        else if (c == u'-')
            dash = true;
        else if (c != u' ')
            out.push_back(c);
    }
    if (slash)
        switchChar = '/';
    if (dash)
        switchChar = '-';
    return out;
}

std::vector<std::u16string> SplitSegments(std::u16string_view text)
{
    std::vector<std::u16string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(kPathSep, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        // Empty pieces are skipped, so "//a//b/" gives just "a" and "b". Callers that care about a
        // leading "/" or "//" must test the text themselves.
        if (end > start)
            out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Resolves "." and ".." lexically. A ".." above the root of an absolute path is
// dropped; above the start of a relative path it stays.
std::u16string Canonicalise(const std::u16string& text)
{
    const bool absolute = !text.empty() && text[0] == kPathSep;
    const bool folder = !text.empty() && text.back() == kPathSep;
    // Works as a stack: for "/a/./b/../c/" it holds a, then a and b, then a again, then a and c,
    // and the result is "/a/c/".
    std::vector<std::u16string> kept;
    for (auto& seg : SplitSegments(text)) {
        if (seg == u".")
            continue;
        if (seg == u"..") {
            // A kept ".." must not be taken away by the next one, otherwise "../../x" would shrink
            // to "x".
            if (!kept.empty() && kept.back() != u"..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(seg);
            continue;
        }
        kept.push_back(seg);
    }
    std::u16string out = absolute ? u"/" : u"";
    for (size_t i = 0; i < kept.size(); ++i) {
        out += kept[i];
        // The last segment gets a "/" only when the input ended with one, so a folder stays a
        // folder and a file name stays a file name.
        if (i + 1 < kept.size() || folder)
            out.push_back(kPathSep);
    }
    return out;
}

} // namespace

WPathUtilities::WPathUtilities() = default;

WPathUtilities::WPathUtilities(const SString& text, int folderFlag, int argumentsFlag)
{
    SetPath(text, folderFlag, argumentsFlag);
}

WPathUtilities::WPathUtilities(uint32_t source)
{
    SetPath(source);
}

// m_FullPathCache is left out on purpose of the list: it is rebuilt at each conversion to a
// pointer and belongs to the object that handed the pointer out.
WPathUtilities::WPathUtilities(const WPathUtilities& other)
    : m_GivenText(other.m_GivenText), m_DriveLabel(other.m_DriveLabel), m_Dirs(other.m_Dirs),
      m_DirsFilled(other.m_DirsFilled), m_Folder(other.m_Folder), m_Title(other.m_Title),
      m_Extension(other.m_Extension), m_ArgumentText(other.m_ArgumentText), m_Arguments(other.m_Arguments),
      m_Relative(other.m_Relative)
{
}

WPathUtilities::~WPathUtilities() = default;

WPathUtilities& WPathUtilities::operator=(const WPathUtilities& other)
{
    if (this != &other) {
        m_GivenText = other.m_GivenText;
        m_DriveLabel = other.m_DriveLabel;
        m_Dirs = other.m_Dirs;
        m_DirsFilled = other.m_DirsFilled;
        m_Folder = other.m_Folder;
        m_Title = other.m_Title;
        m_Extension = other.m_Extension;
        m_ArgumentText = other.m_ArgumentText;
        m_Arguments = other.m_Arguments;
        m_Relative = other.m_Relative;
    }
    return *this;
}

// Both flags are 0, so blanks belong to the path and the text after the last separator becomes the
// file name.
WPathUtilities& WPathUtilities::operator=(const char16_t* text)
{
    SetPath(SString(text), 0, 0);
    return *this;
}

WPathUtilities::operator const char16_t*() const
{
    // The pointer leads into this member, so a second conversion of the same object may invalidate
    // the first pointer, and a pointer taken from a temporary object ends with it.
    m_FullPathCache = GetPath(0, 0).Str();
    return m_FullPathCache.c_str();
}

SString WPathUtilities::ToPosixForm(const SString& text)
{
    std::u16string t = text.Str();
    const auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    // The letter goes only before a separator or at the end of the text: "C:\Music\a.wav" gives
    // "/Music/a.wav" and "C:" gives "/", while "C:a.wav" keeps its start, since a colon is legal
    // in a POSIX name.
    if (t.size() >= 2 && isLetter(t[0]) && t[1] == u':' && (t.size() == 2 || IsSep(t[2]))) {
        t.erase(0, 2);
        if (t.empty())
            t = u"/";
    }
    std::replace(t.begin(), t.end(), u'\\', kPathSep);
    return SString(std::move(t));
}

void WPathUtilities::SetPath(const SString& text, int folderFlag, int argumentsFlag)
{
    // Everything old goes first, so the early returns below leave an object with empty path parts
    // that still holds the given text and any arguments already cut off.
    Reset();
    m_GivenText = text.Str();
    std::u16string t = m_GivenText;

    // Arguments are cut off while the quotes are still there. In "/a b/x.wav" -v, with the path in
    // quotes, the blank inside is passed over, the one after the closing quote ends the path, and
    // "-v" becomes the argument text.
    if (argumentsFlag) {
        // The first blank outside double quotes ends the path, as a shell splits it.
        bool quoted = false;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == u'"')
                quoted = !quoted;
            else if (t[i] == u' ' && !quoted) {
                m_ArgumentText = TrimWhite(std::u16string_view(t).substr(i + 1));
                t.erase(i);
                break;
            }
        }
    }
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"')
        t = t.substr(1, t.size() - 2);
    if (t.empty())
        return;

    // Converted before the split, so that the search for the last separator needs to know "/"
    // alone.
    t = ToPosixForm(SString(std::move(t))).Str();
    const size_t lastSep = t.rfind(kPathSep);
    // The folder keeps its closing "/": "/music/a.wav" splits into "/music/" and "a.wav". Other
    // methods rely on this when they append a name or count segments.
    std::u16string folder = lastSep == std::u16string::npos ? std::u16string() : t.substr(0, lastSep + 1);
    const std::u16string name = lastSep == std::u16string::npos ? t : t.substr(lastSep + 1);
    // A leading dot starts a hidden name, not an extension.
    const size_t dot = name.rfind(u'.');
    const bool hasExt = dot != std::u16string::npos && dot > 0;
    const std::u16string title = hasExt ? name.substr(0, dot) : name;
    // ext still has its dot here, and the last dot decides: "a.tar.gz" gives title "a.tar" and ext
    // ".gz".
    const std::u16string ext = hasExt ? name.substr(dot) : std::u16string();
    // Checked before any part is stored, so an overlong path leaves all parts empty instead of
    // some of them filled. Lengths count UTF-16 units, not bytes.
    if (folder.size() > kMaxPathLength || title.size() > kMaxNameLength || ext.size() > kMaxNameLength)
        return;

    m_Folder = folder;
    // With the flag, "/music/old" becomes the folder "/music/old/" with no title; without it,
    // "old" is the title in "/music/".
    if (folderFlag) {
        if (!name.empty())
            m_Folder = WithSep(WithSep(m_Folder) + name);
    } else {
        // The limit of 5 below includes the dot: ".flac" has five characters and stays an
        // extension, ".backup" has seven and joins the title. The stored extension has no dot.
        m_Title = title;
        // Only extensions of at most four characters count; longer ones belong to
        // the title ("Notes.backup").
        if (ext.size() > 5)
            m_Title += ext;
        else if (!ext.empty())
            m_Extension = ext.substr(1);
    }
    // A bare name such as "a.wav" has no folder and so counts neither as relative nor as local.
    m_Relative = (!m_Folder.empty() && m_Folder[0] != kPathSep) ? 1 : 0;
}

void WPathUtilities::SetPath(uint32_t source)
{
    // A source that is neither of the two values leaves the object as it was, without a reset.
    if (source == kCommandLine) {
        // The kernel separates the arguments with zero bytes. They are joined into one line again
        // so that the text parser above can split it; if the file cannot be read, the line is
        // empty and the object ends up reset.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string line;
        size_t start = 0;
        while (start < raw.size()) {
            size_t end = raw.find('\0', start);
            if (end == std::string::npos)
                end = raw.size();
            std::u16string arg = FromNative(raw.substr(start, end - start));
            if (!line.empty())
                line.push_back(u' ');
            // Quotes go round an argument with a blank, because otherwise the parser would split
            // it in two.
            if (arg.find(u' ') != std::u16string::npos)
                arg = u"\"" + arg + u"\"";
            line += arg;
            start = end + 1;
        }
        SetPath(SString(std::move(line)), 0, 1);
    } else if (source == kExecutable) {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        // readlink adds no closing zero, so the length comes from n. A failed call gives an empty
        // text and thereby an empty path.
        SetPath(SString(FromNative(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0))), 0, 0);
    }
}

void WPathUtilities::SetFileName(const SString& name)
{
    // The joined text is parsed anew, so separators in name extend the folder, and the earlier
    // arguments and given text are replaced as well.
    SetPath(SString(m_Folder + name.Str()), 0, 0);
}

void WPathUtilities::SetFileExtension(const SString& extension)
{
    // Expected without the dot, which GetExtension puts in front: pass "wav", since ".wav" would
    // give "name..wav".
    m_Extension = extension.Str();
}

// Folder and arguments stay; with no title left, the object then answers as a folder path.
void WPathUtilities::RemoveFileName()
{
    m_Title.clear();
    m_Extension.clear();
}

void WPathUtilities::Reset()
{
    m_GivenText.clear();
    m_DriveLabel.clear();
    m_Folder.clear();
    m_Dirs.clear();
    // Must be cleared together with m_Dirs, otherwise FillDirArray would return early and the new
    // folder would seem to have no segments.
    m_DirsFilled = false;
    m_Title.clear();
    m_Extension.clear();
    m_ArgumentText.clear();
    m_Arguments.clear();
    m_Relative = 0;
}

SString WPathUtilities::GetDrive() const
{
    return SString();
}

SString WPathUtilities::GetDrivePath() const
{
    if (!IsLocalPath())
        return SString();
    const auto mount = WMountTable::MountFor(ToNative(m_Folder));
    // When the mount table gives no entry, the root stands in, since every local path lies below
    // it.
    return mount ? SString(FromNative(mount->mountPoint)) : SString(u"/");
}

void WPathUtilities::FillDirArray() const
{
    if (m_DirsFilled || m_Folder.empty())
        return;
    // A flag of its own is needed because the list of "/" is rightly empty, and emptiness could
    // not tell "filled" from "not yet filled".
    m_DirsFilled = true;
    // Skips the leading separators: "/music/old/" starts at 1 and gives "music" and "old",
    // "//server/share/" starts at 2 and gives "server" and "share". Unlike SplitSegments, a
    // doubled "/" further on yields an empty entry.
    const size_t start = m_Relative ? 0 : (IsNetworkPath() ? 2 : 1);
    size_t from = start;
    for (size_t i = start; i < m_Folder.size(); ++i) {
        if (m_Folder[i] == kPathSep) {
            m_Dirs.push_back(m_Folder.substr(from, i - from));
            from = i + 1;
        }
    }
}

SString WPathUtilities::GetDir(int32_t index) const
{
    if (index < 0)
        return SString(std::u16string_view(m_Folder));
    FillDirArray();
    return static_cast<size_t>(index) < m_Dirs.size() ? SString(std::u16string_view(m_Dirs[index])) : SString();
}

int32_t WPathUtilities::GetDirCount() const
{
    FillDirArray();
    return static_cast<int32_t>(m_Dirs.size());
}

SString WPathUtilities::GetLocation() const
{
    return SString(std::u16string_view(m_Folder));
}

SString WPathUtilities::GetFileTitle() const
{
    return SString(std::u16string_view(m_Title));
}

SString WPathUtilities::GetExtName() const
{
    return SString(std::u16string_view(m_Extension));
}

SString WPathUtilities::GetExtension() const
{
    // Without an extension there is no dot either, so GetFileName does not end in a stray ".".
    return m_Extension.empty() ? SString() : SString(u"." + m_Extension);
}

SString WPathUtilities::GetFileName() const
{
    return SString(m_Title + GetExtension().Str());
}

SString WPathUtilities::GetPath(int argumentsFlag, int givenTextFlag) const
{
    // This is the text as handed to SetPath, with its quotes, backslashes and arguments; later
    // changes to the extension or the arguments do not show in it.
    if (givenTextFlag)
        return SString(std::u16string_view(m_GivenText));
    std::u16string path = m_Folder + GetFileName().Str();
    if (argumentsFlag) {
        const SString args = GetArgument(-1, 0);
        if (!args.IsEmpty())
            path += u" " + args.Str();
    }
    return SString(std::move(path));
}

int WPathUtilities::IsFilePath() const
{
    // Decided by the text alone: "/music/old" is a file path even if a folder of that name exists
    // on disk, while an empty object counts as a folder path.
    return m_Title.empty() ? 0 : 1;
}

int WPathUtilities::IsFolderPath() const
{
    return m_Title.empty() ? 1 : 0;
}

int WPathUtilities::IsLocalPath() const
{
    return (!m_Folder.empty() && m_Folder[0] == kPathSep && !IsNetworkPath()) ? 1 : 0;
}

int WPathUtilities::IsRelativePath() const
{
    return m_Relative;
}

int WPathUtilities::IsNetworkPath() const
{
    return (m_Folder.size() >= 2 && m_Folder[0] == kPathSep && m_Folder[1] == kPathSep) ? 1 : 0;
}

void WPathUtilities::SetArguments(const SString& text)
{
    // The list must be emptied, because FillArgArray takes a list with entries as up to date and
    // would ignore the new text.
    m_Arguments.clear();
    m_ArgumentText = text.Str();
}

void WPathUtilities::FillArgArray() const
{
    if (!m_Arguments.empty() || m_ArgumentText.empty())
        return;
    // The added blank ends the last token, so the loop needs no special case for it.
    std::u16string work = TrimWhite(m_ArgumentText) + u" ";
    std::u16string name, value;
    // A bare value arrives with an empty name and gets the default switch "/".
    const auto append = [&](const std::u16string& pendingName, const std::u16string& pendingValue) {
        char sw = '/';
        std::u16string normalised = NormaliseName(pendingName, sw);
        m_Arguments.emplace_back(sw, SString(std::move(normalised)), SString(std::u16string_view(pendingValue)));
    };
    // Each round takes one token off the front. For -o "my file.wav" x, the first round keeps "-o"
    // as pending name, the second adds name "o" with value "my file.wav", and the third adds "x"
    // with no name.
    for (;;) {
        const size_t pos = work.find_first_of(u" \"");
        if (pos == std::u16string::npos)
            break;
        size_t cut = pos;
        if (work[pos] == u'"') {
            // Without a closing quote the loop ends here, and only a name still pending is added.
            const size_t close = work.find(u'"', pos + 1);
            if (close == std::u16string::npos)
                break;
            value = work.substr(pos + 1, close - pos - 1);
            cut = close;
        } else {
            const std::u16string token = work.substr(0, pos);
            // An unquoted token that begins with "/" or "-" is read as a name; when another name
            // is still pending, that one is added first without a value.
            if (!token.empty() && (token[0] == u'/' || token[0] == u'-')) {
                if (!name.empty())
                    append(name, std::u16string());
                name = token;
            } else {
                value = token;
            }
        }
        if (!value.empty()) {
            append(name, value);
            name.clear();
            value.clear();
        }
        work.erase(0, cut + 1);
        // When no character but blanks is left, the search gives npos, which min turns into the
        // whole length.
        work.erase(0, std::min(work.size(), work.find_first_not_of(kWhite)));
    }
    if (!name.empty())
        append(name, std::u16string());
}

int32_t WPathUtilities::GetArgCount() const
{
    FillArgArray();
    return static_cast<int32_t>(m_Arguments.size());
}

SString WPathUtilities::GetArgument(int32_t index, int nameFlag) const
{
    if (index < 0) {
        // An empty text means that the list may have been changed, so the text is written from it:
        // switch "-", name "o" and value "my file.wav" give -o "my file.wav", with quotes because
        // of the blank.
        if (m_ArgumentText.empty()) {
            std::u16string text;
            for (const auto& arg : m_Arguments) {
                if (!arg.m_Name.IsEmpty())
                    text += u" " + std::u16string(1, static_cast<char16_t>(arg.m_Switch)) + arg.m_Name.Str();
                if (!arg.m_Value.IsEmpty()) {
                    const bool blank = arg.m_Value.Str().find(u' ') != std::u16string::npos;
                    text += blank ? u" \"" + arg.m_Value.Str() + u"\"" : u" " + arg.m_Value.Str();
                }
            }
            // Each piece was added with a blank in front, so the first one leaves a blank to
            // remove.
            text.erase(0, std::min(text.size(), text.find_first_not_of(u' ')));
            m_ArgumentText = text;
        }
        return SString(std::u16string_view(m_ArgumentText));
    }
    FillArgArray();
    if (static_cast<size_t>(index) >= m_Arguments.size())
        return SString();
    return nameFlag ? m_Arguments[index].m_Name : m_Arguments[index].m_Value;
}

int32_t WPathUtilities::FindArgument(const SString& name) const
{
    char sw = '/';
    const std::u16string wanted = NormaliseName(name.Str(), sw);
    // Bare values have empty names, so an empty search name would otherwise match the first of
    // them.
    if (wanted.empty())
        return -1;
    FillArgArray();
    for (size_t i = 0; i < m_Arguments.size(); ++i) {
        char other = '/';
        // Switch and case do not matter: "/Volume", "-volume" and "volume" find the same entry,
        // and the first match wins.
        if (EqualsIgnoreCase(NormaliseName(m_Arguments[i].m_Name.Str(), other), wanted))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void WPathUtilities::AddSetArgument(const SString& name, const SString& value)
{
    const int32_t index = FindArgument(name);
    if (index >= 0) {
        // Only the value changes; the entry keeps its place, its switch and the spelling of its
        // name.
        m_Arguments[index].m_Value = value;
    } else {
        char sw = '/';
        std::u16string normalised = NormaliseName(name.Str(), sw);
        m_Arguments.emplace_back(sw, SString(std::move(normalised)), value);
    }
    // The text is rebuilt from the list, so that it always shows the list's values.
    m_ArgumentText.clear();
}

void WPathUtilities::RemoveArgument(int32_t index)
{
    // The list must be filled before the index is checked, since it may still exist only as text.
    FillArgArray();
    if (index < 0 || static_cast<size_t>(index) >= m_Arguments.size())
        return;
    m_Arguments.erase(m_Arguments.begin() + index);
    // If the old text stayed after the last entry went, FillArgArray would parse it again and
    // bring the removed argument back.
    m_ArgumentText.clear();
}

SString WPathUtilities::AddBackSlash(const char16_t* text, int /*slashFlag*/)
{
    return SString(WithSep(text ? std::u16string(text) : std::u16string()));
}

SString WPathUtilities::RemoveBackSlash(const char16_t* text)
{
    std::u16string t = text ? std::u16string(text) : std::u16string();
    // One separator goes and no more, so "/" becomes empty and "a//" becomes "a/".
    if (!t.empty() && IsSep(t.back()))
        t.pop_back();
    return SString(std::move(t));
}

std::string WPathUtilities::NativePath() const
{
    return ToNative(GetPath(0, 0).Str());
}

std::string WPathUtilities::NativeLocation() const
{
    return ToNative(m_Folder);
}

int WPathUtilities::ExistFile() const
{
    if (IsFolderPath())
        return 0;
    struct stat info {};
    // stat follows links, so a link whose target is gone counts as missing.
    return ::stat(NativePath().c_str(), &info) == 0 ? 1 : 0;
}

int WPathUtilities::ExistLocation() const
{
    struct stat info {};
    // An empty folder text gives 0; it does not stand for the current folder.
    return (!m_Folder.empty() && ::stat(NativeLocation().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ? 1 : 0;
}

int WPathUtilities::Exists() const
{
    return IsFilePath() ? ExistFile() : ExistLocation();
}

bool WPathUtilities::FillFileInfoStruct(struct stat& info) const
{
    info = {};
    if (!IsFilePath())
        return false;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer. As the file is really
    // opened, one that this process may not read fails here, and so do the size and time
    // questions.
    const int fd = ::open(NativePath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A folder can be opened for reading too, hence the extra test. On failure info is zeroed, so
    // callers see no half-filled values.
    const bool ok = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    if (!ok)
        info = {};
    return ok;
}

bool WPathUtilities::GetFileSize(uint64_t& size) const
{
    struct stat info {};
    const bool ok = FillFileInfoStruct(info);
    size = ok ? static_cast<uint64_t>(info.st_size) : 0;
    return ok;
}

bool WPathUtilities::GetFileTime(time_t& time, int which) const
{
    struct stat info {};
    if (!FillFileInfoStruct(info)) {
        time = 0;
        return false;
    }
    time = which == 2 ? info.st_mtime : which == 0 ? info.st_ctime : info.st_atime;
    if (which == 0) {
        struct statx extra {};
        // statx can succeed without a birth time, so the mask is checked as well; otherwise the
        // status change time set above stays.
        if (::statx(AT_FDCWD, NativePath().c_str(), 0, STATX_BTIME, &extra) == 0 && (extra.stx_mask & STATX_BTIME))
            time = static_cast<time_t>(extra.stx_btime.tv_sec);
    }
    // Times before 1900-01-01 cannot be held as calendar times.
    constexpr time_t kYear1900 = -2208988800LL;
    // The limit is 25567 days of 86400 seconds before 1970. An earlier time gives 0 but still
    // returns true, because the file itself could be read.
    if (time < kYear1900)
        time = 0;
    return true;
}

int WPathUtilities::IsFileReadOnly() const
{
    struct stat info {};
    if (!FillFileInfoStruct(info))
        return 0;
    // Both tests are needed: access succeeds for root even where the write bits are missing, and
    // the owner bit says nothing about a read-only mount. A file that cannot be opened gives 0
    // above, so 0 does not prove that it can be written.
    return ((info.st_mode & S_IWUSR) == 0 || ::access(NativePath().c_str(), W_OK) != 0) ? 1 : 0;
}

SString WPathUtilities::GetDriveLabel(int serverFlag) const
{
    // Only a label that is not empty counts as cached; a volume without one is looked up at each
    // call.
    if (!m_DriveLabel.empty() || m_Relative)
        return SString(std::u16string_view(m_DriveLabel));
    if (IsNetworkPath()) {
        FillDirArray();
        // The first segment is the server, since FillDirArray skips both leading separators.
        if (serverFlag && !m_Dirs.empty())
            m_DriveLabel = m_Dirs[0];
        return SString(std::u16string_view(m_DriveLabel));
    }
    if (IsLocalPath()) {
        if (const auto mount = WMountTable::MountFor(ToNative(m_Folder)))
            m_DriveLabel = FromNative(WMountTable::Label(*mount));
    }
    return SString(std::u16string_view(m_DriveLabel));
}

SString WPathUtilities::GetLongPath() const
{
    return Exists() ? GetPath(0, 0) : SString();
}

SString WPathUtilities::GetShortPath() const
{
    return GetLongPath();
}

SString WPathUtilities::GetAbsolutePath(const SString& base) const
{
    const std::u16string path = GetPath(0, 0).Str();
    // An empty result also means "already absolute", so callers must use GetPath in that case. The
    // text is tested instead of m_Relative so that a bare "a.wav" can be resolved too.
    if (path.empty() || path[0] == kPathSep || base.IsEmpty())
        return SString();
    // The base counts as a folder even without a closing "/": "../Music/a.wav" against
    // "/home/Sets" becomes "/home/Sets/../Music/a.wav" and then "/home/Music/a.wav".
    const std::u16string joined = WithSep(ToPosixForm(base).Str()) + path;
    std::u16string result = Canonicalise(joined);
    // Measured after resolving, as removed ".." parts can bring a long text under the limit.
    if (result.size() > kMaxPathLength)
        return SString();
    return SString(std::move(result));
}

SString WPathUtilities::GetRelativePath(const SString& base) const
{
    const std::u16string from = WithSep(ToPosixForm(base).Str());
    // Both sides must be absolute, because two texts without a common root cannot be compared.
    if (m_Folder.empty() || m_Folder[0] != kPathSep || from.empty() || from[0] != kPathSep)
        return SString();
    const bool network = IsNetworkPath();
    const bool fromNetwork = from.size() >= 2 && from[1] == kPathSep;
    if (network != fromNetwork)
        return SString();
    const auto fromSegs = SplitSegments(Canonicalise(from));
    const auto toSegs = SplitSegments(Canonicalise(m_Folder));
    // Two network paths are related only within one share.
    if (network && (fromSegs.size() < 2 || toSegs.size() < 2 || fromSegs[0] != toSegs[0] || fromSegs[1] != toSegs[1]))
        return SString();
    // Folder "/home/Music/Sub/" against base "/home/Sets" shares one segment, so one "../" leaves
    // "Sets" and "Music/Sub/" follows, which gives "../Music/Sub/a.wav". Segments compare with
    // case, and the disk is not asked.
    size_t common = 0;
    while (common < fromSegs.size() && common < toSegs.size() && fromSegs[common] == toSegs[common])
        ++common;
    std::u16string result;
    for (size_t i = common; i < fromSegs.size(); ++i)
        result += u"../";
    for (size_t i = common; i < toSegs.size(); ++i)
        result += toSegs[i] + u"/";
    result += GetFileName().Str();
    // Happens when the path is the base folder itself and has no file name; "./" keeps the form of
    // a folder path.
    if (result.empty())
        result = u"./";
    return SString(std::move(result));
}
