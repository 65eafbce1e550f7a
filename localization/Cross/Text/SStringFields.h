// SStringFields: the value fields and control codes inside a localized text.
//
// A text of the string database may hold format fields in the printf style
// ("%s", "%d", "%.2f", ...) and control codes ("#PRODUCT#", "#VERSION#",
// "#PLATFORM#"). Texts come from translators, so they are never handed to a
// formatter: Fill replaces each field by a caller's value text, whatever its
// conversion letter says, and "%n" or a malformed field cannot read or write
// anything. A translation is only accepted when it keeps the fields (in order)
// and the control codes of its English text (SamePlaceholders).
// Pure functions of their arguments; any thread.
#pragma once

#include "SString.h"

#include <vector>

class SStringFields {
public:
    // The format fields of a text in order, each as written ("%s", "%-5.2f");
    // "%%" is a literal percent sign, not a field, and so is a "%" that does
    // not start a well-formed field.
    static std::vector<SString> GetFormatFields(const SString& text);
    // The control codes of a text, sorted.
    static std::vector<SString> GetControlCodes(const SString& text);
    // Whether both texts hold the same fields in the same order and the same
    // control codes.
    static bool SamePlaceholders(const SString& english, const SString& translation);
    // The text with its first field replaced by first, its second by second and
    // any further ones by nothing; "%%" becomes "%".
    static SString Fill(const SString& text, const SString& first, const SString& second);

private:
    // Length of the well-formed field starting at position (a '%'), 0 for none.
    static size_t FieldLength(std::u16string_view text, size_t position);
};
