#include "SString.h"

#include "SStringFormatter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsHighSurrogate(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The UTF-8 sequence at in[i]: its length and code point, or 0 when the bytes
// there are not a valid sequence (overlong forms, encoded surrogates, values
// above U+10FFFF and truncated sequences are refused).
size_t DecodeUTF8Sequence(std::string_view in, size_t i, uint32_t& cp)
{
    const unsigned char b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t extra = 0;
    uint32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + extra >= in.size())
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char b = static_cast<unsigned char>(in[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return extra + 1;
}

void AppendUTF16(uint32_t cp, std::u16string& out)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// The code point at in[i], advancing i past it; an unpaired surrogate is
// returned as its own value.
uint32_t NextCodePoint(std::u16string_view in, size_t& i)
{
    const uint32_t u = in[i++];
    if (IsHighSurrogate(u) && i < in.size() && IsLowSurrogate(in[i]))
        return 0x10000 + ((u - 0xD800) << 10) + (uint32_t(in[i++]) - 0xDC00);
    return u;
}

// UTF-8 to UTF-16. Strict: false at the first invalid sequence. Lenient: each
// byte that begins no valid sequence becomes U+FFFD.
bool DecodeUTF8(std::string_view in, std::u16string& out, bool lenient = false)
{
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        uint32_t cp = 0;
        const size_t n = DecodeUTF8Sequence(in, i, cp);
        if (n == 0) {
            if (!lenient)
                return false;
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        AppendUTF16(cp, out);
        i += n;
    }
    return true;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
void EncodeUTF8(std::u16string_view in, std::string& out)
{
    out.clear();
    out.reserve(in.size() * 3);
    for (size_t i = 0; i < in.size();) {
        uint32_t cp = NextCodePoint(in, i);
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

// Reads blanks, an optional sign and decimal digits; magnitude saturates at limit.
// Returns false when there are no digits.
bool ParseUnsigned(std::u16string_view t, uint64_t limit, bool& negative, uint64_t& magnitude, bool& overflow)
{
    size_t i = 0;
    while (i < t.size() && IsBlank(t[i]))
        ++i;
    negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    magnitude = 0;
    overflow = false;
    bool any = false;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        any = true;
        const uint64_t digit = t[i] - u'0';
        if (overflow)
            continue;
        if (magnitude > (limit - digit) / 10) {
            overflow = true;
            magnitude = limit;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    return any;
}

} // namespace

SFormatArg::SFormatArg(const SString& v) : kind(kText), text(v.View()) {}

// Ready before any static initialiser of any library runs, so that they may use it.
// GCC evaluates std::u16string's constructor at compile time, so the string is
// constant-initialised. Clang (14) cannot with GCC's library; there it is the
// first dynamic initialiser of this library, and every library that uses it is
// loaded, and initialised, after this one.
#if defined(__clang__)
[[gnu::init_priority(101)]] const SString SString::s_BlankString;
#else
constinit const SString SString::s_BlankString;
#endif

SString::SString(const SString& other) : SStringBase(), m_Text(other.m_Text) {}
SString::SString(SString&& other) noexcept : SStringBase(), m_Text(std::move(other.m_Text)) {}
SString::SString(const juce::String& text)
{
    AssignJuceString(text);
}
SString::SString(int32_t value)
{
    AssignLong(value);
}
SString::SString(uint32_t value)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof(buf), value);
    m_Text.assign(buf, r.ptr);
}
SString::SString(double value)
{
    SStringFormatter::AppendFixed(m_Text, value, 10);
}
SString::SString(const char16_t* text)
{
    if (text)
        m_Text = text;
}
SString::SString(uint64_t value)
{
    AssignUInt64(value);
}
SString::SString(int64_t value)
{
    SStringFormatter::AppendInteger(m_Text, value);
}
SString::SString(char16_t unit) : m_Text(1, unit) {}
SString::SString(std::u16string_view text) : m_Text(text) {}
SString::SString(std::u16string&& text) noexcept : m_Text(std::move(text)) {}
SString::SString(const std::u16string& text) : m_Text(text) {}
SString::SString(const char* utf8)
{
    AssignMultiByteString(utf8);
}
SString::~SString() = default;

SString SString::FromUTF8(std::string_view utf8)
{
    SString s;
    if (!DecodeUTF8(utf8, s.m_Text))
        s.m_Text.clear();
    return s;
}

std::string SString::ToUTF8() const
{
    std::string out;
    EncodeUTF8(m_Text, out);
    return out;
}

SString SString::FromUTF8OrLatin1(std::string_view bytes)
{
    SString s;
    if (!DecodeUTF8(bytes, s.m_Text))
        return FromLatin1(bytes);
    return s;
}

SString SString::FromUTF8Lenient(std::string_view utf8)
{
    SString s;
    DecodeUTF8(utf8, s.m_Text, true);
    return s;
}

SString SString::FromUTF16Bytes(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    return SString(std::move(units));
}

std::u32string SString::ToCodePoints(std::u16string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        out.push_back(NextCodePoint(text, i));
    return out;
}

SString SString::FromCodePoints(std::u32string_view codePoints)
{
    SString s;
    s.m_Text.reserve(codePoints.size());
    for (const char32_t cp : codePoints)
        AppendUTF16(cp <= 0x10FFFF ? uint32_t(cp) : 0xFFFDu, s.m_Text);
    return s;
}

bool SString::IsWellFormed() const
{
    for (size_t i = 0; i < m_Text.size();) {
        const uint32_t cp = NextCodePoint(m_Text, i);
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return false;
    }
    return true;
}

SString SString::FromLatin1(std::string_view latin1)
{
    SString s;
    s.m_Text.reserve(latin1.size());
    for (char c : latin1)
        s.m_Text.push_back(static_cast<unsigned char>(c));
    return s;
}

std::string SString::ToLatin1() const
{
    std::string out;
    out.reserve(m_Text.size());
    for (char16_t u : m_Text)
        out.push_back(u <= 0xFF ? static_cast<char>(u) : '?');
    return out;
}

uint32_t SString::Length() const
{
    return static_cast<uint32_t>(m_Text.size());
}
bool SString::IsEmpty() const
{
    return m_Text.empty();
}
void SString::Clear()
{
    m_Text.clear();
}
bool SString::IsValid() const
{
    return !m_Text.empty();
}

void SString::AssignCString(const char* text, int32_t length)
{
    m_Text.clear();
    if (!text)
        return;
    if (length == -1) {
        for (const char* p = text; *p; ++p)
            m_Text.push_back(static_cast<unsigned char>(*p));
        return;
    }
    for (int32_t i = 0; i < length && text[i]; ++i)
        m_Text.push_back(static_cast<unsigned char>(text[i]));
}

void SString::AssignCTString(const char16_t* text)
{
    *this = text;
}

void SString::AssignPtr(const char16_t* data, uint32_t count)
{
    if (!data) {
        m_Text.clear();
        return;
    }
    m_Text.assign(data, count);
}

void SString::AssignChar(char16_t unit)
{
    m_Text.assign(1, unit);
}

void SString::AssignLong(int32_t value)
{
    m_Text.clear();
    SStringFormatter::AppendInteger(m_Text, value);
}

void SString::AssignMultiByteString(const char* utf8)
{
    if (!utf8)
        return;
    if (!DecodeUTF8(std::string_view(utf8), m_Text))
        m_Text.clear();
}

void SString::AssignUInt64(uint64_t value)
{
    m_Text.clear();
    SStringFormatter::AppendInteger(m_Text, static_cast<int64_t>(value));
}

void SString::FormatArgs(const char16_t* format, const SFormatArg* args, size_t count)
{
    std::u16string out;
    SStringFormatter::Append(out, format, args, count);
    m_Text = std::move(out);
}

void SString::FormatArgs(const char16_t* format, std::initializer_list<SFormatArg> args)
{
    FormatArgs(format, args.begin(), args.size());
}

void SString::Format(const char16_t* format, float a1, float a2, float a3, float a4, float a5)
{
    FormatArgs(format, {double(a1), double(a2), double(a3), double(a4), double(a5)});
}

void SString::Format(const char16_t* format, double a1, double a2, double a3, double a4, double a5)
{
    FormatArgs(format, {a1, a2, a3, a4, a5});
}

void SString::Format(const char16_t* format, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5)
{
    FormatArgs(format, {a1, a2, a3, a4, a5});
}

void SString::Format(const char16_t* format, const SString& a1, const SString& a2, const SString& a3, const SString& a4,
                     const SString& a5, const SString& a6, const SString& a7, const SString& a8, const SString& a9,
                     const SString& a10, const SString& a11, const SString& a12, const SString& a13, const SString& a14,
                     const SString& a15)
{
    // Arguments may be this string itself: FormatArgs builds the result apart.
    FormatArgs(format, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15});
}

void SString::MakeUpper()
{
    for (char16_t& u : m_Text)
        if (u >= u'a' && u <= u'z')
            u = static_cast<char16_t>(u - 32);
}

void SString::MakeLower()
{
    for (char16_t& u : m_Text)
        if (u >= u'A' && u <= u'Z')
            u = static_cast<char16_t>(u + 32);
}

int32_t SString::GetLongValue() const
{
    bool negative = false, overflow = false;
    uint64_t magnitude = 0;
    if (!ParseUnsigned(m_Text, 0x80000000ull, negative, magnitude, overflow))
        return 0;
    if (negative)
        return magnitude >= 0x80000000ull ? std::numeric_limits<int32_t>::min() : -static_cast<int32_t>(magnitude);
    return magnitude >= 0x7FFFFFFFull ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

uint32_t SString::GetUnsignedLongValue() const
{
    bool negative = false, overflow = false;
    uint64_t magnitude = 0;
    if (!ParseUnsigned(m_Text, 0xFFFFFFFFull, negative, magnitude, overflow))
        return 0;
    if (overflow)
        return 0xFFFFFFFFu;
    const uint32_t v = static_cast<uint32_t>(magnitude);
    return negative ? 0u - v : v;
}

uint64_t SString::GetUInt64Value() const
{
    bool negative = false, overflow = false;
    uint64_t magnitude = 0;
    if (!ParseUnsigned(m_Text, std::numeric_limits<uint64_t>::max(), negative, magnitude, overflow))
        return 0;
    if (overflow)
        return std::numeric_limits<uint64_t>::max();
    return negative ? 0 - magnitude : magnitude;
}

double SString::GetDoubleValue() const
{
    size_t i = 0;
    while (i < m_Text.size() && IsBlank(m_Text[i]))
        ++i;
    bool negative = false;
    if (i < m_Text.size() && (m_Text[i] == u'+' || m_Text[i] == u'-')) {
        negative = m_Text[i] == u'-';
        ++i;
    }
    // Copy the ASCII characters a decimal number may hold; from_chars finds its end.
    std::string ascii;
    for (size_t k = i; k < m_Text.size() && k - i < 512; ++k) {
        const char16_t c = m_Text[k];
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-')
            ascii.push_back(static_cast<char>(c));
        else
            break;
    }
    if (ascii.empty() || ascii[0] == '+' || ascii[0] == '-')
        return 0.0;
    double value = 0.0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    if (r.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives 0, as the C library does.
        const size_t e = ascii.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < ascii.size() && ascii[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

bool SString::IsDecimalNumber() const
{
    size_t i = 0;
    while (i < m_Text.size() && IsBlank(m_Text[i]))
        ++i;
    if (i < m_Text.size() && (m_Text[i] == u'+' || m_Text[i] == u'-'))
        ++i;
    std::string ascii;
    size_t k = i;
    for (; k < m_Text.size() && k - i < 512; ++k) {
        const char16_t c = m_Text[k];
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-')
            ascii.push_back(static_cast<char>(c));
        else
            break;
    }
    while (k < m_Text.size() && IsBlank(m_Text[k]))
        ++k;
    if (ascii.empty() || ascii[0] == '+' || ascii[0] == '-' || k != m_Text.size())
        return false;
    double value = 0.0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    return r.ec != std::errc::invalid_argument && r.ptr == ascii.data() + ascii.size();
}

const char16_t* SString::c_str() const
{
    return m_Text.c_str();
}

const char* SString::GetCString() const
{
    char* buffer = NewNarrowCache(m_Text.size() + 1);
    for (size_t i = 0; i < m_Text.size(); ++i)
        buffer[i] = m_Text[i] <= 0xFF ? static_cast<char>(m_Text[i]) : '?';
    return buffer;
}

const char* SString::GetMultiByteString() const
{
    std::string utf8;
    EncodeUTF8(m_Text, utf8);
    char* buffer = NewNarrowCache(utf8.size() + 1);
    std::copy(utf8.begin(), utf8.end(), buffer);
    return buffer;
}

char16_t SString::GetCharAtIndex(uint32_t index) const
{
    return index < m_Text.size() ? m_Text[index] : u'\0';
}

void SString::SetCharAtIndex(uint32_t index, char16_t unit)
{
    if (index < m_Text.size())
        m_Text[index] = unit;
}

bool SString::IsFound(const SString& part) const
{
    return Find(part) != -1;
}

int32_t SString::Find(const SString& part) const
{
    const size_t p = m_Text.find(part.m_Text);
    return p == std::u16string::npos ? -1 : static_cast<int32_t>(p);
}

int32_t SString::FindOneOf(const SString& set) const
{
    if (set.m_Text.empty())
        return -1;
    const size_t p = m_Text.find_first_of(set.m_Text);
    return p == std::u16string::npos ? -1 : static_cast<int32_t>(p);
}

int32_t SString::ReverseFind(char16_t unit) const
{
    const size_t p = m_Text.rfind(unit);
    return p == std::u16string::npos ? -1 : static_cast<int32_t>(p);
}

void SString::Replace(uint32_t index, const SString& with)
{
    for (size_t i = 0; i < with.m_Text.size() && index + i < m_Text.size(); ++i)
        m_Text[index + i] = with.m_Text[i];
}

void SString::ReplaceChar(uint32_t index, char16_t unit)
{
    SetCharAtIndex(index, unit);
}

void SString::ReplaceAll(const SString& oldText, const SString& newText)
{
    if (oldText.m_Text.empty())
        return;
    std::u16string result;
    size_t from = 0;
    for (size_t p; (p = m_Text.find(oldText.m_Text, from)) != std::u16string::npos; from = p + oldText.m_Text.size()) {
        result.append(m_Text, from, p - from);
        result.append(newText.m_Text);
    }
    if (from == 0)
        return;
    result.append(m_Text, from, std::u16string::npos);
    m_Text = std::move(result);
}

SString SString::Left(uint32_t count) const
{
    return SString(std::u16string_view(m_Text).substr(0, count));
}

SString SString::Right(uint32_t count) const
{
    const size_t n = std::min<size_t>(count, m_Text.size());
    return SString(std::u16string_view(m_Text).substr(m_Text.size() - n));
}

SString SString::Middle(uint32_t first, uint32_t count) const
{
    if (first >= m_Text.size())
        return SString();
    return SString(std::u16string_view(m_Text).substr(first, count == 0 ? std::u16string::npos : count));
}

void SString::Delete(uint32_t index, uint32_t count)
{
    if (index < m_Text.size())
        m_Text.erase(index, count);
}

void SString::Trim(const char16_t* units)
{
    TrimLeft(units);
    TrimRight(units);
}

void SString::TrimLeft(const char16_t* units)
{
    if (!units)
        return;
    const std::u16string_view set(units);
    size_t i = 0;
    while (i < m_Text.size() && set.find(m_Text[i]) != std::u16string_view::npos)
        ++i;
    m_Text.erase(0, i);
}

void SString::TrimRight(const char16_t* units)
{
    if (!units)
        return;
    const std::u16string_view set(units);
    size_t n = m_Text.size();
    while (n > 0 && set.find(m_Text[n - 1]) != std::u16string_view::npos)
        --n;
    m_Text.resize(n);
}

void SString::AssignJuceString(const juce::String& text)
{
    const juce::CharPointer_UTF16 utf16 = text.toUTF16();
    m_Text.assign(reinterpret_cast<const char16_t*>(utf16.getAddress()));
}

juce::String SString::GetJuceString() const
{
    static_assert(sizeof(juce::CharPointer_UTF16::CharType) == sizeof(char16_t));
    // JUCE stops at a NUL unit, as any C-string consumer would.
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(m_Text.c_str())));
}

SString& SString::operator=(const char16_t* text)
{
    if (text)
        m_Text = text;
    else
        m_Text.clear();
    return *this;
}

SString& SString::operator=(const SString& other)
{
    if (this != &other)
        m_Text = other.m_Text;
    return *this;
}

SString& SString::operator=(SString&& other) noexcept
{
    if (this != &other)
        m_Text = std::move(other.m_Text);
    return *this;
}

SString& SString::operator+=(const char16_t* text)
{
    if (text)
        m_Text += text;
    return *this;
}

SString& SString::operator+=(const SString& other)
{
    m_Text += other.m_Text;
    return *this;
}

SString& SString::operator+=(char16_t unit)
{
    m_Text.push_back(unit);
    return *this;
}

bool SString::operator==(const char16_t* text) const
{
    return m_Text == std::u16string_view(text ? text : u"");
}

bool SString::operator==(const SString& other) const
{
    return m_Text == other.m_Text;
}

bool SString::operator!=(const SString& other) const
{
    return m_Text != other.m_Text;
}

SString SString::operator+(const SString& other) const
{
    std::u16string joined;
    joined.reserve(m_Text.size() + other.m_Text.size());
    joined.append(m_Text).append(other.m_Text);
    return SString(std::move(joined));
}

bool SString::operator<(const SString& other) const
{
    return m_Text < other.m_Text;
}

bool SString::operator>(const SString& other) const
{
    return m_Text > other.m_Text;
}

SStringBase::eCompareResult SString::Compare(const SString& other) const
{
    const int c = m_Text.compare(other.m_Text);
    return c < 0 ? kLessThan : (c > 0 ? kGreaterThan : kEqual);
}

int32_t SString::CompareIgnoreCase(const SString& other) const
{
    auto fold = [](char16_t c) -> int32_t { return (c >= u'A' && c <= u'Z') ? c + 32 : c; };
    const size_t n = std::min(m_Text.size(), other.m_Text.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t d = fold(m_Text[i]) - fold(other.m_Text[i]);
        if (d != 0)
            return d;
    }
    if (m_Text.size() == other.m_Text.size())
        return 0;
    return m_Text.size() < other.m_Text.size() ? -1 : 1;
}

SString operator+(const char16_t* left, const SString& right)
{
    return SString(left) + right;
}

std::ostream& operator<<(std::ostream& out, const SString& text)
{
    return out << text.ToUTF8();
}
