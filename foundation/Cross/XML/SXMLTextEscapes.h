// SXMLTextEscapes: texts that XML 1.0 cannot carry, kept in a document all the
// same.
//
// XML 1.0 has no form for the control characters U+0001 to U+001F (tab, line
// feed and carriage return aside), for U+FFFE and U+FFFF, nor for a lone
// surrogate; a document holding one cannot be written at all. A file name or
// a user's text may hold them. EscapeIfNeeded rewrites such a document: the
// root element gets the attribute "textEscapes" (value "true"), and in every
// text and attribute value below it a backslash becomes two backslashes and
// each unit that XML cannot carry becomes a backslash, "u" and its four
// hexadecimal digits ("\u0001"). Unescape turns a marked document back and
// removes the mark. A document that needs no escapes is left as it is, so the
// bytes of every document that could be written before do not change, and a
// document without the mark is read as it stands: texts of files written
// before are never rewritten.
//
// Reading is lenient: a backslash that starts no escape stays as it is.
// Nothing throws. Threads: as the document.
#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <string_view>

class SXMLTextEscapes {
public:
    // The attribute of the root element that marks an escaped document.
    static constexpr char16_t kMarker[] = u"textEscapes";

    // Whether XML 1.0 can carry every character of the text.
    static bool IsWritable(std::u16string_view text);

    // Escapes every text and attribute value below root (root's own
    // attributes too) and marks root, when one of them is not writable.
    // True when the document was escaped.
    static bool EscapeIfNeeded(xercesc::DOMElement& root);
    // Turns a document marked by EscapeIfNeeded back and removes the mark.
    // True when root carried the mark.
    static bool Unescape(xercesc::DOMElement& root);

    // The forms of one text.
    static std::u16string EscapeText(std::u16string_view text);
    static std::u16string UnescapeText(std::u16string_view text);
};
