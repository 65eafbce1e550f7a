// A program document for the edit-command tests: real project trees built
// track by track, real sound files (generated WAV files opened by the
// sound-file manager), the application's element clipboard, and the
// recorded transport of the timeline tests in place of the engine.
//
// A second, empty document stays open beside the one under test, so that
// closing the tested one is not the last document's clean-up (which pauses
// a second); the sound-file manager is gone before that one closes.
#pragma once

#include "AudioTestFiles.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SElementMarker.h"
#include "SLanguageTypes.h"
#include "SLocation.h"
#include "SProjectTreePrinter.h"
#include "SRangeTime.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "STNRApplicationController.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "SText.h"
#include "STimeParser.h"
#include "SUserPrefs.h"
#include "SoundFileSupport.h"
#include "TestSupport.h"
#include "TimelineHostsSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tf::test {

class EditCommandsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SBroadcast::Get();
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        SUserPrefs::Get()->SetAutoAudition(false);
        STimeParser::SetActualFrameRate(30);
        SLocation::Get()->SetFolder(kFolderHitFiles, Folder(m_Dir.path() / "Hit Files"));
        std::filesystem::create_directories(m_Dir.path() / "Hit Files");
        SApplicationController::SetInstance(new STNRApplicationController);
        m_pKeeperData = std::make_unique<SDocumentData>();
        m_pKeeper = std::make_unique<STNRProjectController>(m_pKeeperData.get());
        m_pKeeper->Initialize();
        OpenDocument();
    }
    void TearDown() override
    {
        CloseDocument();
        SApplicationController::Destroy();
        SSoundFileMgr::Destroy();
        m_pKeeper.reset();
        m_pKeeperData.reset();
        STimeParser::SetActualFrameRate(30);
        SUserPrefs::Get()->Purge();
        SUserPrefs::Destroy();
        SLocation::Destroy();
    }

    void OpenDocument()
    {
        m_pData = std::make_unique<SDocumentData>();
        m_pDoc = std::make_unique<HostsDocument>(m_pData.get());
        m_pDoc->Initialize();
        // A new document's first track starts selected; the tests choose their own.
        m_pDoc->GetTNRCommandController()->DeselectSelectedTracks();
        Tick();
    }
    void CloseDocument()
    {
        m_pDoc.reset();
        m_pData.reset();
    }

    static SFileSpec Folder(const std::filesystem::path& path)
    {
        return SFileSpec(SString::FromUTF8(path.string() + "/"));
    }

    STNRCommandController& Commands() { return *m_pDoc->GetTNRCommandController(); }
    STNRUndoController& Undo() { return m_pDoc->GetUndoController(); }
    SProjectData& Project() { return *m_pData; }
    HostsRecordingSound& Transport() { return *m_pDoc->m_pSound; }
    int Steps() { return Undo().GetUndoManager().GetStackSize(SUndoManager::kUndoStack); }
    std::string Tree() const { return SProjectTreePrinter::PrintProject(*m_pData); }
    SString TopStep()
    {
        SString text;
        Undo().GetUndoLabel(text);
        return text;
    }
    SString StepLabel(const char* key) { return SString(u"Undo ") + Commands().GetStepName(key); }
    // Delivers the queued changes, as the application's timer does: element
    // ranges follow their new lengths then.
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }
    void SetPlayhead(double t) { Transport().time = STime(t); }
    double Playhead() { return Transport().time.GetDoubleValue(); }

    // A new track of the usage under parent (the master track without one).
    boost::shared_ptr<SSeqTrack> AddTrack(const std::string& name, uint32_t usage = SSeqTrackBase::kUsageAudio,
                                          SSeqTrack* parent = nullptr, SSoundFile* own = nullptr)
    {
        boost::shared_ptr<SSeqTrack> track(new SSeqTrack(usage, own));
        track->SetName(SString::FromUTF8(name));
        SSeqTrack* under = parent != nullptr ? parent : m_pData->GetTrack().get();
        EXPECT_TRUE(under->AddChildTrack(track));
        return track;
    }
    // An empty element (a placeholder) over [start, start + length).
    static SElementPtr AddElement(SSeqTrack& track, double start, double length)
    {
        SElementPtr element = track.CreateElement(SElementBase::kVantrelElement, STime(start));
        if (element)
            track.SetElementLength(element, STime(length));
        return element;
    }
    // A WAV file of noise, opened by the sound-file manager.
    SSoundFile* Wav(const std::string& name, double seconds, const std::filesystem::path& folder = {})
    {
        const std::filesystem::path dir = folder.empty() ? m_Dir.path() : folder;
        std::filesystem::create_directories(dir);
        const SFileSpec spec = WriteNoiseWav(dir / name, static_cast<std::uint64_t>(seconds * 44100.0), 7);
        if (SSoundFileMgr::Get()->ImportSpec(spec, false) != 0)
            return nullptr;
        return SSoundFileMgr::Get()->GetSoundFile(spec);
    }
    // A file element of the whole file at start.
    static SElementPtr AddFile(SSeqTrack& track, SSoundFile* file, double start)
    {
        if (file == nullptr)
            return SElementPtr();
        const SRangeTime range{STime(start), STime(start) + file->GetFileLength()};
        track.InsertSoundFile(file, range);
        return track.GetElementAtTime(STime(start));
    }
    SElementPtr AddMarker(double at, int type = SElementMarker::kMarkerNone)
    {
        auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pData->GetMasterMarkerTrack().get());
        if (markers == nullptr)
            return SElementPtr();
        SElementPtr marker = markers->CreateElement(SElementBase::kMarkerElement, STime(at));
        if (auto* typed = dynamic_cast<SElementMarker*>(marker.get()))
            typed->SetMarkerType(static_cast<SElementMarker::eMarkerType>(type));
        return marker;
    }
    // The track of that name as the tree holds it now (undo swaps trees).
    boost::shared_ptr<SSeqTrack> Track(const std::string& name) const
    {
        SSeqTrackBaseVector tracks;
        m_pData->GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio);
        for (const SSeqTrackBasePtr& track : tracks)
            if (track->GetName().ToUTF8() == name)
                return boost::dynamic_pointer_cast<SSeqTrack>(track);
        return boost::shared_ptr<SSeqTrack>();
    }
    void SelectOnly(std::initializer_list<SElementPtr> elements)
    {
        Commands().SelectAllElements(false);
        for (const SElementPtr& element : elements)
            element->SetSelected(true);
    }

    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    std::unique_ptr<SDocumentData> m_pKeeperData;
    std::unique_ptr<STNRProjectController> m_pKeeper;
    std::unique_ptr<SDocumentData> m_pData;
    std::unique_ptr<HostsDocument> m_pDoc;
};

} // namespace tf::test
