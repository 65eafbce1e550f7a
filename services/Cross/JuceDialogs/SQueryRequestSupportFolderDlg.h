// SQueryRequestSupportFolderDlg: asks the user to make an offline storage
// folder available again. Its one button "cancel" ends with 0 and marks the
// dialog cancelled; whether the folder is back is checked by the caller.
#pragma once

#include "SQueryDlgComponent.h"

class SQueryRequestSupportFolderDlg : public SQueryDlgComponent {
public:
    explicit SQueryRequestSupportFolderDlg(const SString& folderPath);
    bool IsCancelled() const { return m_bCancelled; }

private:
    bool m_bCancelled = false;
};
