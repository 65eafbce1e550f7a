// Music sent to a host plug-in: the export choices read from each host's
// settings (and the folder asked for), and the export handed to
// plugin_host_peer: only a file that was written whole and reads as audio is
// handed over, with the format read from it, under a free name (never onto
// the host's own file); a failed export hands nothing over and keeps the
// connection.
#include "AudioTestFiles.h"
#include "GuiTestSupport.h"
#include "PipeTestSupport.h"
#include "PluginManagerTestSupport.h"
#include "REVODatabase.h"
#include "SAdobePluginController.h"
#include "SAppInfo.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SErrorCodes.h"
#include "SExportController.h"
#include "SFileChooser.h"
#include "SPluginExport.h"
#include "SPluginManager.h"
#include "SProgressBoxBase.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSonyVegasPluginController.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"
#include "XDisplaySupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tf::test {
namespace {

// An export controller whose render writes what the test asks for (a
// format of its choice, or text) and answers with the test's code.
class ScriptedRenderExporter : public SExportController {
public:
    using SExportController::SExportController;
    // Stands in for the real render. The file is written before the code is looked at, so a
    // failing code still leaves a file on disk, but that file is not added to written.
    int16_t RenderRange(const SRangeTime&, const SFileSpec& file, SSeqTrack*, bool, SExportSettings&,
                        std::vector<SFileSpec>& written) override
    {
        const std::filesystem::path path = file.GetPath().ToUTF8();
        if (writeText)
            WriteFileBytes(path, "not audio");
        else
            writeAudioFile(path, makeNoise(channels, frames, rate, bits, 7), format);
        if (code == 0)
            written.push_back(file);
        return code;
    }
    std::unique_ptr<SProgressBoxBase> CreateRenderProgressBox() override { return nullptr; }
    // These defaults describe a short mono AIFF. A test changes them through a plain pointer it
    // keeps after the document has taken the exporter over; they are read when RenderRange runs,
    // so they can be set until the send.
    int channels = 1;
    uint64_t frames = 1234;
    int rate = 22050;
    int bits = 24;
    std::string format = "aiff";
    bool writeText = false;
    int16_t code = 0;
};

// The program's documents: one active document holding a tone.
class ExportTestApplication : public SApplicationController {
public:
    // The overrides do nothing because documents are not opened through the application here:
    // MakeDocument builds one and sets it as the active project.
    void OnPeriodicalAction() override {}
    SProjectController* NewDocument(long) override { return nullptr; }
    SProjectController* OpenDocument(const SFileSpec&) override { return nullptr; }
};

// A document whose export controller the test chooses.
class ExportTestDocument : public SProjectController {
public:
    using SProjectController::SetExportController;
    using SProjectController::SProjectController;
};

// An Adobe controller whose project type a test sets without a host.
class PrefsAdobeController : public SAdobePluginController {
public:
    // A connection otherwise sets this from the request type in the host's init record; the
    // settings tests need the value without a peer process.
    void SetProjectType(ePremProjType type) { m_ProjectType = type; }
};
class PrefsVegasController : public SSonyVegasPluginController {
public:
    void SetProjectType(eVegasProjType type) { m_ProjectType = type; }
};

// Adds to the plug-in fixture what an export needs: settings, the text database, an application
// and, through MakeDocument, an active document with audio in it. The fixture owns the project and
// the document, while the application is handed to its singleton, so the order in TearDown
// matters.
class PluginExportFixture : public PluginManagerFixture {
protected:
    void SetUp() override
    {
        PluginManagerFixture::SetUp();
        // The XML framework comes up before the text database is opened and goes down last in
        // TearDown, after the text and the settings are destroyed.
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
        // Destroying the instance first makes the next Get build a new one, so settings that an
        // earlier test left in memory do not reach this test.
        SUserPrefs::Destroy();
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro.kxl")));
        // Nothing in the fixture deletes this object. It is handed to SetInstance, and TearDown
        // ends it through SApplicationController::Destroy; the member is a borrowed pointer.
        m_pApplication = new ExportTestApplication();
        SApplicationController::SetInstance(m_pApplication);
    }
    void TearDown() override
    {
        // A test's responder may capture its local variables by reference. They are gone once the
        // test body has returned, so the responder is dropped before anything else is taken down.
        SFileChooser::SetResponder({});
        PluginManagerFixture::TearDown();
        // TearDown also runs when SetUp stopped early at a failed assertion, and then there is no
        // application yet. Otherwise the active project is cleared while the document it points to
        // still exists.
        if (m_pApplication != nullptr)
            m_pApplication->SetActiveProject(nullptr);
        SApplicationController::Destroy();
        // The document was built on a plain pointer to the project, so it goes first. The sound
        // file manager follows both, because the project's track holds an element made from a file
        // it opened.
        m_pDocument.reset();
        m_pProject.reset();
        SSoundFileMgr::Destroy();
        SBroadcast::Destroy();
        SUserPrefs::Destroy();
        SText::Destroy();
        REVODatabase::TerminateXMLFramework();
    }

