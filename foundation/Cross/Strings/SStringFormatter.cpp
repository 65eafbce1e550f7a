#include "SStringFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Widths and precisions beyond this are clipped so that a hostile format cannot
// make us allocate without bound.
constexpr int kMaxWidth = 4096;

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    int bits = 32; // 8, 16, 32 or 64: the integer width the length modifier names
    char16_t conv = 0;
};

void AppendAscii(std::u16string& out, std::string_view text)
{
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// Appends body (already in UTF-16) padded to the width. prefixLen units at the start of
// body (sign, "0x") stay in front of zero padding.
void Pad(std::u16string& out, const Spec& spec, std::u16string_view body, size_t prefixLen, bool zeroAllowed)
{
    const size_t width = static_cast<size_t>(spec.width);
    if (body.size() >= width) {
        out.append(body);
        return;
    }
    const size_t fill = width - body.size();
    if (spec.left) {
        out.append(body);
        out.append(fill, u' ');
    } else if (spec.zero && zeroAllowed) {
        out.append(body.substr(0, prefixLen));
        out.append(fill, u'0');
        out.append(body.substr(prefixLen));
    } else {
        out.append(fill, u' ');
        out.append(body);
    }
}

bool ArgAsInteger(const SFormatArg& a, uint64_t& bits)
{
    switch (a.kind) {
    case SFormatArg::kSigned:
        bits = static_cast<uint64_t>(a.s);
        return true;
    case SFormatArg::kUnsigned:
    case SFormatArg::kChar:
        bits = a.u;
        return true;
    case SFormatArg::kDouble: {
        if (std::isnan(a.d))
            return false;
        const double t = std::trunc(a.d);
        if (t >= 9.2233720368547758e18)
            bits = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        else if (t <= -9.2233720368547758e18)
            bits = static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
        else
            bits = static_cast<uint64_t>(static_cast<int64_t>(t));
        return true;
    }
    default:
        return false;
    }
}

bool ArgAsDouble(const SFormatArg& a, double& value)
{
    switch (a.kind) {
    case SFormatArg::kSigned:
        value = static_cast<double>(a.s);
        return true;
    case SFormatArg::kUnsigned:
    case SFormatArg::kChar:
        value = static_cast<double>(a.u);
        return true;
    case SFormatArg::kDouble:
        value = a.d;
        return true;
    default:
        return false;
    }
}

void FormatInteger(std::u16string& out, const Spec& spec, uint64_t bits)
{
    const bool isSigned = spec.conv == u'd' || spec.conv == u'i';
    // Reduce to the width the length modifier names, as the C library does.
    bool negative = false;
    uint64_t magnitude = 0;
    if (isSigned) {
        int64_t v = 0;
        switch (spec.bits) {
        case 8:
            v = static_cast<int8_t>(bits);
            break;
        case 16:
            v = static_cast<int16_t>(bits);
            break;
        case 32:
            v = static_cast<int32_t>(bits);
            break;
        default:
            v = static_cast<int64_t>(bits);
        }
        negative = v < 0;
        magnitude = negative ? (0 - static_cast<uint64_t>(v)) : static_cast<uint64_t>(v);
    } else {
        switch (spec.bits) {
        case 8:
            magnitude = static_cast<uint8_t>(bits);
            break;
        case 16:
            magnitude = static_cast<uint16_t>(bits);
            break;
        case 32:
            magnitude = static_cast<uint32_t>(bits);
            break;
        default:
            magnitude = bits;
        }
    }

    int base = 10;
    if (spec.conv == u'x' || spec.conv == u'X')
        base = 16;
    else if (spec.conv == u'o')
        base = 8;

    char digits[80];
    auto res = std::to_chars(digits, digits + sizeof(digits), magnitude, base);
    std::string body(digits, res.ptr);
    if (spec.conv == u'X')
        std::transform(body.begin(), body.end(), body.begin(),
                       [](char c) { return c >= 'a' && c <= 'f' ? char(c - 32) : c; });
    if (spec.precision >= 0) {
        if (spec.precision == 0 && magnitude == 0)
            body.clear();
        const size_t want = static_cast<size_t>(std::min(spec.precision, kMaxWidth));
        if (body.size() < want)
            body.insert(0, want - body.size(), '0');
    }
    std::string prefix;
    if (isSigned) {
        if (negative)
            prefix = "-";
        else if (spec.plus)
            prefix = "+";
        else if (spec.space)
            prefix = " ";
    } else if (spec.alt && base == 16 && magnitude != 0) {
        prefix = spec.conv == u'X' ? "0X" : "0x";
    } else if (spec.alt && base == 8 && (body.empty() || body[0] != '0')) {
        // The alternate octal form always starts with a zero, even for 0 printed with no digits.
        prefix = "0";
    }
    std::u16string text;
    AppendAscii(text, prefix);
    AppendAscii(text, body);
    Pad(out, spec, text, prefix.size(), spec.precision < 0);
}

void FormatFloat(std::u16string& out, const Spec& spec, double value)
{
    const char16_t c = spec.conv;
    const bool upper = c == u'F' || c == u'E' || c == u'G' || c == u'A';
    std::string body;
    const bool finite = std::isfinite(value);
    if (!finite) {
        body = std::isnan(value) ? "nan" : "inf";
        if (std::signbit(value))
            body.insert(0, "-");
    } else {
        std::chars_format fmt = std::chars_format::fixed;
        if (c == u'e' || c == u'E')
            fmt = std::chars_format::scientific;
        else if (c == u'g' || c == u'G')
            fmt = std::chars_format::general;
        else if (c == u'a' || c == u'A')
            fmt = std::chars_format::hex;
        int precision = spec.precision < 0 ? 6 : std::min(spec.precision, kMaxWidth);
        if ((c == u'g' || c == u'G') && precision == 0)
            precision = 1;
        std::string buf(static_cast<size_t>(precision) + 400, '\0');
        std::to_chars_result res;
        if (fmt == std::chars_format::general && spec.alt) {
            // The alternate form keeps the trailing zeros: exactly precision significant digits, in the
            // fixed or the scientific layout that the plain form would choose.
            res =
                std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, precision - 1);
            if (res.ec != std::errc())
                return;
            const char* e = std::find(buf.data(), res.ptr, 'e');
            int exponent = 0;
            if (e != res.ptr)
                std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
            if (exponent >= -4 && exponent < precision)
                res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed,
                                    precision - 1 - exponent);
        } else if (fmt == std::chars_format::hex && spec.precision < 0)
            res = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt);
        else
            res = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, precision);
        if (res.ec != std::errc())
            return;
        body.assign(buf.data(), res.ptr);
        if (fmt == std::chars_format::hex)
            body.insert(body[0] == '-' ? 1 : 0, "0x");
        if (spec.alt && body.find('.') == std::string::npos && fmt != std::chars_format::hex) {
            const size_t e = body.find('e');
            body.insert(e == std::string::npos ? body.size() : e, ".");
        }
    }
    size_t prefixLen = 0;
    if (!body.empty() && body[0] == '-') {
        prefixLen = 1;
    } else if (spec.plus) {
        body.insert(0, "+");
        prefixLen = 1;
    } else if (spec.space) {
        body.insert(0, " ");
        prefixLen = 1;
    }
    if (body.size() > prefixLen + 1 && body[prefixLen] == '0' && (body[prefixLen + 1] == 'x'))
        prefixLen += 2;
    if (upper)
        std::transform(body.begin(), body.end(), body.begin(),
                       [](char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch; });
    std::u16string text;
    AppendAscii(text, body);
    Pad(out, spec, text, prefixLen, finite);
}

