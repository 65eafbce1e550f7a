// Internet access checks and opening web addresses in the desktop's default
// browser. Any thread; holds no state.
#pragma once

#include "SInternetBase.h"

class SInternet : public SInternetBase {
public:
    // Whether a connection may be attempted. The system has no switch that
    // refuses an attempt, so this is true; a failed connection is reported by
    // the transfer that tries it.
    bool IsAvailable() override;

    // Opens an http or https address with the desktop's opener ("xdg-open"),
    // started with the address as its single argument (no shell). Other
    // schemes, addresses with spaces or control characters, and addresses
    // without a host are refused. True when the opener was started.
    bool ShowURL(const SString& url) override;

    // Whether ShowURL accepts the address.
    static bool IsWebAddress(const SString& url);
};