    // The active document: a tone of the given length from 0 s.
    void MakeDocument(double seconds, std::unique_ptr<SExportController> exporter = nullptr)
    {
        const auto tone = m_Home.path() / "tone.wav";
        // The length is given in frames: 2.0 s at 8000 Hz makes 16000 of them. The rate is lower
        // than the export rates, so a rate of 48000 in a finished file comes from the export and
        // not from this tone.
        writeAudioFile(tone, makeSine(uint64_t(seconds * 8000), 8000, 440.0, 0.3), "wav");
        m_pProject = std::make_unique<SProjectData>();
        SSoundFile* file = nullptr;
        ASSERT_EQ(SSoundFileMgr::Get()->OpenFile(nullptr, SFileSpec(SString::FromUTF8(tone.string())), &file,
                                                 SSoundFileMgr::kLayersOptional, SSoundFileFlags(1),
                                                 SStretchSettings()),
                  0);
        SSeqTrackBaseVector tracks;
        // No track is added here: a new project is expected to bring at least one audio track, and
        // the assertion below stops the test if it does not.
        m_pProject->GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        ASSERT_FALSE(tracks.empty());
        auto* track = dynamic_cast<SSeqTrack*>(tracks.front().get());
        ASSERT_NE(track, nullptr);
        track->AddElement(SSeqElementFile::Make(STime(seconds), file), STime(0.0));
        SBroadcast::Get()->BroadcastAllWaiting();
        m_pDocument = std::make_unique<ExportTestDocument>(m_pProject.get());
        // An exporter needs the project pointer, and the project is made in this function. Tests
        // with a scripted render therefore call MakeDocument first and then replace the controller
        // through SetExportController.
        m_pDocument->SetExportController(exporter ? std::move(exporter)
                                                  : std::make_unique<SExportController>(m_pProject.get()));
        m_pApplication->SetActiveProject(m_pDocument.get());
    }
    // Every line the peer printed until the connection went away.
    static std::vector<std::string> LinesUntilDisconnected(PluginHostPeer& peer)
    {
        std::vector<std::string> lines;
        // An empty string means that no line came within 5 s, so the loop ends even if the peer
        // never reports the end of the connection. The line "disconnected" itself is part of the
        // result.
        for (std::string line = peer.ReadLine(5000); !line.empty(); line = peer.ReadLine(5000)) {
            lines.push_back(line);
            if (line == "disconnected")
                break;
        }
        return lines;
    }
    static std::vector<std::string> FilesIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        // A folder that does not exist gives an empty list instead of an exception. The names are
        // sorted afterwards because directory_iterator promises no order.
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ExportTestApplication* m_pApplication = nullptr;
    // Members are destroyed in reverse order, so even without TearDown the document would go
    // before the project it points to.
    std::unique_ptr<SProjectData> m_pProject;
    std::unique_ptr<ExportTestDocument> m_pDocument;
};

class PluginExportTest : public PluginExportFixture {};

TEST_F(PluginExportTest, EachHostReadsItsOwnSettings)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    // The stored sample rate is an index into the choices: 0 reads back as 22k, 1 as 32k, 2 as 44k
    // and 4 as 96k. Folder option 2 means the stored export folder is used.
    ASSERT_TRUE(prefs->SetPremElemSampleRate(0));
    ASSERT_TRUE(prefs->SetPremElemFileType(0));
    ASSERT_TRUE(prefs->SetPremElemFolderOption(2));
    ASSERT_TRUE(prefs->SetPremElemExportFolder(SString(u"/music/elements")));
    ASSERT_TRUE(prefs->SetPremProSampleRate(4));
    ASSERT_TRUE(prefs->SetAfterEffectsSampleRate(1));
    ASSERT_TRUE(prefs->SetAfterEffectsFileType(0));
    ASSERT_TRUE(prefs->SetSonyVegasSampleRate(2));
    ASSERT_TRUE(prefs->SetSonyVegasFolderOption(2));
    ASSERT_TRUE(prefs->SetSonyVegasExportFolder(SString(u"/music/vegas")));
    struct Case {
        ePlugInType plugin;
        ExportQuality quality;
        ExportFileType fileType;
        const char* folder;
    };
    // An unset file type is WAV for the Adobe hosts on the Windows platform tag (this program's), AIFF on others.
    const std::vector<Case> adobeCases = {
        {kPlugInPremiereElements, kExportQuality22k, kExportFileWAV, "/music/elements"},
        {kPlugInPremierePro, kExportQuality96k, kExportFileWAV, "unchanged"},
        {kPlugInAfterEffects, kExportQuality32k, kExportFileWAV, "unchanged"},
        // Other hosts leave all three as they were.
        {kPlugInVegas, kExportQuality44k, kExportFileWAV, "unchanged"},
    };
    PrefsAdobeController adobe;
    for (const Case& c : adobeCases) {
        SCOPED_TRACE(c.plugin);
        // One controller serves all the Adobe hosts; the plug-in type held by the manager picks
        // the group of settings it reads. No connection is needed for that.
        SPluginManager::Get()->SetPluginType(c.plugin);
        ExportQuality quality = kExportQuality44k;
        ExportFileType fileType = kExportFileWAV;
        // The word stays in place when a controller does not touch the folder, so an untouched
        // folder can be told from one set to empty.
        SString folder(u"unchanged");
        ASSERT_TRUE(adobe.GetFromPrefs(quality, fileType, folder));
        EXPECT_EQ(quality, c.quality);
        EXPECT_EQ(fileType, c.fileType);
        EXPECT_EQ(folder.ToUTF8(), c.folder);
    }
    // The platform's type was stored for the host whose type was unset.
    EXPECT_EQ(prefs->GetPremProFileType(), int32_t(kExportFileWAV));
    // The read above stored a type, and a stored type would win over the platform. Resetting it
    // makes the next read choose by the platform tag again, this time with AIFF as the result.
    prefs->ResetPremProFileType();
    SAppInfo::Get()->SetPlatformTag(SString(u"MAC"));
    ExportQuality quality = kExportQuality48k;
    ExportFileType fileType = kExportFileWAV;
    SString folder;
    SPluginManager::Get()->SetPluginType(kPlugInPremierePro);
    EXPECT_TRUE(adobe.GetFromPrefs(quality, fileType, folder));
    // The tag belongs to the whole process and TearDown does not restore it, so it is put back as
    // soon as the read is done.
    SAppInfo::Get()->SetPlatformTag(SString(u"WIN"));
    EXPECT_EQ(fileType, kExportFileAIFF);
    EXPECT_EQ(prefs->GetPremProFileType(), int32_t(kExportFileAIFF));

