// Xerces's text (XMLCh is char16_t here) seen as UTF-16 views; a null pointer,
// which Xerces gives for absent text, reads as empty.
#pragma once

#include <string_view>
#include <xercesc/util/XercesDefs.hpp>

inline std::u16string_view XMLCharsView(const XMLCh* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}