void FormatText(std::u16string& out, const Spec& spec, const SFormatArg& a)
{
    std::u16string owned;
    std::u16string_view text;
    switch (a.kind) {
    case SFormatArg::kText:
        text = a.text;
        break;
    case SFormatArg::kUTF8Text:
        owned = SString::FromUTF8Lenient(a.utf8).Str();
        text = owned;
        break;
    case SFormatArg::kChar:
        owned.assign(1, static_cast<char16_t>(a.u));
        text = owned;
        break;
    case SFormatArg::kSigned:
        SStringFormatter::AppendInteger(owned, a.s);
        text = owned;
        break;
    case SFormatArg::kUnsigned: {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof(buf), a.u);
        AppendAscii(owned, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
        text = owned;
        break;
    }
    case SFormatArg::kDouble: {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof(buf), a.d);
        AppendAscii(owned, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
        text = owned;
        break;
    }
    }
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
        text = text.substr(0, static_cast<size_t>(spec.precision));
    Pad(out, spec, text, 0, false);
}

void FormatChar(std::u16string& out, const Spec& spec, const SFormatArg& a)
{
    uint64_t bits = 0;
    if (a.kind == SFormatArg::kDouble || !ArgAsInteger(a, bits))
        return;
    const char16_t unit = static_cast<char16_t>(bits & 0xFFFF);
    Pad(out, spec, std::u16string_view(&unit, 1), 0, false);
}