    // Vegas reads its own settings whatever the host; unset is WAV and stored.
    PrefsVegasController vegas;
    // The start values differ from the expected ones in all three places, so a controller that
    // wrote nothing would fail here. The plug-in type is still kPlugInPremierePro, which shows
    // that this controller ignores it.
    quality = kExportQuality48k;
    fileType = kExportFileAIFF;
    folder = SString();
    ASSERT_TRUE(vegas.GetFromPrefs(quality, fileType, folder));
    EXPECT_EQ(quality, kExportQuality44k);
    EXPECT_EQ(fileType, kExportFileWAV);
    EXPECT_EQ(folder.ToUTF8(), "/music/vegas");
    EXPECT_EQ(prefs->GetSonyVegasFileType(), int32_t(kExportFileWAV));
}

TEST_F(PluginExportTest, TheFolderIsAskedForOnlyForNewMusic)
{
    // Folder option 1 stands for asking the user. Whether the question is really put then depends
    // on the project type, which the two halves of this test vary.
    ASSERT_TRUE(SUserPrefs::Get()->SetPremProFolderOption(1));
    ASSERT_TRUE(SUserPrefs::Get()->SetSonyVegasFolderOption(1));
    SPluginManager::Get()->SetPluginType(kPlugInPremierePro);
    std::vector<std::string> titles;
    juce::File answer(juce::String(m_Home.path().string()));
    // The responder answers in place of the folder dialog. It records the titles, so the test can
    // tell how many questions came and in which order; an empty answer becomes an empty array,
    // which stands for a cancelled dialog.
    SFileChooser::SetResponder([&](const SFileChooserRequest& request) {
        titles.push_back(request.title.toStdString());
        EXPECT_EQ(request.kind, SFileChooserRequest::kChooseFolder);
        return answer == juce::File() ? juce::Array<juce::File>() : juce::Array<juce::File>(answer);
    });
    PrefsAdobeController adobe;
    PrefsVegasController vegas;
    // GetFromPrefs is expected to return true in each use, even after a cancelled dialog; the
    // outcome shows in the folder alone.
    const auto folderOf = [](auto& controller) {
        ExportQuality quality = kExportQuality48k;
        ExportFileType fileType = kExportFileWAV;
        SString folder(u"unchanged");
        EXPECT_TRUE(controller.GetFromPrefs(quality, fileType, folder));
        return folder.ToUTF8();
    };
    adobe.SetProjectType(kPremProjOpenFile);
    vegas.SetProjectType(kVegasProjOpenFile);
    EXPECT_EQ(folderOf(adobe), "unchanged");
    EXPECT_EQ(folderOf(vegas), "unchanged");
    EXPECT_TRUE(titles.empty());

    adobe.SetProjectType(kPremProjNew);
    vegas.SetProjectType(kVegasProjNew);
    // rfind with position 0 can match at the start of the string alone, so this asks whether the
    // folder begins with the chosen path and leaves room for something after it.
    EXPECT_EQ(folderOf(adobe).rfind(m_Home.path().string(), 0), 0u);
    // An empty file makes the responder cancel. The folder then becomes the marker text "Invalid
    // Path" and does not keep its earlier value.
    answer = juce::File();
    EXPECT_EQ(folderOf(vegas), "Invalid Path");
    EXPECT_EQ(titles, (std::vector<std::string>{"Select the folder for the music sent to the host",
                                                "Select the folder for the music sent to VEGAS"}));
}

