// The command controller's share of the reference video: its sound on a
// track of its own, made and taken away again.
#include "SExportController.h"

#include "SBinComponent.h"
#include "SFileChooser.h"
#include "SLocation.h"
#include "SMasterWindow.h"
#include "SMessageDialog.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRUndoController.h"
#include "STNRViewController.h"

#include <boost/make_shared.hpp>

namespace {

// Where the extracted sound goes, or an invalid spec when the import ends here.
// useExisting: a file already there is imported as it is.
SFileSpec VideoAudioDestination(const SFileSpec& refVideo, bool& useExisting)
{
    // Cleared first, so that every way out except the answer "Use existing File" leaves the caller
    // extracting the sound.
    useExisting = false;
    const SString name = refVideo.GetFileNameNoExtension();
    // With the location message switched off, the file goes to a fixed folder under the documents
    // without a file dialog; otherwise the user picks the place in the chooser below.
    if (SMessageDialogBase::IsDontShowSet(kTellVideoAudioLocation)) {
        const SFileSpec documents = SLocation::Get()->GetFolder(kFolderDocuments);
        // Without a documents folder there is no place to put it (and never
        // the root of the file system).
        if (documents.GetPath().IsEmpty() || !juce::File::isAbsolutePath(documents.GetPath().GetJuceString()))
            return SFileSpec();
        const juce::File folder = juce::File(documents.GetPath().GetJuceString()).getChildFile("Tenorfield Pro");
        // Noted before the folder is made: a folder created just now cannot hold an earlier file,
        // so the question is asked only for one that was there.
        const bool existed = folder.isDirectory();
        if (!existed && !folder.createDirectory())
            return SFileSpec();
        const juce::File audio = folder.getChildFile(name.GetJuceString() + ".wav");
        if (existed && audio.existsAsFile()) {
            const int answer = juce::AlertWindow::showYesNoCancelBox(
                juce::MessageBoxIconType::QuestionIcon, "Import Video's Audio",
                "'" + audio.getFullPathName() + "' already exists. Use existing audio file or overwrite?",
                "Overwrite existing File", "Use existing File", "Cancel", SMasterWindow::GetMainWindow());
            // The box returns 0 for cancel, 1 for the first button and 2 for the second. Cancel
            // gives the invalid spec that ends the import.
            if (answer == 0)
                return SFileSpec();
            useExisting = answer == 2;
        }
        return SFileSpec(SString(audio.getFullPathName()));
    }
    SFileChooser chooser;
    // Proposes the video's own folder and name with the extension changed to .wav.
    const SString proposal(juce::File(refVideo.GetPathNoFileName().GetJuceString())
                               .getChildFile(name.GetJuceString() + ".wav")
                               .getFullPathName());
    return chooser.DesignateWaveFile(nullptr, proposal, SString(u"Import Video's Audio"));
}

} // namespace

SSeqTrackBaseVector STNRCommandController::GetVideoAudioTracks() const
{
    SSeqTrackBaseVector tracks;
    SProjectData* project = GetProjectData();
    if (project == nullptr || !project->GetTrack())
        return tracks;
    // Looks only at the master's direct children and compares the full usage, so a track that
    // merely shares some usage bits is not taken.
    for (const SSeqTrackBasePtr& child : project->GetTrack()->GetChildTracks())
        if (child && child->GetFullUsage() == kVideoAudioTrackUsage)
            tracks.push_back(child);
    return tracks;
}

// Gives video-audio tracks a kind of their own, as they are added and removed without an undo
// step; the base class answers for the rest.
uint32_t STNRCommandController::GetStepLessKind(const SSeqTrackBase& track) const
{
    return track.GetFullUsage() == kVideoAudioTrackUsage ? kStepLessVideoAudio
                                                         : SCommandController::GetStepLessKind(track);
}

