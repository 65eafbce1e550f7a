// SStringObfuscator: scrambles short texts (at most 100 characters) into a
// printable form for the settings, and recovers them, so that a stored secret is
// not readable as plain text. Every Hide of the same text gives a different result
// (random filler); Recover reads any of them.
//
// The scrambled form: a 160-byte block (the text's length and its 8-bit characters
// at one of sixteen fixed offsets, the offset's index in the low four bits of byte
// 3, random printable filler elsewhere, byte 159 zero), enciphered with three-key
// Triple-DES in ECB mode with PKCS #7 padding (168 bytes) and Base64-encoded
// without line breaks: 224 characters.
//
// The key is the machine-wide setting "scrambler_key" (SAppPrefs, 48 hexadecimal
// digits); a value of another form makes both operations give the empty text. This
// is obfuscation only: anyone with the program can recover the text.
//
// Static operations only; called where the settings may be read (the user-interface
// thread).
#pragma once

#include "SString.h"

#include <string>

class SStringObfuscator {
public:
    static constexpr size_t kMaxTextLength = 100;

    // The scrambled form of an 8-bit text; empty when the text is longer than 100
    // characters or the scrambling fails.
    static std::string Hide(const char* text);
    // The text as 8-bit (Latin-1) characters first: others become '?'.
    static SString Hide(const SString& text);
    // The text of a scrambled form; empty for anything that is not one.
    static std::string Recover(const char* scrambled);
    static SString Recover(const SString& scrambled);
};
