// The Vegas controller against plugin_host_peer serving 23,480-byte records:
// the frame-rate codes, the init record with the host project's markers,
// length and folder, a new document that takes the markers, a host that is
// not Vegas, and the host's file duplicated beside itself on every open;
// a host file that is not a regular file, from Vegas or Premiere; and a
// host's time or length that no project can hold, from Vegas or Premiere.
#include "FileAccessSupport.h"
#include "PipeTestSupport.h"
#include "PluginManagerTestSupport.h"
#include "SAdobePluginController.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SElementBase.h"
#include "SLocation.h"
#include "SPipeMessage.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "SSonyVegasPluginController.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tf::test {
namespace {

// The program's documents as far as the controller asks for them.
class VegasTestApplication : public SApplicationController {
public:
    void OnPeriodicalAction() override {}
    SProjectController* NewDocument(long) override { return Make(); }
    // Only the path is recorded and an empty document is handed back. The file itself is never
    // read, so the tests judge a duplicate by its bytes on disk and not by what a document made of
    // it.
    SProjectController* OpenDocument(const SFileSpec& file) override
    {
        opened.push_back(file.GetPath().ToUTF8());
        return Make();
    }
    SProjectController* Make()
    {
        // The data comes first because the controller is built on a raw pointer to it. Both
        // vectors hold unique pointers, so the pointers given out earlier stay valid when a second
        // document makes the vectors grow.
        projects.push_back(std::make_unique<SProjectData>());
        documents.push_back(std::make_unique<SProjectController>(projects.back().get()));
        return documents.back().get();
    }
    std::vector<std::string> opened;
    // Destroyed in this order: the controllers first.
    std::vector<std::unique_ptr<SProjectData>> projects;
    // Members are destroyed in reverse order of declaration, so this vector has to stay below
    // projects. Moved above it, the controllers would outlive the data they point to.
    std::vector<std::unique_ptr<SProjectController>> documents;
};

// The fixture puts the recording application in place for each test, so a test can read from it
// which files were opened and how many documents were made. It keeps a plain pointer for that and
// deletes nothing through it.
class VegasPluginTest : public PluginManagerFixture {
protected:
    void SetUp() override
    {
        PluginManagerFixture::SetUp();
        m_pApplication = new VegasTestApplication();
        SApplicationController::SetInstance(m_pApplication);
    }
    void TearDown() override
    {
        // The base fixture is taken down first, while the application and the broadcaster still
        // exist. The two singletons go after it, so the next test starts with fresh ones.
        PluginManagerFixture::TearDown();
        SApplicationController::Destroy();
        SBroadcast::Destroy();
    }
    // The markers of a document's master marker track: "time:name" each.
    static std::vector<std::string> Markers(SProjectController& document)
    {
        // std::to_string writes six decimals and the first four characters are kept, which cuts
        // and does not round: 1.5 gives "1.50", 12 gives "12.0" and 40.25 gives "40.2". Expected
        // values in the tests must be written the same way.
        std::vector<std::string> found;
        // A null track, or one of another type, leaves the cast null and gives an empty list. The
        // test then fails on its comparison instead of crashing here.
        auto* track = dynamic_cast<SSeqTrackEdit*>(document.GetProjectData()->GetMasterMarkerTrack().get());
        if (track == nullptr)
            return found;
        for (const SElementPtr& element : track->GetElements())
            found.push_back(std::to_string(element->GetStart().GetDoubleValue()).substr(0, 4) + ":" +
                            element->GetName(false).ToUTF8());
        return found;
    }

    // The host with that init record is asked for it, and the connection ends
    // at once: no controller, no plug-in, the host's pipe let go.
    static void ExpectRefusedSilently(const std::vector<std::string>& record, ePluginControllerType type)
    {
        // The peer is local, so each call has a host of its own that is gone before the next one
        // starts. A failed ASSERT leaves only this helper and the caller's loop goes on. Message
        // boxes are for the caller to check.
        PluginHostPeer peer(record);
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        SPluginManager* manager = SPluginManager::Get();
        manager->CreateCommunication(type);
        EXPECT_EQ(manager->GetSonyVegasPluginController(), nullptr);
        EXPECT_EQ(manager->GetAdobePluginController(), nullptr);
        EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone);
        EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
        // The cleared manager shows only this program's side. The line from the host shows that
        // the other end of the pipe saw the connection close as well.
        EXPECT_EQ(peer.NextLine("disconnected"), "disconnected");
    }

    VegasTestApplication* m_pApplication = nullptr;
};

