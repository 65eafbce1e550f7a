// The document view's file operations: giving a tab its project, opening,
// saving, reverting, the question before a tab closes, and the tab title.
#include "SAppInfo.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SChanges.h"
#include "SErrorCodes.h"
#include "SFileChooser.h"
#include "SFileSpec.h"
#include "SJuceTimelineView.h"
#include "SMasterWindow.h"
#include "SMessageDialog.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"

#include <memory>

namespace {

juce::String TimelineViewFilesAppName()
{
    // An empty application name would leave the message boxes without a title.
    const SString name = SAppInfo::Get()->GetName();
    return name.IsEmpty() ? juce::String("Tenorfield Pro") : name.GetJuceString();
}

// Tells the user that the project was not written to the file, and why: a
// save never fails in silence.
void TimelineViewFilesReportSaveFailure(const SFileSpec& file, int16_t code)
{
    const juce::File target(file.GetPath().GetJuceString());
    const juce::File folder = target.getParentDirectory();
    // The general write error stands unless a more exact cause is found. A lock reported by the
    // save comes first, then a missing folder, then missing rights; on an unplugged drive the
    // folder test gives kVolumeNotFoundErr. A file that does not exist yet is judged by its folder
    // alone.
    long reason = kWriteErr;
    if (code == kFileLockedErr)
        reason = kFileLockedErr;
    else if (!folder.isDirectory())
        reason = kVolumeNotFoundErr;
    else if (!folder.hasWriteAccess() || (target.exists() && !target.hasWriteAccess()))
        reason = kWritePermissionErr;
    SMessageDialog::Get()->ShowError("SM_CANT_SAVE_PROJECT", reason, SString(target.getFullPathName()));
}

} // namespace

void SJuceTimelineView::AnnounceOpened()
{
    // The project is made the active one before the broadcasts, so that listeners asking for the
    // active project get this one.
    if (SApplicationController* application = SApplicationController::Get())
        application->SetActiveProject(&m_projectController);
    if (SBroadcast::IsInstance()) {
        SBroadcast::Get()->Broadcast(kMsgDocumentOpened, true, &m_projectController, nullptr, nullptr);
        SBroadcast::Get()->Broadcast(kMsgDocumentSwitchCurrent, true, &m_projectController, nullptr, nullptr);
    }
}

void SJuceTimelineView::AdoptProject(const SProjectData& source)
{
    {
        // The suspender covers the copy and the marking of files only; it ends with this block,
        // before the sound clips are built.
        SChangesSuspender suspend;
        m_documentData.Copy(source);
        SElementVector elements;
        m_documentData.GetAllAudioElementsInProject(elements);
        SSoundFileMgr* files = SSoundFileMgr::IsInstance() ? SSoundFileMgr::Get() : nullptr;
        for (const SElementPtr& element : elements) {
            if (element->ElementIsOnLayerTrack())
                continue;
            // Marks the sound file as used by a document. Elements without a source file are
            // passed over, and without a file manager nothing is marked.
            if (SSoundFile* file = element->GetSourceFile(); file != nullptr && files != nullptr)
                files->SetSoundFileUsage(*file, SSoundFileFlags(SSoundFileFlags::kDocumentUsage));
        }
    }
    m_documentData.BuildSoundClips();
}

void SJuceTimelineView::InitNewProject(const SProjectData* templateProject)
{
    // The counter goes up before the name is made: at 2, the new project is "Untitled 3".
    ++s_nUntitledCounter;
    m_projectName = "Untitled " + juce::String(s_nUntitledCounter);
    if (templateProject != nullptr)
        AdoptProject(*templateProject);
    // Comes after the template is copied, so that a new project does not start out with unsaved
    // changes.
    m_projectController.DocumentSaved();
    AnnounceOpened();
}

void SJuceTimelineView::NameAfterFile()
{
    const SString name = m_documentData.GetFile().GetFileNameNoExtension();
    // A project without a usable file name draws on the same counter as new projects.
    if (name.IsEmpty()) {
        ++s_nUntitledCounter;
        m_projectName = "Untitled " + juce::String(s_nUntitledCounter);
    } else {
        m_projectName = name.GetJuceString();
    }
}

void SJuceTimelineView::AddToRecentFiles(const SFileSpec& file)
{
    if (m_pMasterWindow != nullptr && file.IsValid())
        m_pMasterWindow->AddRecentFile(file);
}

bool SJuceTimelineView::OpenProject(const SFileSpec& file)
{
    eProjectSaveType saveType = kSaveTypeNone;
    // Zero means success. The save type goes through a local variable and is stored on both paths,
    // so it is up to date when the function returns false too.
    if (m_documentData.Open(file, SBitFlags(0), saveType) != 0) {
        m_eSaveType = saveType;
        SMessageDialog::Get()->ShowMessage("ERR_CANT_OPEN_PROJECT", kErrTypeReport, SString(), SString(),
                                           SString(u"\r\n\r\n") + file.GetPath());
        return false;
    }
    m_eSaveType = saveType;
    AddToRecentFiles(file);
    // The name and the saved state are settled before the announcement, as listeners may ask for
    // them.
    NameAfterFile();
    m_projectController.DocumentSaved();
    AnnounceOpened();
    return true;
}

