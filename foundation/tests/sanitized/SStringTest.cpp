/*
 * Pins down the results of SString, a string of UTF-16 units: number conversion in both
 * directions, search and editing, ordinal comparison, narrow encodings and printf-style
 * formatting. Many tests loop over a table of inputs and expected results, so a new case is often
 * just another row. Lengths and indexes count 16-bit units, not characters, so a character outside
 * the BMP counts as two. Input that cannot be converted, found or formatted has a defined result,
 * and much of the tables is about those edges.
 */
#include "SString.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Comparing two char pointers with EXPECT_EQ would compare addresses; a std::string makes it
// compare the text.
std::string Bytes(const char* p)
{
    return std::string(p);
}

TEST(SString, ConstructsNumbersInTheCLocale)
{
    // A locale with a comma as decimal separator (where installed) must not leak into numbers.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the text behind the returned pointer, so the name is
    // copied before the switch.
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(SString(1.5), u"1.5000000000");
    EXPECT_EQ(SString(-3), u"-3");
    EXPECT_EQ(SString(4294967295u), u"4294967295");
    // 64-bit values are written as signed even when the type is unsigned, so all bits set gives
    // -1. The 32-bit unsigned value above is written as unsigned.
    EXPECT_EQ(SString(std::numeric_limits<uint64_t>::max()), u"-1");
    EXPECT_EQ(SString(int64_t(-5000000000)), u"-5000000000");
    // Doubles get ten decimals. This value rounds to zero there but keeps its minus sign.
    EXPECT_EQ(SString(-0.00000000004), u"-0.0000000000");
    EXPECT_EQ(SString(u"2.75").GetDoubleValue(), 2.75);
    // The locale belongs to the whole process and must be put back for later tests. The checks
    // above use EXPECT, because a failing ASSERT would return before reaching this line.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(SString, ParsesNumbersWithSaturation)
{
    struct Case {
        const char16_t* text;
        int32_t asLong;
        uint32_t asULong;
        uint64_t asU64;
    };
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // not a digit. The signed result is held at its limits. The unsigned ones negate modulo their
    // width, so -17 gives 2^32 - 17 = 4294967279, but a magnitude that does not fit gives the
    // maximum: -99999999999 is too big for 32 bits and gives 4294967295, while in 64 bits it still
    // wraps to 2^64 - 99999999999.
    const Case cases[] = {
        {u"  42abc", 42, 42, 42},
        {u"\t-17", -17, 4294967279u, 18446744073709551599ull},
        {u"+8", 8, 8, 8},
        {u"abc", 0, 0, 0},
        {u"", 0, 0, 0},
        {u"-", 0, 0, 0},
        {u"99999999999", 2147483647, 4294967295u, 99999999999ull},
        {u"-99999999999", -2147483647 - 1, 4294967295u, 18446743973709551617ull},
        {u"-1", -1, 4294967295u, 18446744073709551615ull},
        {u"99999999999999999999999", 2147483647, 4294967295u, 18446744073709551615ull},
    };
    for (const Case& c : cases) {
        // Adds the input text to the message of a failing check, which would otherwise not tell
        // which row it came from.
        SCOPED_TRACE(SString(c.text).ToUTF8());
        SString s(c.text);
        EXPECT_EQ(s.GetLongValue(), c.asLong);
        EXPECT_EQ(s.GetUnsignedLongValue(), c.asULong);
        EXPECT_EQ(s.GetUInt64Value(), c.asU64);
    }
    // Every "%I64d" text reads back to its value.
    for (uint64_t v : {uint64_t(0), uint64_t(1) << 63, std::numeric_limits<uint64_t>::max(), uint64_t(123456789012)})
        EXPECT_EQ(SString(v).GetUInt64Value(), v);
}

TEST(SString, ParsesDoubles)
{
    struct Case {
        const char16_t* text;
        double value;
    };
    // The longest prefix that forms a number counts. "2e" has no exponent digits, so the value is
    // 2, and "1,5" ends at the comma whatever the locale. Underflow as in 1e-400 gives 0.
    const Case cases[] = {
        {u" 3.25xyz", 3.25}, {u"-1e3", -1000.0}, {u"+.5", 0.5}, {u"1,5", 1.0},       {u"abc", 0.0},
        {u"2e", 2.0},        {u"1e-400", 0.0},   {u"7.", 7.0},  {u"-0.125", -0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SString(c.text).ToUTF8());
        EXPECT_EQ(SString(c.text).GetDoubleValue(), c.value);
    }
    // Overflow gives infinity, unlike the integer conversions, which stop at their largest value.
    EXPECT_TRUE(std::isinf(SString(u"1e999").GetDoubleValue()));
}

TEST(SString, TellsWholeNumbersFromOtherText)
{
    // The whole text has to be a number, with blanks allowed around it. Only the form matters, so
    // 1e999 passes although its value overflows.
    for (const char16_t* text : {u"3.25", u" -1e3 ", u"+.5", u"7.", u"0", u"1e999", u"\t2\n"})
        EXPECT_TRUE(SString(text).IsDecimalNumber()) << SString(text).ToUTF8();
    // Several of these, such as nan, inf and 0x10, are accepted by the standard strtod, so a check
    // built on that function alone would let them through.
    for (const char16_t* text :
         {u"", u" ", u"nan", u"NaN", u"inf", u"-inf", u"2x", u"2e", u"1,5", u"--1", u"0x10", u"1 2", u"."})
        EXPECT_FALSE(SString(text).IsDecimalNumber()) << SString(text).ToUTF8();
}

TEST(SString, SubstringsAndSearch)
{
    const SString s(u"abcdef");
    // A count of 0 means "up to the end" for Middle, whereas Left(0) below gives an empty string.
    EXPECT_EQ(s.Middle(2, 0), u"cdef");
    EXPECT_EQ(s.Middle(2, 2), u"cd");
    EXPECT_EQ(s.Middle(4, 10), u"ef");
    EXPECT_EQ(s.Middle(6, 2), u"");
    EXPECT_EQ(s.Left(10), u"abcdef");
    EXPECT_EQ(s.Left(0), u"");
    EXPECT_EQ(s.Find(u""), 0);
    EXPECT_TRUE(s.IsFound(u""));
    EXPECT_EQ(s.Find(u"cd"), 2);
    EXPECT_EQ(s.Find(u"x"), -1);
    // An empty set matches nothing, while an empty search text in Find above matches at position
    // 0.
    EXPECT_EQ(s.FindOneOf(u""), -1);
    // The result is the first position in the string that holds a character of the set, whatever
    // the order of the set: d at 3 wins over f at 5, and x does not occur.
    EXPECT_EQ(s.FindOneOf(u"xfd"), 3);
    EXPECT_EQ(SString(u"a/b/c").ReverseFind(u'/'), 3);
    EXPECT_EQ(s.ReverseFind(u'z'), -1);
    // The index equal to the length gives a zero unit.
    EXPECT_EQ(s.GetCharAtIndex(6), u'\0');
    EXPECT_EQ(s.GetCharAtIndex(1), u'b');
}

TEST(SString, EditsInPlace)
{
    struct Case {
        const char16_t* start;
        std::function<void(SString&)> edit;
        const char16_t* expected;
    };
    // Replace overwrites and does not lengthen the string, so of XYZ at index 4 only XY fits into
    // six units. ReplaceAll moves left to right and does not scan what it inserted: "aaa" gives
    // "ba", and replacing %s with %s%s comes to an end. A position equal to the length changes
    // nothing. MakeUpper and MakeLower touch ASCII letters only, which leaves é, ß and À as they
    // are.
    const Case cases[] = {
        {u"abcdef", [](SString& s) { s.Replace(4, u"XYZ"); }, u"abcdXY"},
        {u"abcdef", [](SString& s) { s.Replace(6, u"X"); }, u"abcdef"},
        {u"aaa", [](SString& s) { s.ReplaceAll(u"aa", u"b"); }, u"ba"},
        {u"aaa", [](SString& s) { s.ReplaceAll(u"", u"b"); }, u"aaa"},
        {u"a.b.c", [](SString& s) { s.ReplaceAll(u".", u"::"); }, u"a::b::c"},
        {u"x%sy", [](SString& s) { s.ReplaceAll(u"%s", u"%s%s"); }, u"x%s%sy"},
        {u" \t a b \t", [](SString& s) { s.Trim(u" \t"); }, u"a b"},
        {u"  ", [](SString& s) { s.Trim(u" "); }, u""},
        {u"abcdef", [](SString& s) { s.Delete(1, 2); }, u"adef"},
        {u"abcdef", [](SString& s) { s.Delete(4, 10); }, u"abcd"},
        {u"abcdef", [](SString& s) { s.Delete(6, 1); }, u"abcdef"},
        {u"straße é", [](SString& s) { s.MakeUpper(); }, u"STRAßE é"},
        {u"ÀBC", [](SString& s) { s.MakeLower(); }, u"Àbc"},
        {u"abc", [](SString& s) { s.SetCharAtIndex(1, u'X'); }, u"aXc"},
        {u"abc", [](SString& s) { s.ReplaceChar(3, u'X'); }, u"abc"},
    };
    for (const Case& c : cases) {
        SString s(c.start);
        c.edit(s);
        EXPECT_EQ(s, c.expected) << "from " << SString(c.start);
    }
}

TEST(SString, TrimUniqueSuffix)
{
    // Digits in brackets at the very end are removed together with a space before them. Something
    // has to stand in front of the bracket, even if it is just that space: " (3)" becomes empty
    // but "(3)" stays. Empty brackets, other characters inside or text after them leave the name
    // alone.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Song (2)", u"Song"}, {u"Song(12)", u"Song"}, {u"Take (10)", u"Take"},  {u"Take(1)", u"Take"},
        {u" (3)", u""},         {u"(3)", u"(3)"},       {u"Song ()", u"Song ()"}, {u"Song (2a)", u"Song (2a)"},
        {u"A()", u"A()"},       {u"Song", u"Song"},     {u"a(1)b", u"a(1)b"},
    };
    for (const auto& [in, out] : cases) {
        const SString s(in);
        EXPECT_EQ(s.TrimUniqueSuffix(), out) << SString(in);
        // The shortened name is a new string, and the original keeps its suffix.
        EXPECT_EQ(s, in);
    }
}

