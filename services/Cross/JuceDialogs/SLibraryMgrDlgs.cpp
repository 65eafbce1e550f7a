/*
 * Runs each library question by building a query component from the data the caller set, showing
 * it modally and reducing its exit code to a bool. Where the query holds more than that, such as a
 * tick or a chosen row, it is copied into the dialog object before Show returns, because the query
 * dies with the call.
 */
#include "SLibraryMgrDlgs.h"

#include "SCueInfo.h"
#include "SQueryLibraryCopyCDDlg.h"
#include "SQueryLibraryFormatDlg.h"
#include "SQueryLicenseAgreementDlg.h"
#include "SQueryRemoveLibrary.h"
#include "SQueryRequestMediaDlg.h"
#include "SQueryRequestSupportFolderDlg.h"

bool SLibraryRemoveDlg::Show(juce::Component* parent)
{
    SQueryRemoveLibrary query(m_LibraryName, m_bOfferRemoveFiles);
    const int exit = query.Run("Remove Album", parent);
    // The tick is copied after a cancel too, so callers must test Show's result before acting on
    // it.
    m_bRemoveFiles = query.IsRemoveFilesTicked();
    return exit > 0;
}

bool SLibraryCopyCDDlg::Show(juce::Component* parent)
{
    SQueryLibraryCopyCDDlg query(m_LibraryName);
    return query.Run(query.Text("TITLE_TEXT"), parent) > 0;
}

bool SLibraryFormatDlg::Show(juce::Component* parent)
{
    SQueryLibraryFormatDlg query(m_Name, m_Choices);
    const int exit = query.Run(query.Text("TITLE_TEXT"), parent);
    m_ChosenIndex = query.GetChosenIndex();
    return exit != 0;
}

bool SLicenseAgreementDlg::Show(juce::Component* parent)
{
    SQueryLicenseAgreementDlg query(m_LibraryName, m_LicenseAgreement);
    return query.Run(query.Text("TITLE_TEXT"), parent) > 0;
}

// Shared by Show and ShowTest. m_bCopyAtMount goes in as the box's first state and is overwritten
// with its last, even on Cancel.
bool SRequestMediaDlg::Run(juce::Component* parent, const SString& libraryName, const SString& cueName)
{
    SQueryRequestMediaDlg query(libraryName, cueName, m_bCopyAtMount);
    const int exit = query.Run({}, parent);
    m_bCopyAtMount = query.IsCopyTicked();
    return exit > 0;
}

bool SRequestMediaDlg::Show(juce::Component* parent)
{
    // Without a cue both names are passed empty.
    return Run(parent, m_pCue ? m_pCue->GetLibraryName() : SString(), m_pCue ? m_pCue->GetName() : SString());
}

bool SRequestMediaDlg::ShowTest(juce::Component* parent)
{
    m_bCopyAtMount = true;
    return Run(parent, SString(), SString());
}

// Only records the arrival; nothing here ends the modal run, so the user still has to answer.
bool SRequestMediaDlg::OnCDMounted()
{
    m_bVolumeInserted = true;
    return true;
}

bool SRequestSupportFolderDlg::Show(juce::Component* parent)
{
    SQueryRequestSupportFolderDlg query(m_Folder.GetPath());
    const int exit = query.Run({}, parent);
    m_bCancelled = query.IsCancelled();
    return exit > 0;
}
