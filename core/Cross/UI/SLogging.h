// A named logger that discards what it is given: kept for code that names a
// logger, while the application log does the real logging.
#pragma once

#include "SString.h"

class SLogging {
public:
    explicit SLogging(const SString&) {}
    ~SLogging() = default;
    void Log(SString) {}
};
