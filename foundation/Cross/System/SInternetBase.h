// The interface of internet access checks and of opening web addresses in the
// user's browser.
#pragma once

#include "SString.h"

class SInternetBase {
public:
    virtual ~SInternetBase() = default;
    virtual bool IsAvailable() = 0;
    virtual bool ShowURL(const SString& url) = 0;
};
