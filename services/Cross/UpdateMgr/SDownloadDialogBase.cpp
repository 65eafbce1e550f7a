/*
 * Passes the window's cancel and resume on to its monitor; without a monitor both do nothing.
 */
#include "SDownloadDialogBase.h"

#include "SDownloadMonitor.h"

void SDownloadDialogBase::OnCancel()
{
    if (m_pMonitor != nullptr)
        m_pMonitor->OnCancel();
}

void SDownloadDialogBase::OnResume()
{
    if (m_pMonitor != nullptr)
        m_pMonitor->OnResume();
}