TEST(SString, ComparesOrdinally)
{
    EXPECT_EQ(SString(u"ABC").CompareIgnoreCase(u"abc"), 0);
    EXPECT_LT(SString(u"abc").CompareIgnoreCase(u"ABD"), 0);
    EXPECT_GT(SString(u"abcd").CompareIgnoreCase(u"ABC"), 0);
    // Only ASCII letters are folded, so accented letters that differ in case count as different.
    EXPECT_NE(SString(u"é").CompareIgnoreCase(u"É"), 0);
    EXPECT_EQ(SString(u"a").Compare(u"b"), SStringBase::kLessThan);
    EXPECT_EQ(SString(u"b").Compare(u"a"), SStringBase::kGreaterThan);
    EXPECT_EQ(SString(u"b").Compare(u"b"), SStringBase::kEqual);
    // Order goes by unit value: Z is 0x5A and comes before a, 0x61.
    EXPECT_TRUE(SString(u"Z") < SString(u"a"));
    EXPECT_TRUE(SString(u"b") > SString(u"a"));
    EXPECT_TRUE(SString(u"a") != SString(u"A"));
    // A null pointer compares like empty text.
    EXPECT_TRUE(SString(u"") == static_cast<const char16_t*>(nullptr));
}

TEST(SString, NarrowForms)
{
    SString cafe(u"café");
    EXPECT_EQ(Bytes(cafe.GetCString()), "caf\xE9");
    // A unit that Latin-1 cannot hold becomes '?', the rest of the text survives.
    EXPECT_EQ(Bytes(SString(u"5 €").GetCString()), "5 ?");
    EXPECT_EQ(SString(u"€x").ToLatin1(), "?x");

    std::u16string cjk(100, u'\u4E2D');
    SString many(cjk);
    const char* utf8 = many.GetMultiByteString();
    // Each of the 100 units takes three bytes in UTF-8, so a buffer sized by the unit count would
    // be too small.
    ASSERT_EQ(std::strlen(utf8), 300u);
    EXPECT_EQ(SString::FromUTF8(utf8), many);

    // Two calls give a fresh buffer with the same contents.
    std::string first = cafe.GetCString();
    // The first result was copied into a std::string, so the comparison does not depend on the
    // earlier pointer outliving this call.
    const char* second = cafe.GetCString();
    EXPECT_EQ(first, second);

    // Characters outside the BMP: two units, four UTF-8 bytes, round trip.
    SString clef = SString::FromUTF8("\xF0\x9D\x84\x9E");
    EXPECT_EQ(clef.Length(), 2u);
    EXPECT_EQ(clef.ToUTF8(), "\xF0\x9D\x84\x9E");
    // An unpaired surrogate is replaced, not dropped silently.
    EXPECT_EQ(SString(std::u16string_view(u"a\xD800z", 3)).ToUTF8(), "a\xEF\xBF\xBDz");
}

