// SUpdateDlgBase: what a caller of the update list dialog fills in before Show and
// reads back after it, apart from the window itself (SUpdateDlg, WUpdateDlg).
//
// check internet: the dialog fetches the server's list (else it works on the local
// update store); start immediately: it installs without waiting for the user;
// display only: the list is shown for a choice and nothing is installed. After
// Show, failed to connect says that no list could be fetched, and the choice what
// the user chose. User-interface thread only.
#pragma once

#include "SCrossPlatformDlg.h"
#include "SString.h"

#include <cstdint>

enum EUpdateChoice : int32_t {
    EChoiceNone = 0,
    EChoiceStartImmediately = 1,
    EChoiceUpdate = 2,
    EChoiceLater = 3,
    EChoiceRemoveAll = 4
};

class SUpdateDlgBase : public SCrossPlatformDlg {
public:
    using SCrossPlatformDlg::SCrossPlatformDlg;
    using SCrossPlatformDlg::Show;

    void SetCheckInternet(bool check) { m_bCheckInternet = check; }
    bool GetCheckInternet() const { return m_bCheckInternet; }
    void SetStartImmediately(bool start) { m_bStartImmediately = start; }
    bool GetStartImmediately() const { return m_bStartImmediately; }
    void SetDisplayOnly(bool displayOnly) { m_bDisplayOnly = displayOnly; }
    bool GetDisplayOnly() const { return m_bDisplayOnly; }
    void SetDialogTitle(const SString& title) { m_Title = title; }
    const SString& GetDialogTitle() const { return m_Title; }
    void SetDialogInfoText(const SString& text) { m_InfoText = text; }
    const SString& GetDialogInfoText() const { return m_InfoText; }

    bool FailedToConnect() const { return m_bFailedToConnect; }
    EUpdateChoice GetUserChoice() const { return m_Choice; }

protected:
    bool m_bCheckInternet = true;
    bool m_bStartImmediately = false;
    bool m_bDisplayOnly = false;
    bool m_bFailedToConnect = false;
    EUpdateChoice m_Choice = EChoiceNone;
    SString m_Title;
    SString m_InfoText;
};
