// The export controller's tests: a controller whose questions are answered
// from the test and whose render writes a short real WAV file (or fails at
// a chosen entry after writing part of one), and a project of real file
// elements over generated tones.
#pragma once

#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "REVODatabase.h"
#include "SAppPrefs.h"
#include "SErrorCodes.h"
#include "SExportControllerBase.h"
#include "SProgressBoxBase.h"
#include "SProjectData.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "SoundFileMgrTestSupport.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tf::test {

// Rate, frames and peak of an audio file as JUCE reads it (0 frames: unreadable).
struct AudioReadBack {
    double rate = 0;
    int64_t frames = 0;
    float peak = 0;
};
inline AudioReadBack ReadAudio(const std::filesystem::path& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(path.string())));
    AudioReadBack result;
    if (!reader)
        return result;
    result.rate = reader->sampleRate;
    result.frames = reader->lengthInSamples;
    juce::AudioBuffer<float> samples(int(reader->numChannels), int(reader->lengthInSamples));
    reader->read(&samples, 0, int(reader->lengthInSamples), 0, true, true);
    result.peak = samples.getMagnitude(0, samples.getNumSamples());
    return result;
}

// Answers the save boxes and the folder box with the prepared file (invalid:
// cancelled) and records what they were shown.
class SaveBoxChooser : public ScriptedChooser {
public:
    SFileSpec ChooseFolder(void*, const SString& title, const SFileSpec&, bool, bool) override
    {
        titles.push_back(title.ToUTF8());
        return answer;
    }
    SFileSpec DesignateWaveFile(void*, const SString& path, const SString&) override { return Designate(path); }
    SFileSpec DesignateAIFFFile(void*, const SString& path, const SString&) override { return Designate(path); }

    std::vector<std::string> suggested;
    std::vector<std::string> prefixes;

private:
    SFileSpec Designate(const SString& path)
    {
        suggested.push_back(path.ToUTF8());
        prefixes.push_back(GetFilePrefix().ToUTF8());
        return answer;
    }
};

// The document's export controller with the interface's questions answered
// without a dialog: the post-export actions keep the files they are given.
class KeepingExportController : public SExportControllerBase {
public:
    using SExportControllerBase::SExportControllerBase;
    ExportBoxResult ShowExportDialog(SExportSettings&, bool) override { return kExportBoxCancelled; }
    ExportBoxResult ShowExportCutVideoDialog(SExportSettings&) override { return kExportBoxCancelled; }
    bool ChooseSaveLocation(SFileSpec&) override { return false; }
    void ExecutePostExportActions(const SExportSettings&, const std::vector<SFileSpec>& files) override
    {
        exported = files;
    }
    std::vector<SFileSpec> exported;
};

class ExportTestController : public SExportControllerBase {
public:
    using SExportControllerBase::ExportSuggestedClipFilename;
    using SExportControllerBase::ExportSuggestedFileName;
    using SExportControllerBase::SExportControllerBase;
    using SExportControllerBase::StrictNamingPrefixForFullSoundTrack;
    using SExportControllerBase::StrictNamingPrefixForTrack;

    struct Render {
        SRangeTime range;
        std::string file;
        SSeqTrack* track;
        bool solo;
        size_t elements; // under the track when it was rendered
    };

    ExportBoxResult ShowExportDialog(SExportSettings&, bool) override
    {
        ++dialogs;
        return dialogAnswer;
    }
    ExportBoxResult ShowExportCutVideoDialog(SExportSettings&) override
    {
        ++cutVideoDialogs;
        return cutVideoAnswer;
    }
    bool ChooseSaveLocation(SFileSpec& chosen) override
    {
        if (!location.IsValid())
            return false;
        chosen = location;
        return true;
    }
    void ExecutePostExportActions(const SExportSettings&, const std::vector<SFileSpec>& files) override
    {
        postExport.push_back(files);
    }

    // Writes 0.1 s of a tone (text instead when asked) and, at the entry
    // numbered failAt, half of that and failCode.
    int16_t RenderRange(const SRangeTime& range, const SFileSpec& file, SSeqTrack* track, bool solo, SExportSettings&,
                        std::vector<SFileSpec>& written) override
    {
        const std::filesystem::path path = file.GetPath().ToUTF8();
        SSeqTrackBaseVector tracks;
        size_t elements = 0;
        if (track) {
            track->GetChildTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio,
                                  SSeqTrackBase::kAnyTrack, true);
            elements = track->GetNumElements();
        }
        for (const SSeqTrackBasePtr& child : tracks)
            if (auto* edit = dynamic_cast<SSeqTrackEdit*>(child.get()))
                elements += edit->GetNumElements();
        renders.push_back({range, path.string(), track, solo, elements});
        if (onRender)
            onRender(track);
        const bool fail = static_cast<int>(renders.size()) == failAt;
        if (writeNothing) {
            // A render that says it is done and wrote nothing.
            written.push_back(file);
            return 0;
        }
        if (writeText)
            WriteFileBytes(path, "not audio");
        else
            writeAudioFile(path, makeSine(fail ? 2205 : 4410, 44100, 440.0, 0.3), "wav");
        if (fail)
            return failCode;
        written.push_back(file);
        return 0;
    }

    // The render box of the controller's own operations (the join of a
    // movie, the sound of a video); none unless the test makes one.
    std::unique_ptr<SProgressBoxBase> CreateRenderProgressBox() override
    {
        return makeProgressBox ? makeProgressBox() : nullptr;
    }

    ExportBoxResult dialogAnswer = kExportBoxExport;
    int dialogs = 0;
    std::function<std::unique_ptr<SProgressBoxBase>()> makeProgressBox;
    ExportBoxResult cutVideoAnswer = kExportBoxCancelled;
    int cutVideoDialogs = 0;
    // Sees the track of each render while it is rendered.
    std::function<void(SSeqTrack*)> onRender;
    SFileSpec location;
    std::vector<std::vector<SFileSpec>> postExport;
    std::vector<Render> renders;
    int failAt = 0;
    int16_t failCode = kUserCanceledErr;
    bool writeText = false;
    bool writeNothing = false;
};

class ExportTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
        m_pProject = std::make_unique<SProjectData>();
        m_pController = std::make_unique<ExportTestController>(m_pProject.get());
        m_pController->SetMessageReporter(&m_Messages);
        m_pController->SetFileChooser(&m_Chooser);
        m_pController->location = Spec("out/");
        std::filesystem::create_directories(m_Dir.path() / "out");
        // Settings of a machine and a user of this test's own.
        SAppPrefs::Destroy();
        SUserPrefs::Destroy();
        SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        ASSERT_TRUE(SAppPrefs::Get()->SetStrictExportNaming(false));
    }
    void TearDown() override
    {
        m_pController.reset();
        m_pProject.reset();
        SSoundFileMgr::Destroy();
        REVODatabase::TerminateXMLFramework();
        SAppPrefs::Destroy();
        SUserPrefs::Destroy();
        BroadcastTest::TearDown();
    }

    SFileSpec Spec(const std::string& name) const
    {
        const bool folder = !name.empty() && name.back() == '/';
        return SFileSpec(SString::FromUTF8((m_Dir.path() / name).string()), folder);
    }
    std::filesystem::path Path(const std::string& name) const { return m_Dir.path() / name; }
    std::filesystem::path Out(const std::string& name) const { return m_Dir.path() / "out" / name; }

    // A sound file of the project: a tone of the given length written here.
    SSoundFile* OpenTone(const std::string& name, double seconds)
    {
        writeAudioFile(Path(name), makeSine(static_cast<uint64_t>(seconds * 8000), 8000, 440.0, 0.3), "wav");
        SSoundFile* file = nullptr;
        EXPECT_EQ(SSoundFileMgr::Get()->OpenFile(nullptr, Spec(name), &file, SSoundFileMgr::kLayersOptional,
                                                 SSoundFileFlags(1), SStretchSettings()),
                  0);
        return file;
    }
    // The project's audio tracks (a new project has one).
    std::vector<SSeqTrack*> AudioTracks() const
    {
        SSeqTrackBaseVector tracks;
        m_pProject->GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        std::vector<SSeqTrack*> out;
        for (const SSeqTrackBasePtr& track : tracks)
            out.push_back(dynamic_cast<SSeqTrack*>(track.get()));
        return out;
    }
    SSeqTrack* AddAudioTrack(const char16_t* name)
    {
        auto track = boost::dynamic_pointer_cast<SSeqTrack>(
            m_pProject->GetTrack()->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio));
        track->SetName(SString(name));
        return track.get();
    }
    SElementPtr AddFile(SSeqTrack& track, SSoundFile* file, double start, double length)
    {
        auto element = SSeqElementFile::Make(STime(length), file);
        track.AddElement(element, STime(start));
        SBroadcast::Get()->BroadcastAllWaiting();
        return element;
    }
    // Tracks "A", "B" and "C", each with the file from 0 s for the length.
    void ThreeTracks(SSoundFile* file, double length)
    {
        SSeqTrack* tracks[] = {AudioTracks().front(), AddAudioTrack(u"B"), AddAudioTrack(u"C")};
        tracks[0]->SetName(SString(u"A"));
        for (SSeqTrack* track : tracks)
            AddFile(*track, file, 0.0, length);
    }
    // The first track with elements at 0 s to 4 s and 6 s to 9 s, the second
    // selected.
    SSeqTrack* SecondOfTwoSelected()
    {
        SSoundFile* tone = OpenTone("tone.wav", 30.0);
        if (!tone)
            return nullptr;
        SSeqTrack* track = AudioTracks().front();
        AddFile(*track, tone, 0.0, 4.0);
        AddFile(*track, tone, 6.0, 3.0)->SetSelected(true);
        SBroadcast::Get()->BroadcastAllWaiting();
        return track;
    }
    // Names of the files in the output folder, sorted.
    std::vector<std::string> OutFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir.path() / "out"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    MessageLog m_Messages;
    SaveBoxChooser m_Chooser;
    std::unique_ptr<SProjectData> m_pProject;
    std::unique_ptr<ExportTestController> m_pController;
};

} // namespace tf::test