TEST_F(PluginExportTest, AFailedExportHandsNothingOverAndKeepsTheConnection)
{
    const auto folder = m_Home.path() / "Film";
    struct Case {
        const char* what;
        int16_t code;
        bool writeText;
    };
    // The two cases fail at different points. In the first, good audio is on disk but the render
    // reports an error; in the second, the render reports success but the file cannot be read as
    // audio.
    const std::vector<Case> cases = {
        {"the render fails", kDiskFullErr, false},
        {"the file written is not audio", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // MakeDocument replaces the project before the document. From the second case on, that
        // would free the old project under the old document, so the old pair is taken down here in
        // the right order.
        m_pApplication->SetActiveProject(nullptr);
        m_pDocument.reset();
        m_pProject.reset();
        MakeDocument(2.0);
        auto exporter = std::make_unique<ScriptedRenderExporter>(m_pProject.get());
        // The document takes ownership in the move below. This pointer stays good for as long as
        // the document keeps that controller.
        ScriptedRenderExporter* scripted = exporter.get();
        scripted->code = c.code;
        scripted->writeText = c.writeText;
        m_pDocument->SetExportController(std::move(exporter));

        PluginHostPeer peer({"--host", "2", "--string1", folder.string() + "/"});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        SPluginManager* manager = SPluginManager::Get();
        manager->CreateCommunication(kPluginControllerAdobe);
        SAdobePluginController* adobe = manager->GetAdobePluginController();
        ASSERT_NE(adobe, nullptr);
        EXPECT_FALSE(adobe->SendToAdobe());
        // The connection stays as it was: the user may try again.
        EXPECT_EQ(manager->GetPluginType(), kPlugInPremierePro);
        EXPECT_TRUE(adobe->HasPipe());
        // Closing makes the peer print "disconnected", which ends the reading below. By then a
        // record sent by mistake would be among the lines, so its absence can be checked.
        manager->CloseConnection(manager->GetControllerType());
        for (const std::string& line : LinesUntilDisconnected(peer))
            EXPECT_EQ(line.find("record type=5"), std::string::npos) << line;
    }
}

// ---- Handed over to the host's dialog on the screen ------------------------

class PluginExportOnScreen : public PluginExportFixture {
protected:
    void SetUp() override
    {
        // The display is checked before the base fixture sets anything up.
        TF_REQUIRE_DISPLAY();
        PluginExportFixture::SetUp();
    }

    DisplayTurn m_Turn;
};

TEST_F(PluginExportOnScreen, NewMusicIsRenderedIntoAFreeFileAndItsFormatHandedOver)
{
    // A length that is not a whole number of seconds shows that the end is not rounded: 10.9 s at
    // 48000 Hz are 523200 frames, and the check below allows a difference of 2.
    MakeDocument(10.9);
    const auto folder = m_Home.path() / "Film";
    const auto exportFolder = folder / "Tenorfield Pro";
    std::filesystem::create_directories(exportFolder);
    SPluginManager* manager = SPluginManager::Get();
    std::vector<std::string> handedOver;
    // Both rounds export the same document into the same folder, so the second one meets the file
    // of the first and has to find another name.
    for (int send = 0; send < 2; ++send) {
        PluginHostPeer peer({"--window", "--host", "2", "--type", "1", "--string1", folder.string() + "/"});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        manager->CreateCommunication(kPluginControllerAdobe);
        SAdobePluginController* adobe = manager->GetAdobePluginController();
        ASSERT_NE(adobe, nullptr);
        ASSERT_TRUE(adobe->SendToAdobe());
        // NextLine is asked for the record before the close message, which follows the order of
        // sending: the host needs the file's data before its dialog goes away.
        const std::string record = peer.NextLine("record type=5");
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(peer.NextLine("message"), "message \"TNR: Close Premiere dialog\" 32 0 0 0 0 0");
        // A successful send ends the connection by itself, unlike a failed one, which leaves the
        // type and the pipe in place. The controller object remains until CloseConnection.
        EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
        EXPECT_FALSE(adobe->HasPipe());
        EXPECT_EQ(adobe->GetFrames(), 0);

        // What the host is told is what the file holds.
        const std::string path = PluginHostPeer::Field(record, "s1");
        EXPECT_EQ(std::filesystem::path(path).parent_path(), exportFolder);
        EXPECT_EQ(std::filesystem::path(path).extension(), ".wav");
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The file is opened with JUCE's own reader, so the record is compared with a second
        // reading of the file and not with the values the program worked out for itself.
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(juce::String(path))));
        ASSERT_NE(reader, nullptr) << path;
        // The reader's rate is a double; without the cast to int, to_string would give
        // 48000.000000 and not match the record.
        EXPECT_EQ(PluginHostPeer::Field(record, "rate"), std::to_string(int(reader->sampleRate)));
        EXPECT_EQ(PluginHostPeer::Field(record, "bits"), std::to_string(reader->bitsPerSample));
        EXPECT_EQ(PluginHostPeer::Field(record, "channels"), std::to_string(reader->numChannels));
        EXPECT_EQ(PluginHostPeer::Field(record, "frames"), std::to_string(reader->lengthInSamples));
        EXPECT_EQ(reader->sampleRate, 48000.0);
        EXPECT_NEAR(double(reader->lengthInSamples), 10.9 * 48000.0, 2.0);
        handedOver.push_back(path);
        manager->CloseConnection(manager->GetControllerType());
    }
    EXPECT_NE(handedOver[0], handedOver[1]);
    EXPECT_EQ(FilesIn(exportFolder).size(), 2u);
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(PluginExportOnScreen, TheHostsOwnFileStaysAndTheExportGoesBesideIt)
{
    MakeDocument(1.0);
    auto exporter = std::make_unique<ScriptedRenderExporter>(m_pProject.get());
    ScriptedRenderExporter* scripted = exporter.get();
    m_pDocument->SetExportController(std::move(exporter));
    const auto folder = m_Home.path() / "Film";
    std::filesystem::create_directories(folder);
    const auto hostFile = folder / "x.WAV";
    // The content is plain text, so a later comparison shows at once if the export was written
    // onto it.
    WriteFileBytes(hostFile, "the host's own file");
    // The settings say AIFF into another folder: the host's file decides.
    ASSERT_TRUE(SUserPrefs::Get()->SetPremProFileType(kExportFileAIFF));
    ASSERT_TRUE(SUserPrefs::Get()->SetPremProFolderOption(2));
    ASSERT_TRUE(SUserPrefs::Get()->SetPremProExportFolder(SString::FromUTF8((m_Home.path() / "Other").string())));
    // These values differ from the tone in the document, which is 1 s at 8000 Hz. The numbers in
    // the record can therefore come from the written file alone, here 3200 frames or 0.1 s.
    scripted->format = "wav";
    scripted->channels = 2;
    scripted->bits = 16;
    scripted->rate = 32000;
    scripted->frames = 3200;

    PluginHostPeer peer({"--window", "--host", "2", "--type", "2", "--string1", hostFile.string()});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerAdobe);
    SAdobePluginController* adobe = manager->GetAdobePluginController();
    ASSERT_NE(adobe, nullptr);
    ASSERT_EQ(adobe->GetProjectType(), kPremProjOpenFile);
    ASSERT_TRUE(adobe->SendToAdobeTimeline());
    const std::string record = peer.NextLine("record type=5");
    // The number goes between the name and the extension, and the extension keeps the capitals of
    // the host's file: x.WAV leads to x (2).WAV.
    EXPECT_EQ(PluginHostPeer::Field(record, "s1"), (folder / "x (2).WAV").string());
    EXPECT_EQ(PluginHostPeer::Field(record, "channels"), "2");
    EXPECT_EQ(PluginHostPeer::Field(record, "bits"), "16");
    EXPECT_EQ(PluginHostPeer::Field(record, "rate"), "32000");
    EXPECT_EQ(PluginHostPeer::Field(record, "frames"), "3200");
    EXPECT_EQ(ReadFileBytes(hostFile), "the host's own file");
    // The space sorts before the dot, so the numbered name comes first in the sorted list.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"x (2).WAV", "x.WAV"}));
    EXPECT_FALSE(std::filesystem::exists(m_Home.path() / "Other"));
}