int ReadNumber(const char16_t*& p)
{
    long value = 0;
    while (*p >= u'0' && *p <= u'9') {
        if (value < kMaxWidth)
            value = value * 10 + (*p - u'0');
        ++p;
    }
    return static_cast<int>(std::min<long>(value, kMaxWidth));
}

} // namespace

void SStringFormatter::AppendInteger(std::u16string& out, int64_t value)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof(buf), value);
    AppendAscii(out, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

void SStringFormatter::AppendFixed(std::u16string& out, double value, int decimals)
{
    Spec spec;
    spec.conv = u'f';
    spec.precision = decimals;
    FormatFloat(out, spec, value);
}

void SStringFormatter::Append(std::u16string& out, const char16_t* format, const SFormatArg* args, size_t count)
{
    if (!format)
        return;
    size_t next = 0;
    auto take = [&]() -> const SFormatArg* { return next < count ? &args[next++] : nullptr; };

    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            const char16_t* run = p;
            while (*p && *p != u'%')
                ++p;
            out.append(run, static_cast<size_t>(p - run));
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Spec spec;
        for (;; ++p) {
            if (*p == u'-')
                spec.left = true;
            else if (*p == u'+')
                spec.plus = true;
            else if (*p == u' ')
                spec.space = true;
            else if (*p == u'#')
                spec.alt = true;
            else if (*p == u'0')
                spec.zero = true;
            else
                break;
        }
        if (*p == u'*') {
            ++p;
            uint64_t bits = 0;
            const SFormatArg* a = take();
            if (a && a->kind != SFormatArg::kDouble && ArgAsInteger(*a, bits)) {
                int w = static_cast<int32_t>(bits);
                if (w < 0) {
                    spec.left = true;
                    w = w == std::numeric_limits<int>::min() ? kMaxWidth : -w;
                }
                spec.width = std::min(w, kMaxWidth);
            }
        } else {
            spec.width = ReadNumber(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                ++p;
                uint64_t bits = 0;
                const SFormatArg* a = take();
                if (a && a->kind != SFormatArg::kDouble && ArgAsInteger(*a, bits)) {
                    const int v = static_cast<int32_t>(bits);
                    spec.precision = v < 0 ? -1 : std::min(v, kMaxWidth);
                }
            } else {
                spec.precision = ReadNumber(p);
            }
        }
        // Length modifiers, both the C and the Windows spellings.
        for (bool more = true; more;) {
            switch (*p) {
            case u'h':
                spec.bits = spec.bits == 16 ? 8 : 16;
                ++p;
                break;
            case u'l':
            case u'q':
            case u'j':
            case u'z':
            case u't':
                spec.bits = 64;
                ++p;
                break;
            case u'L':
            case u'w':
                ++p;
                break;
            case u'I':
                if (p[1] == u'6' && p[2] == u'4') {
                    spec.bits = 64;
                    p += 3;
                } else if (p[1] == u'3' && p[2] == u'2') {
                    spec.bits = 32;
                    p += 3;
                } else {
                    spec.bits = 64;
                    ++p;
                }
                break;
            default:
                more = false;
            }
        }
        spec.conv = *p;
        if (!spec.conv) {
            out.append(start, static_cast<size_t>(p - start));
            break;
        }
        ++p;
        switch (spec.conv) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            uint64_t bits = 0;
            const SFormatArg* a = take();
            if (a && ArgAsInteger(*a, bits))
                FormatInteger(out, spec, bits);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            double v = 0;
            const SFormatArg* a = take();
            if (a && ArgAsDouble(*a, v))
                FormatFloat(out, spec, v);
            break;
        }
        case u's':
        case u'S': {
            const SFormatArg* a = take();
            if (a)
                FormatText(out, spec, *a);
            break;
        }
        case u'c':
        case u'C': {
            const SFormatArg* a = take();
            if (a)
                FormatChar(out, spec, *a);
            break;
        }
        case u'n':
            // Never writes through an argument.
            break;
        case u'p': {
            // Pointers are not passed to this formatter; consume the slot only.
            take();
            break;
        }
        default:
            // Unknown conversion: keep the directive as text.
            out.append(start, static_cast<size_t>(p - start));
            break;
        }
    }
}
