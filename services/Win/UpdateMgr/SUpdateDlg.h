// SUpdateDlg: the update list dialog as its callers use it (the update manager's
// runs): fill the fields of SUpdateDlgBase, Show, read the outcome.
//
// Show builds a WUpdateDlg for the length of the call. While it runs, the dialog
// is the progress box of the update manager and of the Ogg codec (the previous
// ones come back afterwards), and delivery of queued broadcast messages waits.
// User-interface thread only.
#pragma once

#include "SUpdateDlgBase.h"

class SUpdateDlg : public SUpdateDlgBase {
public:
    using SUpdateDlgBase::SUpdateDlgBase;
    using SUpdateDlgBase::Show;

    // True when the run ended well: the dialog closed with OK and no update failed.
    bool Show(juce::Component* parent) override;
};
