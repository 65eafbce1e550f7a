// Internet access checks and opening web addresses in the desktop's default
// browser. Any thread; holds no state.
#pragma once

#include "SInternetBase.h"

#include <string>

class SInternet : public SInternetBase {
public:
    // Whether a connection may be attempted. The system has no switch that
    // refuses an attempt, so this is true; a failed connection is reported by
    // the transfer that tries it.
    bool IsAvailable() override;

    // Opens an http or https address, or a local document, with the
    // desktop's opener ("xdg-open"), started with the address (for a
    // document: its path) as its single argument (no shell). A document is a
    // "file://" address (percent-encoding allowed) of an existing regular
    // file with the extension "htm", "html" or "txt", which a viewer shows
    // and nothing runs. Other schemes and documents, addresses with spaces
    // or control characters, and web addresses without a host are refused.
    // True when the opener was started.
    bool ShowURL(const SString& url) override;

    // Whether ShowURL accepts the address as a web address.
    static bool IsWebAddress(const SString& url);
    // The path of a local document that ShowURL opens; empty when the
    // address is none.
    static std::string LocalDocumentPath(const SString& url);
};