TEST(VegasFrameRateTest, EachHostRateGivesItsCode)
{
    // The near pairs matter most: 23.976 gives 23 but 24 gives 24, 29.97 gives 30 but 30 gives 31,
    // and 59.94 gives 60 but 60 gives 61. A rate of 5 gives the lowest code, 10.
    const std::vector<std::pair<double, long>> cases = {{10.0, 10},  {12.0, 12}, {15.0, 15},  {20.0, 20}, {23.976, 23},
                                                        {24.0, 24},  {25.0, 25}, {29.97, 30}, {30.0, 31}, {50.0, 50},
                                                        {59.94, 60}, {60.0, 61}, {5.0, 10}};
    // The second argument is the code to keep when the rate gives none. 99 is not among the
    // expected codes, so a rate that fell through would show.
    for (const auto& [rate, code] : cases)
        EXPECT_EQ(SSonyVegasPluginControllerBase::FrameRateCode(rate, 99), code) << rate;
    // Rates at or below 1 and of 61.1 or more keep the code there is.
    for (const double rate : {0.0, 0.5, 1.0, 61.1, 120.0})
        EXPECT_EQ(SSonyVegasPluginControllerBase::FrameRateCode(rate, 99), 99) << rate;
}

TEST_F(VegasPluginTest, NewMusicTakesTheHostsMarkersLengthAndFolder)
{
    const std::string documents = SLocation::Get()->GetFolder(kFolderDocuments).GetPath().ToUTF8();
    // rfind from position 0 is a prefix test. It stops the test unless the documents folder lies
    // inside the test's own home, and so keeps it out of the user's real folder.
    ASSERT_EQ(documents.rfind(m_Home.path().string() + "/Documents/", 0), 0u) << documents;
    PluginHostPeer peer({"--kind", "1", "--host", "4", "--type", "1", "--string1", "", "--length", "95.5", "--fps",
                         "29.97", "--marker", "1.5:Intro", "--marker", "12:Cut \xc3\xa9", "--marker", "40.25:End"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    // The record is read here, so type, folder, length, rate and markers can all be asked for
    // before any document exists.
    manager->CreateCommunication(kPluginControllerVegas);
    EXPECT_TRUE(m_Boxes.empty());
    SSonyVegasPluginController* vegas = manager->GetSonyVegasPluginController();
    ASSERT_NE(vegas, nullptr);
    EXPECT_TRUE(manager->IsPluginActive());
    EXPECT_EQ(manager->GetPluginType(), kPlugInVegas);
    EXPECT_EQ(vegas->GetProjectType(), kVegasProjNew);
    // For a new project the export file is a folder, with its closing slash, and not yet a file
    // name.
    EXPECT_EQ(vegas->GetExportFile().GetPath().ToUTF8(), documents + "Tenorfield Pro/");
    EXPECT_EQ(vegas->GetProjectLength().GetDoubleValue(), 95.5);
    EXPECT_EQ(vegas->GetFrameRateCode(), 30);
    ASSERT_EQ(vegas->GetMarkerCount(), 3);

    // The markers reach a document only at this step, and exactly one document is made for them.
    // The accented name must come through as the same two UTF-8 bytes.
    EXPECT_TRUE(manager->OpenProject());
    ASSERT_EQ(m_pApplication->documents.size(), 1u);
    EXPECT_EQ(Markers(*m_pApplication->documents[0]),
              (std::vector<std::string>{"1.50:Intro", "12.0:Cut \xc3\xa9", "40.2:End"}));
    EXPECT_EQ(manager->GetPluginType(), kPlugInVegas);

    // Cancel from the Tempesto window ends the connection.
    SBroadcast::Get()->BroadcastGlobal(kMsgSendCancelToVegas, false, nullptr, nullptr);
    // The state is read straight after the broadcast with no waiting, so the cancel must be
    // complete when the broadcast returns. The vegas pointer is not used from here on, since the
    // manager no longer has a controller.
    EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
    EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone);
    EXPECT_EQ(manager->GetSonyVegasPluginController(), nullptr);
}

TEST_F(VegasPluginTest, ATimeNoProjectCanHoldRefusesTheRequestSilently)
{
    // A host's length, or any one marker's time, beyond the longest project.
    const std::vector<std::vector<std::string>> records = {
        {"--length", "43200.5"},
        {"--length", "-1e300"},
        {"--length", "nan"},
        {"--length", "30", "--marker", "2:Cut", "--marker", "1e9:Far"},
        {"--length", "30", "--marker", "-inf:Far"},
        {"--length", "30", "--marker", "nan:Far"},
    };
    // NaN has cases of its own because each comparison with it is false, so a check that only asks
    // whether a value is too large would let it pass. In the fourth record the first marker is
    // good and the second is not: one bad marker refuses the whole request.
    for (const std::vector<std::string>& times : records) {
        SCOPED_TRACE(::testing::PrintToString(times));
        std::vector<std::string> arguments = {"--kind", "1", "--host", "4", "--fps", "25"};
        arguments.insert(arguments.end(), times.begin(), times.end());
        ExpectRefusedSilently(arguments, kPluginControllerVegas);
    }
    EXPECT_TRUE(m_Boxes.empty());
    // The refusal comes before OpenProject is called, so no document may have been made.
    EXPECT_TRUE(m_pApplication->documents.empty());

    // At the longest project's length, and markers there, the request stands.
    PluginHostPeer peer(
        {"--kind", "1", "--host", "4", "--length", "43200", "--marker", "43200:End", "--marker", "-43200:Start"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerVegas);
    ASSERT_NE(manager->GetSonyVegasPluginController(), nullptr);
    // Both ends of the range belong to it: 43200 is taken where 43200.5 was refused above. Markers
    // may also lie before zero, down to -43200.
    EXPECT_EQ(manager->GetSonyVegasPluginController()->GetProjectLength().GetDoubleValue(), 43200.0);
    EXPECT_EQ(manager->GetSonyVegasPluginController()->GetMarkerCount(), 2);
}

// A Premiere or After Effects request for a cue at a length: a length no
// project can hold refuses the request before anything shows.
TEST_F(VegasPluginTest, ALegacyLengthNoProjectCanHoldRefusesTheAdobeRequestSilently)
{
    const auto legacyFile = m_Home.path() / "legacy.bin";
    // Builds a legacy record of the full size, zero except for two fields, and overwrites the
    // file. It must run before the peer that is given the file is started.
    const auto writeLegacy = [&](float seconds) {
        std::string bytes(SPipeMessage::kLegacySize, '\0');
        const uint32_t tag = 2;
        // The fields are copied by bytes because offset 18 is not aligned for a four-byte value.
        // The tag fills bytes 18 to 21 and the length bytes 24 to 27, both in the machine's own
        // byte order.
        std::memcpy(bytes.data() + 18, &tag, 4);
        std::memcpy(bytes.data() + 24, &seconds, 4);
        WriteFileBytes(legacyFile, bytes);
    };
    // Premiere Elements, Premiere Pro and After Effects in turn.
    const std::vector<std::pair<const char*, float>> cases = {{"1", 43210.0f},
                                                              {"2", std::numeric_limits<float>::infinity()},
                                                              {"3", -std::numeric_limits<float>::infinity()},
                                                              {"1", std::numeric_limits<float>::quiet_NaN()}};
    for (const auto& [host, seconds] : cases) {
        SCOPED_TRACE(std::string("host ") + host + " " + std::to_string(seconds));
        writeLegacy(seconds);
        ExpectRefusedSilently({"--host", host, "--type", "3", "--legacy", legacyFile.string()}, kPluginControllerAdobe);
    }
    // Nothing clears the boxes between the cases, so one check after the loop covers all four.
    EXPECT_TRUE(m_Boxes.empty());

    // Within the range the request stands.
    writeLegacy(95.5f);
    PluginHostPeer peer({"--host", "3", "--type", "3", "--legacy", legacyFile.string()});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager::Get()->CreateCommunication(kPluginControllerAdobe);
    ASSERT_NE(SPluginManager::Get()->GetAdobePluginController(), nullptr);
    EXPECT_EQ(SPluginManager::Get()->GetAdobePluginController()->GetProjectType(), kPremProjLegacy);
}

TEST_F(VegasPluginTest, NoMarkersOpenNoDocument)
{
    PluginHostPeer peer({"--kind", "1", "--host", "4", "--length", "20", "--fps", "25"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerVegas);
    ASSERT_NE(manager->GetSonyVegasPluginController(), nullptr);
    EXPECT_EQ(manager->GetSonyVegasPluginController()->GetMarkerCount(), 0);
    // Having nothing to put into a document is not a failure: the call still succeeds and the
    // program is left without a new document.
    EXPECT_TRUE(manager->OpenProject());
    EXPECT_TRUE(m_pApplication->documents.empty());
}

TEST_F(VegasPluginTest, AHostOtherThanVegasIsRefusedSilently)
{
    // The kind is the one the accepted Vegas requests use, so the host number alone brings about
    // the refusal.
    PluginHostPeer peer({"--kind", "1", "--host", "2"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerVegas);
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_EQ(manager->GetSonyVegasPluginController(), nullptr);
    EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone);
    EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
}

TEST_F(VegasPluginTest, EveryOpenOfTheHostsFileOpensADuplicateOfItsOwn)
{
    const auto hostFile = m_Home.path() / "Film" / "take.wav";
    std::filesystem::create_directories(hostFile.parent_path());
    WriteFileBytes(hostFile, "host audio");
    // One host serves both rounds of the loop, so the second open gets the same file from the same
    // record.
    PluginHostPeer peer({"--kind", "1", "--host", "4", "--type", "2", "--string1", hostFile.string()});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    for (int open = 0; open < 2; ++open) {
        // The second round connects again without closing the first connection, and must still end
        // with a working controller.
        manager->CreateCommunication(kPluginControllerVegas);
        ASSERT_NE(manager->GetSonyVegasPluginController(), nullptr);
        EXPECT_EQ(manager->GetSonyVegasPluginController()->GetProjectType(), kVegasProjOpenFile);
        // The controller goes on naming the host's own file. The duplicate's path is seen only by
        // the application.
        EXPECT_EQ(manager->GetSonyVegasPluginController()->GetExportFile().GetPath().ToUTF8(), hostFile.string());
        EXPECT_TRUE(manager->OpenProject());
    }
    ASSERT_EQ(m_pApplication->opened.size(), 2u);
    // Two different names show that the second open neither reused nor overwrote the first
    // duplicate.
    EXPECT_NE(m_pApplication->opened[0], m_pApplication->opened[1]);
    for (const std::string& duplicate : m_pApplication->opened) {
        EXPECT_NE(duplicate, hostFile.string());
        EXPECT_EQ(std::filesystem::path(duplicate).parent_path(), hostFile.parent_path());
        EXPECT_EQ(ReadFileBytes(duplicate), "host audio");
    }
    EXPECT_EQ(ReadFileBytes(hostFile), "host audio");
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(VegasPluginTest, AHostFileThatIsNotARegularFileIsNeitherCopiedNorOpened)
{
    // A named pipe would hold the program in its open until someone writes to it.
    const auto folder = m_Home.path() / "Film";
    // This makes a folder that is named like an audio file, so the name alone cannot give it away.
    // It also creates Film, which must exist before the pipe can be made in it.
    std::filesystem::create_directories(folder / "take.wav");
    // The folder now gets its second and last entry. The count at the end of the test expects
    // exactly these two, so anything else placed here would look like a copy.
    const auto pipe = folder / "pipe.wav";
    ScopedFifo fifo(pipe);
    ASSERT_TRUE(fifo.Made());
    struct Case {
        const char* kind;
        const char* host;
        ePluginControllerType controller;
        std::string file;
        size_t boxes; // Vegas tells the user, Premiere ends the connection
    };
    const Case cases[] = {
        {"1", "4", kPluginControllerVegas, pipe.string(), 1},
        {"1", "4", kPluginControllerVegas, (folder / "take.wav").string(), 1},
        {"0", "2", kPluginControllerAdobe, pipe.string(), 0},
        {"0", "2", kPluginControllerAdobe, (folder / "take.wav").string(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("host ") + c.host + " " + c.file);
        // Cleared for each case, so the count below belongs to this host alone.
        m_Boxes.clear();
        PluginHostPeer peer({"--kind", c.kind, "--host", c.host, "--type", "2", "--string1", c.file});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        SPluginManager* manager = SPluginManager::Get();
        manager->CreateCommunication(c.controller);
        // The request is accepted at first, whatever the path leads to. The file is turned down
        // only when the project is opened.
        ASSERT_TRUE(manager->IsPluginActive());
        manager->OpenProject();
        // This has to be an ASSERT: with an empty list, front() below would be undefined.
        ASSERT_EQ(m_Boxes.size(), c.boxes) << ::testing::PrintToString(m_Boxes);
        if (c.boxes > 0) {
            EXPECT_NE(m_Boxes.front().find("could not be opened by Tenorfield Pro"), std::string::npos);
        }
        EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
        // Closes whatever controller is still set, so that the next case starts without a
        // connection.
        manager->CloseConnection(manager->GetControllerType());
    }
    // The message after the check is evaluated only when the check fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(m_pApplication->opened.empty()) << m_pApplication->opened.front();
    EXPECT_FALSE(fifo.Released()) << "the program waited for a writer of the host's pipe";
    // Nothing was copied beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}

} // namespace
} // namespace tf::test
