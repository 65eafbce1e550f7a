// SXMLTextWriter: the text form of a document as the system stores it.
//
// The stored form is the XML library's serializer with pretty printing: an
// XML declaration (whole documents), one element per line indented by two
// spaces a level, attributes in the element's order, text-only elements on
// one line, empty elements in the short form, whitespace between elements
// laid out afresh, UTF-8, "\n" line ends and a final line end.
//
// Write produces that form. Trees made of elements, attributes and text (what
// the system's own documents hold) are written here directly into the string,
// which is several times faster than the library's serializer; anything else
// (comments, processing instructions, CDATA sections, mixed content, XML 1.1,
// unpaired surrogates ...) goes through the library's serializer, so the bytes
// never depend on which way was taken. Nothing throws; false and an empty
// string when the document cannot be written.
#pragma once

#include "SXMLMemoryManager.h"

#include <xercesc/dom/DOMNode.hpp>

#include <string>

class SXMLTextWriter {
public:
    // The text of a document; its memory is kept for the next one.
    using Bytes = std::basic_string<char, std::char_traits<char>, SXMLAllocator<char>>;

    // node is a document (with wholeDocument) or its root element.
    static bool Write(const xercesc::DOMNode& node, bool wholeDocument, Bytes& bytes);

    // The two ways on their own, for comparing them. WriteDirect returns false
    // (and leaves bytes empty) for a tree it does not write itself.
    static bool WriteDirect(const xercesc::DOMNode& node, bool wholeDocument, Bytes& bytes);
    static bool WriteWithLibrary(const xercesc::DOMNode& node, bool wholeDocument, Bytes& bytes);
};
