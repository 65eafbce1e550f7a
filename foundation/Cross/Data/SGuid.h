// SGuid: new globally unique identifiers (random, RFC 4122 version 4) as text in the
// hyphenated 8-4-4-4-12 form of lower-case hexadecimal digits, without braces.
// GetNewGuid may be called from any thread.
#pragma once

#include "SString.h"

class SGuid {
public:
    static SString GetNewGuid();
};