bool STNRCommandController::ImportVideoAudio(const SFileSpec& video)
{
    SProjectData* project = GetProjectData();
    STNRProjectController* controller = TNRProject();
    if (project == nullptr || controller == nullptr || !project->GetTrack())
        return false;
    bool useExisting = false;
    const SFileSpec audio = VideoAudioDestination(project->GetRefVideo(), useExisting);
    // Covers a cancelled question and a missing folder alike; the project has not been touched
    // yet.
    if (!audio.IsValid())
        return false;
    if (!useExisting) {
        SExportController* exporter = controller->GetExportController();
        // A failed extraction is reported and ends the import before any track changes, so the
        // earlier video sound stays in place.
        if (exporter == nullptr || !exporter->ExtractAudioFromVideo(video, audio)) {
            SMessageDialog::Get()->ShowMessage("EXPORT_EXTRACT_AUDIO_FAILED", kErrTypeReport);
            return false;
        }
    }
    SSoundFileMgr* files = SSoundFileMgr::Get();
    files->ImportSpec(audio, true);
    // The lookup, not the import call, decides whether the file can be used.
    SSoundFile* file = files->GetSoundFile(audio);
    if (file == nullptr)
        return false;

    // The earlier video-audio tracks go only once the new one stands.
    const SSeqTrackBaseVector earlier = GetVideoAudioTracks();
    // The earlier tracks were listed before the new one joins the tree, so it cannot be among
    // those detached below.
    const boost::shared_ptr<SSeqTrack> master = project->GetTrack();
    auto track = boost::make_shared<SSeqTrack>(kVideoAudioTrackUsage, nullptr);
    if (!master->AddChildTrack(track, 0))
        return false;
    // Handed over by address, so the insert can point it at another track. The check after the
    // call accepts the result only if the sound landed on the new track.
    SSeqTrack* target = track.get();
    if (!SCommandController::InsertSoundFile(*file, true, &target, STime(0.0), file->GetFileLength(), false, nullptr) ||
        target != track.get()) {
        // Takes the new track out again; the earlier ones are still in the tree at this point.
        master->DetachChildTrack(track);
        return false;
    }
    if (!earlier.empty()) {
        // Playback stops before the tracks leave the tree, and only when there are any to remove.
        if (SSoundController* sound = controller->GetSoundController())
            sound->Stop();
        for (const SSeqTrackBasePtr& old : earlier)
            master->DetachChildTrack(old);
    }
    files->SetSoundFileUsage(*file, SSoundFileFlags(SSoundFileFlags::kDocumentUsage));
    // Locked last, after the sound has been inserted.
    track->SetLocked(true);
    // No undo step, but the document now differs from its file.
    NoteChangeWithoutStep();
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
    controller->GetViewController().ScrollToSelectionStart();
    return true;
}

bool STNRCommandController::RemoveVideoAudioTrack()
{
    const SSeqTrackBaseVector tracks = GetVideoAudioTracks();
    // Nothing to remove counts as success, and the document is not marked as changed.
    if (tracks.empty())
        return true;
    STNRProjectController* controller = TNRProject();
    if (SSoundController* sound = controller != nullptr ? controller->GetSoundController() : nullptr)
        sound->Stop();
    // The extracted file goes with its track: the bin closes it once the
    // track is out of the tree.
    SSoundFile* file = nullptr;
    // The file has to be found through the track's elements before the track is detached. Only the
    // first track is asked, and only its first audio element.
    if (auto* first = dynamic_cast<SSeqTrack*>(tracks.front().get())) {
        SElementVector elements;
        first->GetElements(elements, SElementBase::kAudioElements, SElementBase::kAnyElement);
        if (!elements.empty())
            file = elements.front()->GetSourceFile();
    }
    // The project and its master track need no null check here: without either, the list above
    // would have been empty and the method would have returned.
    const boost::shared_ptr<SSeqTrack> master = GetProjectData()->GetTrack();
    for (const SSeqTrackBasePtr& track : tracks)
        master->DetachChildTrack(track);
    NoteChangeWithoutStep();
    // Closing needs both the main window and its bin panel; without them the tracks are still
    // removed and the result is still true.
    if (file != nullptr)
        if (SMasterWindow* window = SMasterWindow::GetMainWindow())
            if (SBinComponent* bin = window->GetBinPanel())
                bin->CloseFile(file);
    return true;
}
