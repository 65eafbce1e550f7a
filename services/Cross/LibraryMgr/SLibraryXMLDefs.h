// The library formats named in update lists and user-data files, with their stored and localized names.
//
// Stored names are compared exactly (letter case counts). Localized names come from the string package
// "Cross\LibraryMgr\SLibraryXMLDefs", looked up once per process on first use; "LocalAndLocked" has none.
// The functions may be called from any thread.
#pragma once

#include "SString.h"

enum eFormatType {
    kFormatUndefined = 0,
    kFormat22k = 1,
    kFormat44k = 2,
    kFormat48k = 3,
    kFormatStreaming = 4,
    kFormatLocalAndLocked = 5,
    kFormatUserFile = 6,
};

// The stored name; empty for a value outside 0-6.
SString FormatToString(eFormatType format);
// The value whose stored name equals the text exactly; kFormatUndefined for any other text.
eFormatType StringToFormat(const SString& text);
// The localized name; empty for kFormatLocalAndLocked and for values outside 0-6.
SString FormatToFriendlyName(eFormatType format);
SString TranslatedFormatToString(eFormatType format);