TEST_F(PluginExportOnScreen, TheMusicSearchWindowsSendsReachTheirHost)
{
    // Without a project in the music-search window nothing is exported or handed over.
    PluginHostPeer peer({"--window", "--kind", "1", "--host", "4", "--title", "Tenorfield Pro Plug-In"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    // This first message goes out before there is a connection and must pass without effect; the
    // pair below repeats the check with a controller in place.
    SBroadcast::Get()->BroadcastGlobal(kMsgSendToVegas, false, nullptr, nullptr);
    manager->CreateCommunication(kPluginControllerVegas);
    ASSERT_NE(manager->GetSonyVegasPluginController(), nullptr);
    for (const int32_t message : {kMsgSendToVegas, kMsgSendToAdobe})
        SBroadcast::Get()->BroadcastGlobal(message, false, nullptr, nullptr);
    // Nothing was sent: the connection is as it was.
    EXPECT_EQ(manager->GetPluginType(), kPlugInVegas);
    EXPECT_TRUE(manager->GetSonyVegasPluginController()->HasPipe());

    // From the timeline, Vegas gets the path of the file written.
    MakeDocument(1.0);
    // The connection from above is still open and is used again. What has changed is that there is
    // now an active document to export.
    ASSERT_TRUE(manager->GetSonyVegasPluginController()->SendToPlugin());
    const std::string record = peer.NextLine("record type=5");
    const std::string path = PluginHostPeer::Field(record, "s1");
    EXPECT_EQ(std::filesystem::path(path).extension(), ".wav");
    EXPECT_TRUE(std::filesystem::exists(path)) << record;
    EXPECT_EQ(peer.NextLine("message"), "message \"TNR: Close Vegas dialog\" 32 0 0 0 0 0");
    EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
}

} // namespace
} // namespace tf::test
