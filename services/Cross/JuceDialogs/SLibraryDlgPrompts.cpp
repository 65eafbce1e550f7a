/*
 * Turns library questions into modal dialogs and their answers into calls on the library manager
 * and the user's settings. InstallPrompts packs its dialogs into callbacks to be run later, while
 * the other two functions ask at once and act on the manager they are given. Each question gets a
 * new dialog object on the stack.
 */
#include "SLibraryDlgPrompts.h"

#include "SFileChooser.h"
#include "SLibraryMgrDlgs.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

SLibraryMgr::SInstallPrompts SLibraryDlgPrompts::InstallPrompts(juce::Component* parent)
{
    // The callbacks keep the bare parent pointer, so a non-null parent must outlive the returned
    // prompts.
    SLibraryMgr::SInstallPrompts prompts;
    prompts.acceptLicence = [parent](const SString& name, const SString& licence) {
        SLicenseAgreementDlg dlg(parent);
        dlg.SetLibraryName(name);
        dlg.SetLicenseAgreement(licence);
        return dlg.Show();
    };
    prompts.copyAudio = [parent](const SString& name) {
        SLibraryCopyCDDlg dlg(parent);
        dlg.SetLibraryName(name);
        return dlg.Show();
    };
    prompts.chooseFormat = [parent](const SString& messageKey, const std::vector<SString>& formats) {
        // The pak is fetched anew for each question and freed afterwards; without one the dialog
        // shows the message key itself.
        const std::unique_ptr<SStringPak> strings(
            SText::Get() != nullptr ? SText::Get()->GetStringPak("Cross\\LibraryMgr\\SLibraryMgr") : nullptr);
        SLibraryFormatDlg dlg(parent);
        dlg.SetName(strings != nullptr ? strings->GetString(messageKey) : messageKey);
        dlg.SetChoices(formats);
        return dlg.Show();
    };
    prompts.chooseEnablerFile = [parent] { return SFileChooser().ChooseEnablerFile(parent); };
    prompts.askForMedia = [parent](const SCueInfo& cue) {
        SRequestMediaDlg dlg(parent);
        dlg.SetCue(&cue);
        dlg.SetCopyAtMount(SUserPrefs::Get()->GetLibCopyAtMount());
        // Cancel returns before the settings are written, so a changed tick is dropped.
        if (!dlg.Show())
            return false;
        SUserPrefs::Get()->SetLibCopyAtMount(dlg.GetCopyAtMount());
        return true;
    };
    return prompts;
}

bool SLibraryDlgPrompts::AskRemoveLibrary(SLibraryMgr& manager, SLibraryInfo& library, juce::Component* parent)
{
    if (!library.IsValid())
        return false;
    SLibraryRemoveDlg dlg(parent);
    dlg.SetLibraryName(library.GetName());
    dlg.SetOfferRemoveFiles(manager.GetNumLocalCuesForLibrary(library.GetID()) > 0);
    if (!dlg.Show())
        return false;
    juce::MouseCursor::showWaitCursor();
    // The short circuit keeps RemoveCues from running unless the user ticked the box; with no
    // tick, the step counts as done.
    const bool removed = !dlg.GetRemoveFiles() || manager.RemoveCues(library, SLibSQLDatabase::kMainAndLayers);
    juce::MouseCursor::hideWaitCursor();
    // When the audio could not be removed, the library is kept, but Changed is still called.
    if (!removed) {
        manager.Changed(SLibraryMgr::kLibraryChanged, true);
        return false;
    }
    // Only an owned library goes on to RemoveLibrary, whose result is the answer; for another one
    // Changed is called and the answer is false.
    if (library.IsOwned())
        return manager.RemoveLibrary(library);
    manager.Changed(SLibraryMgr::kLibraryChanged, true);
    return false;
}

std::vector<SLocationInfo> SLibraryDlgPrompts::RequestMissingLocations(SLibraryMgr& manager,
                                                                       const std::vector<SLocationInfo>& missing,
                                                                       juce::Component* parent)
{
    bool anyBack = false;
    for (const SLocationInfo& location : missing) {
        SRequestSupportFolderDlg dlg(parent);
        dlg.SetFolder(location.GetFolder());
        // The dialog's result says nothing about the folder, so it is ignored and the disk is
        // checked instead. Cancelling one question does not skip the remaining ones.
        dlg.Show();
        anyBack = anyBack || location.GetFolder().Exists();
    }
    // With no folder back, or an empty list, the statuses need no update and the input is returned
    // unchanged.
    if (!anyBack)
        return missing;
    std::vector<SLocationInfo> still;
    manager.UpdateAllLocationsStatuses(&still);
    return still;
}