TEST(SString, ConvertsUnsureBytesAndCodePoints)
{
    // Bytes that may be UTF-8 or Latin-1, and lenient decoding for display.
    struct Case {
        std::string bytes;
        std::u16string utf8OrLatin1;
        std::u16string lenient;
    };
    // The second column is all or nothing: text that is not entirely valid UTF-8 is read as
    // Latin-1, one character per byte. The third keeps the valid parts and puts one U+FFFD for
    // each bad byte, so a sequence cut short after two bytes gives two of them.
    const Case cases[] = {
        {"", u"", u""},
        {"gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF", u"gr\u00FC\u00DF"},
        {"caf\xE9", u"caf\u00E9", u"caf\uFFFD"},
        {"\xC3\xBC\xE9", u"\u00C3\u00BC\u00E9", u"\u00FC\uFFFD"},          // one bad byte spoils the whole as UTF-8
        {"\xED\xA0\x80!", u"\u00ED\u00A0\u0080!", u"\uFFFD\uFFFD\uFFFD!"}, // an encoded surrogate
        {"abc\xE2\x82", u"abc\u00E2\u0082", u"abc\uFFFD\uFFFD"},           // cut short
        {"\xF0\x9D\x84\x9E", u"\U0001D11E", u"\U0001D11E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(SString::FromUTF8OrLatin1(c.bytes).Str(), c.utf8OrLatin1);
        EXPECT_EQ(SString::FromUTF8Lenient(c.bytes).Str(), c.lenient);
    }

    // UTF-16 bytes in both orders; an odd last byte is dropped.
    EXPECT_EQ(SString::FromUTF16Bytes(std::string("A\0\xFC\0=\xD8", 6), false).Str(), u"A\u00FC\xD83D");
    // The lengths are passed because the bytes contain zeros. With true the high byte comes first:
    // 00 41 gives A, 20 AC gives the euro sign, and the fifth byte has no partner.
    EXPECT_EQ(SString::FromUTF16Bytes(std::string("\0A\x20\xAC\x01", 5), true).Str(), u"A\u20AC");

    // Code points: pairs join, unpaired surrogates stay, and the way back
    // gives the same units.
    const std::u16string units(u"a\U0001D11E\xD800z\xDC00");
    const std::u32string points = SString::ToCodePoints(units);
    EXPECT_EQ(points, (std::u32string{U'a', U'\U0001D11E', 0xD800, U'z', 0xDC00}));
    EXPECT_EQ(SString::FromCodePoints(points).Str(), units);
    // A value above 0x10FFFF has no UTF-16 form and is replaced, unlike the lone surrogates above,
    // which pass through unchanged.
    EXPECT_EQ(SString::FromCodePoints(std::u32string{U'x', 0x110000}).Str(), u"x\uFFFD");
    EXPECT_FALSE(SString(units).IsWellFormed());
    EXPECT_TRUE(SString(u"a\U0001D11E").IsWellFormed());
    EXPECT_FALSE(SString(std::u16string(1, char16_t(0xDC00))).IsWellFormed());
}

TEST(SString, AssignsNarrowText)
{
    SString s(u"old");
    // Null leaves the old text in place, while malformed bytes, as in the loop below, empty the
    // string.
    s.AssignMultiByteString(nullptr);
    EXPECT_EQ(s, u"old");
    // In order: a broken continuation byte, an overlong form, an encoded surrogate, a sequence cut
    // short, and a value just above U+10FFFF.
    for (const char* bad : {"\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "abc\xE2\x82", "\xF4\x90\x80\x80"}) {
        s = u"old";
        s.AssignMultiByteString(bad);
        EXPECT_TRUE(s.IsEmpty()) << "bytes " << ::testing::PrintToString(std::string(bad));
    }
    s.AssignMultiByteString("gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(s, u"grüß");

    s.AssignCString("abcdef", 3);
    EXPECT_EQ(s, u"abc");
    // The count is an upper limit, and the terminating zero ends the text sooner. A count of -1
    // takes everything up to that zero, and bytes are read as Latin-1.
    s.AssignCString("ab", 5);
    EXPECT_EQ(s, u"ab");
    s.AssignCString("caf\xE9", -1);
    EXPECT_EQ(s, u"café");

    const char16_t withNul[] = {u'a', 0, u'b'};
    // The length is taken as given, so the zero in the middle is stored as an ordinary unit.
    s.AssignPtr(withNul, 3);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.GetCharAtIndex(2), u'b');
}

TEST(SString, CopiesAreIndependentAndStartWithoutCache)
{
    SString a(u"abc");
    const char* narrow = a.GetCString();
    SString b(a);
    b.SetCharAtIndex(0, u'X');
    EXPECT_EQ(a, u"abc");
    EXPECT_EQ(b, u"Xbc");
    EXPECT_STREQ(narrow, "abc"); // the source's cache is untouched by the copy
    // From here on a itself changes, so "narrow" had to be checked before this assignment.
    a = b;
    // Appending to b after the assignment shows that the two strings share no text that a change
    // could reach.
    b += u"d";
    EXPECT_EQ(a, u"Xbc");
    EXPECT_EQ(a + b, u"XbcXbcd");
    EXPECT_EQ(u"<" + a, u"<Xbc");
}

TEST(SString, JuceRoundTrip)
{
    // The last character lies outside the BMP, so a conversion that handled each surrogate as a
    // character of its own would not survive the round trip.
    const SString s = SString::FromUTF8("Tempo \xE2\x99\xA9 \xF0\x9D\x84\x9E");
    const juce::String j = s.GetJuceString();
    EXPECT_EQ(j.toStdString(), s.ToUTF8());
    EXPECT_EQ(SString(j), s);
}

// A row holds a closure because argument lists differ in number and type and could not share one
// field. "format" only labels a failure; the format really used is the one inside "run", and the
// two differ in some rows.
struct FormatCase {
    const char16_t* format;
    std::function<SString()> run;
    const char16_t* expected;
};

TEST(SString, FormatsLikePrintf)
{
    auto f = [](const char16_t* fmt, auto... args) { return SString::Formatted(fmt, args...); };
    // The sign counts toward a zero-padded width, so -42 in %05d gives -0042. The conversion
    // decides how bits are read: the largest uint32 in %d and the largest uint64 in %I64d both
    // give -1. Exact halves go to the even digit, 2.5 to 2 and -2.25 to -2.2. The # flag keeps
    // trailing zeros in %g and makes %#.0o print 0 where a zero with no precision would otherwise
    // vanish. Narrow text given to %s is read as UTF-8.
    const FormatCase cases[] = {
        {u"%d|%5d|%-5d|%05d", [&] { return f(u"%d|%5d|%-5d|%05d", -3, 42, 42, -42); }, u"-3|   42|42   |-0042"},
        {u"%+d % d %.3d", [&] { return f(u"%+d % d %.3d", 5, 5, 7); }, u"+5  5 007"},
        {u"%u %x %X %#x %o", [&] { return f(u"%u %x %X %#x %o", 4294967295u, 255, 255, 255, 8); },
         u"4294967295 ff FF 0xff 10"},
        {u"%d of uint32 max", [&] { return f(u"%d", 4294967295u); }, u"-1"},
        {u"%I64d %lld %I64u",
         [&] { return f(u"%I64d %lld %I64u", std::numeric_limits<uint64_t>::max(), -5ll, uint64_t(1) << 40); },
         u"-1 -5 1099511627776"},
        {u"%f %.2f %8.3f %-8.1f|", [&] { return f(u"%f %.2f %8.3f %-8.1f|", 1.5, 2.345, 3.14159, 2.0); },
         u"1.500000 2.35    3.142 2.0     |"},
        {u"%e %E %g %g %G", [&] { return f(u"%e %E %g %g %G", 12345.678, 0.00012, 0.0001, 1e20, 1e-10); },
         u"1.234568e+04 1.200000E-04 0.0001 1e+20 1E-10"},
        {u"%05.1f %+.0f", [&] { return f(u"%05.1f %+.0f", -2.25, 2.5); }, u"-02.2 +2"},
        {u"%#g %#.3G %#g %#.0o %#o", [&] { return f(u"%#g %#.3G %#g %#.0o %#o", 0.05, 2.0, 1e-7, 0, 8); },
         u"0.0500000 2.00 1.00000e-07 0 010"},
        {u"%c%c %s %.2s %5s %-4s|",
         [&] { return f(u"%c%c %s %.2s %5s %-4s|", u'A', 66, SString(u"héllo"), u"abc", u"ab", u"x"); },
         u"AB héllo ab    ab x   |"},
        {u"%% and %*d %.*f", [&] { return f(u"%% and %*d %.*f", 4, 7, 2, 1.0); }, u"% and    7 1.00"},
        {u"%s utf8", [&] { return f(u"[%s]", "gr\xC3\xBC\xC3\x9F"); }, u"[grüß]"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << SString(c.format);
}

TEST(SString, FormatIsSafeWithHostileTexts)
{
    SString s;
    // An argument's text is inserted literally, never scanned as a format.
    s.Format(u"<%s>", SString(u"%d%n%s"));
    EXPECT_EQ(s, u"<%d%n%s>");
    // Conversions without arguments and %n produce nothing.
    s = SString::Formatted(u"a%nb%dc%sd%fe");
    EXPECT_EQ(s, u"abcde");
    // A text where a number is expected gives nothing; a number in %s gives its digits.
    s = SString::Formatted(u"[%d][%s][%f]", u"text", 12, u"x");
    // The mismatched text is still used up by %d; otherwise %s would have printed it instead of
    // 12.
    EXPECT_EQ(s, u"[][12][]");
    // A huge width is clipped instead of exhausting memory.
    s = SString::Formatted(u"%999999999999d", 1);
    // The bound only has to be far below the requested width, so the exact clipping limit may
    // change. The next check shows that the padding is cut and not the digit.
    EXPECT_LE(s.Length(), 5000u);
    EXPECT_EQ(s.Right(1), u"1");
    // Unknown conversions and a trailing percent stay as text.
    EXPECT_EQ(SString::Formatted(u"%y 100%"), u"%y 100%");
}

TEST(SString, FixedArgumentFormats)
{
    SString s;
    s.Format(u"%s-%s-%s", SString(u"a"), SString(u"b"));
    // The third %s has no argument left and adds nothing, but the hyphen before it stays.
    EXPECT_EQ(s, u"a-b-");
    s.Format(u"%d:%02d", 3, 7);
    EXPECT_EQ(s, u"3:07");
    s.Format(u"%.1f dB", -6.02f);
    EXPECT_EQ(s, u"-6.0 dB");
    s.Format(u"%.3f/%.3f", 0.5, 1.25);
    EXPECT_EQ(s, u"0.500/1.250");
    // The string may format itself.
    s = u"x";
    // The target is also both arguments, so the result must be complete before the old text is
    // overwritten.
    s.Format(u"%s%s", s, s);
    EXPECT_EQ(s, u"xx");
}

} // namespace