bool SJuceTimelineView::OpenTextProject(const SFileSpec& file)
{
    // Only reads the data: unlike OpenProject it shows no message, sets no name and announces
    // nothing, so that is left to the caller.
    return m_documentData.OpenRegProj(file, SBitFlags(16), m_eSaveType) == 0;
}

void SJuceTimelineView::Save()
{
    const SFileSpec file = m_documentData.GetFile();
    // A project that was never saved, whose file is gone or whose file is read-only goes to
    // SaveAs, which asks for a new place.
    if (!file.IsValid() || !file.Exists() || !file.IsWritable()) {
        SaveAs();
        return;
    }
    // On failure the document is not marked as saved, which AskSaveChanges relies on to keep the
    // tab open.
    if (const int16_t saved = m_documentData.Save(file); saved != 0) {
        TimelineViewFilesReportSaveFailure(file, saved);
        return;
    }
    AddToRecentFiles(file);
    // Must precede UpdateTabTitle, which reads the unsaved state; otherwise the title would keep
    // its star.
    m_projectController.DocumentSaved();
    UpdateTabTitle();
}

void SJuceTimelineView::SaveAs()
{
    SFileChooser chooser;
    const SFileSpec file = chooser.DesignateTNRProject(nullptr, SString(m_projectName), SString(u"Save Project"));
    // A cancelled chooser leaves the name, the saved state and the recent files as they were.
    if (!file.IsValid())
        return;
    if (const int16_t saved = m_documentData.Save(file); saved != 0) {
        TimelineViewFilesReportSaveFailure(file, saved);
        return;
    }
    AddToRecentFiles(file);
    m_projectController.DocumentSaved();
    // The name changes only after a successful write, and before the title is built from it.
    m_projectName = file.GetFileNameNoExtension().GetJuceString();
    UpdateTabTitle();
}

void SJuceTimelineView::RevertToSaved()
{
    if (!juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, TimelineViewFilesAppName(),
                                            "Reverting to the saved version of the project will discard all of "
                                            "your changes.  Are you sure you want to revert?",
                                            {}, {}, nullptr))
        return;
    // The saved file is read into a project of its own first: a file that is
    // gone or damaged leaves the document, and the user's changes, as they are.
    const SFileSpec file = m_documentData.GetFile();
    int16_t opened = -1;
    eProjectSaveType saveType = kSaveTypeNone;
    auto fresh = std::make_unique<SDocumentData>(SProjectData::kTimelineProject);
    {
        // The document holds its file for exclusive use; it lends it to the
        // fresh project for the read.
        StSProjectFileExclusivenessSuspender lend(&m_documentData);
        opened = file.IsValid() ? fresh->Open(file, SBitFlags(0), saveType) : int16_t(kFileNotFoundErr);
        if (opened == 0) {
            // Playback stops only once the file has been read, and before the data it plays is
            // replaced; a failed revert does not interrupt it.
            StopPlaying();
            AdoptProject(*fresh);
            m_eSaveType = saveType;
        }
        fresh.reset(); // lets go of the file before the document takes it again
    }
    if (opened != 0) {
        SMessageDialog::Get()->ShowMessage("ERR_CANT_OPEN_PROJECT", kErrTypeReport, SString(), SString(),
                                           SString(u"\r\n\r\n") + file.GetPath());
        return;
    }
    // The change is announced before DocumentSaved below, so that the revert itself does not count
    // as an unsaved change.
    m_documentData.Changed(SProjectData::kSettingsChanged, true);
    // The undo steps belong to the state just discarded and would not fit the reloaded project.
    m_projectController.GetUndoController().ClearUndo();
    m_projectController.DocumentSaved();
    AddToRecentFiles(file);
    UpdateTabTitle();
}

bool SJuceTimelineView::AskSaveChanges()
{
    if (!HasUnsavedChanges())
        return true;
    const int answer =
        juce::AlertWindow::showYesNoCancelBox(juce::MessageBoxIconType::QuestionIcon, TimelineViewFilesAppName(),
                                              "Save changes to " + m_projectName + "?", {}, {}, {}, m_pMasterWindow);
    // JUCE returns 1 for Yes, 2 for No and 0 for Cancel.
    if (answer == 1) {
        Save();
        // Save returns nothing, so the unsaved state tells how it went: a write that failed or a
        // chooser that was cancelled gives false, and the tab stays open.
        return !HasUnsavedChanges();
    }
    return answer == 2;
}

bool SJuceTimelineView::HasUnsavedChanges() const
{
    return m_projectController.HasUnsavedChanges();
}

juce::String SJuceTimelineView::GetTabTitle() const
{
    return HasUnsavedChanges() ? m_projectName + "*" : m_projectName;
}

void SJuceTimelineView::UpdateTabTitle()
{
    if (m_pMasterWindow != nullptr)
        m_pMasterWindow->SetDocumentTabName(this, GetTabTitle());
}

void SJuceTimelineView::DestroyProject()
{
    // Playback and the panes work on the document's data, so both end before it is destroyed.
    StopPlaying();
    ReleasePanes();
    m_documentData.Destroy();
}
