/*
 * Finds printf-style fields and control codes in a text, compares them between two texts and
 * substitutes values for the fields. Listing and filling share one field parser, so both agree on
 * where a field starts and ends.
 */
#include "SStringFields.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::u16string_view, 3> kControlCodes{u"#VERSION#", u"#PRODUCT#", u"#PLATFORM#"};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// Walks flags, width, precision and length modifier in that order, then requires a conversion
// letter. For "%-5.2f" the index stops at f, 5 past the percent sign, and the result is 6.
size_t SStringFields::FieldLength(std::u16string_view text, size_t position)
{
    size_t i = position + 1;
    // Reads past the end give 0, so a text cut off inside a field, such as "%5", ends the scan and
    // returns 0.
    const auto at = [&](size_t index) { return index < text.size() ? text[index] : char16_t(0); };
    while (std::u16string_view(u"-+ #0").find(at(i)) != std::u16string_view::npos && at(i) != 0)
        ++i;
    if (at(i) == u'*')
        ++i;
    else
        while (IsDigit(at(i)))
            ++i;
    if (at(i) == u'.') {
        ++i;
        if (at(i) == u'*')
            ++i;
        else
            while (IsDigit(at(i)))
                ++i;
    }
    // Length modifiers of the C library and of the Windows one (I64, I32).
    if (text.substr(std::min(i, text.size()), 3) == u"I64" || text.substr(std::min(i, text.size()), 3) == u"I32")
        i += 3;
    else if ((at(i) == u'h' && at(i + 1) == u'h') || (at(i) == u'l' && at(i + 1) == u'l'))
        i += 2;
    else if (std::u16string_view(u"hlLqjztwI").find(at(i)) != std::u16string_view::npos && at(i) != 0)
        ++i;
    if (at(i) == 0 || std::u16string_view(u"diouxXeEfFgGaAcCsSpn").find(at(i)) == std::u16string_view::npos)
        return 0;
    return i + 1 - position;
}

std::vector<SString> SStringFields::GetFormatFields(const SString& text)
{
    std::vector<SString> fields;
    const std::u16string_view view = text.View();
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] != u'%')
            continue;
        if (i + 1 < view.size() && view[i + 1] == u'%') {
            // Skips the second percent sign, so "%%d" is not mistaken for a field "%d".
            ++i;
            continue;
        }
        if (const size_t length = FieldLength(view, i)) {
            fields.emplace_back(view.substr(i, length));
            // One less than the length, because the loop adds the last step itself.
            i += length - 1;
        }
    }
    return fields;
}

std::vector<SString> SStringFields::GetControlCodes(const SString& text)
{
    std::vector<SString> codes;
    const std::u16string_view view = text.View();
    // Repeated codes are listed once per occurrence, so a translation that drops one of two is
    // noticed.
    for (const std::u16string_view code : kControlCodes)
        for (size_t at = view.find(code); at != std::u16string_view::npos; at = view.find(code, at + code.size()))
            codes.emplace_back(code);
    // Sorting lets a translation place its codes in a different order and still compare equal.
    std::sort(codes.begin(), codes.end());
    return codes;
}

bool SStringFields::SamePlaceholders(const SString& english, const SString& translation)
{
    // Fields are compared as written, so "%d" and "%i" differ.
    return GetFormatFields(english) == GetFormatFields(translation) &&
           GetControlCodes(english) == GetControlCodes(translation);
}

SString SStringFields::Fill(const SString& text, const SString& first, const SString& second)
{
    const std::u16string_view view = text.View();
    std::u16string out;
    out.reserve(view.size() + first.Length() + second.Length());
    int field = 0;
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] != u'%') {
            out += view[i];
            continue;
        }
        if (i + 1 < view.size() && view[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        const size_t length = FieldLength(view, i);
        if (length == 0) {
            out += view[i];
            continue;
        }
        if (field == 0)
            out += first.Str();
        else if (field == 1)
            out += second.Str();
        // Counts fields beyond the second as well, which are then dropped. Inserted values are not
        // scanned again: "%d%% %s" with "5" and "%s" gives "5% %s".
        ++field;
        i += length - 1;
    }
    return SString(std::move(out));
}
