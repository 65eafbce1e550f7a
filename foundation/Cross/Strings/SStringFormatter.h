// The printf-style formatter behind SString::Format and its number forms.
//
// It never consults the process locale (numbers go through std::to_chars) and is
// safe against formats it does not expect: the format is scanned once, argument
// texts are copied literally, "%n" writes nothing, and a conversion that has no
// argument or an argument of an unsuitable kind produces no output.
#pragma once

#include "SString.h"

#include <string>

class SStringFormatter {
public:
    // Appends the formatted text to out.
    static void Append(std::u16string& out, const char16_t* format, const SFormatArg* args, size_t count);

    // Appends a number in fixed notation with the given decimals ("%.*f"), C locale.
    static void AppendFixed(std::u16string& out, double value, int decimals);
    // Appends a signed decimal integer ("%d" / "%lld").
    static void AppendInteger(std::u16string& out, int64_t value);
};
