// Opens the application's online help pages in the desktop's browser. A
// singleton made on the first request and deleted at shutdown; UI thread.
#pragma once

#include "SString.h"

#include <memory>

class SHelp {
public:
    enum eHelpType { kAppHelp = 0, kBackstageHelp = 1 };

    static SHelp* Get();
    static void Destroy();
    virtual ~SHelp() = default;

    // Opens the page of the type (any value but the backstage one is the
    // application help); the outcome of opening is not reported.
    bool ShowHelp(int type);
    // The address ShowHelp opens for the type.
    static SString GetHelpURL(int type);

protected:
    SHelp() = default;

private:
    static std::unique_ptr<SHelp> s_pInstance;
};
