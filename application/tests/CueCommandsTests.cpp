// The document's commands on cues of the starter library: the block flags,
// timing control of the selection, the razor at a time, and the two vantrel
// commands of the Timeline menu (extend to the next snap point, razor into
// blocks), each as one named undo step that undo takes back; and the mood
// points of a multi-layer cue.
#include "../../interface/tests/TempestoTestSupport.h"

#include "KiruVersions.h"
#include "SBlockInfo.h"
#include "SDocumentData.h"
#include "SElementGroup.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementBlock.h"
#include "SSeqElementVantrel.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A document of the program (no engine: it is never announced) beside the
// starter library.
class CueCommandsTest : public tf::test::TempestoFixture {
protected:
    void SetUp() override
    {
        tf::test::TempestoFixture::SetUp();
        if (HasFatalFailure())
            return;
        SUserPrefs::Get()->SetAutoAudition(false);
        SUserPrefs::Get()->SetZVDefaultLength(30.0);
        m_pData = std::make_unique<SDocumentData>();
        m_pDoc = std::make_unique<STNRProjectController>(m_pData.get());
        m_pDoc->Initialize();
    }
    void TearDown() override
    {
        m_pDoc.reset();
        m_pData.reset();
        tf::test::TempestoFixture::TearDown();
    }

    STNRCommandController& Doc() { return *m_pDoc->GetTNRCommandController(); }
    int Steps() { return m_pDoc->GetUndoController().GetUndoManager().GetStackSize(SUndoManager::kUndoStack); }
    std::string Tree() const { return SProjectTreePrinter::PrintProject(*m_pData); }
    SString TopStep()
    {
        SString text;
        m_pDoc->GetUndoController().GetUndoLabel(text);
        return text;
    }
    SString StepLabel(const char* key) { return SString(u"Undo ") + Doc().GetStepName(key); }

    // The cue fitted to the length at the time on a new track; the element, selected alone.
    SElementPtr Place(const char* name, double at, double length)
    {
        SCueInfo cue = Cue(name);
        if (!Doc().InsertCue(cue, SStretchSettings(), false, nullptr, STime(at), STime(length), true, nullptr,
                             SSoundFileFlags()))
            return SElementPtr();
        SBroadcast::Get()->BroadcastAllWaiting();
        SElementBase* first = Doc().GetFirstSelectedElement();
        return first != nullptr ? first->GetTrack()->GetElementAtTime(STime(at)) : SElementPtr();
    }
    void SelectOnly(const SElementPtr& element)
    {
        Doc().SelectAllElements(false);
        element->SetSelected(true);
    }

    // The mix track of the one cue element of the project, as the tree holds it now.
    SMixTrack* Moods()
    {
        SBroadcast::Get()->BroadcastAllWaiting();
        SSeqTrackBaseVector groups;
        m_pData->GetTracks(groups, SSeqTrackBase::kUsageGroup);
        for (const SSeqTrackBasePtr& group : groups) {
            SElementVector elements;
            group->GetElements(elements, SElementBase::kVantrelElement, SElementBase::kAnyElement);
            for (const SElementPtr& element : elements)
                if (auto* cue = dynamic_cast<SElementGroup*>(element.get()); cue && cue->GetMixTrackSPtr())
                    return cue->GetMixTrackSPtr().get();
        }
        return nullptr;
    }

    std::unique_ptr<SDocumentData> m_pData;
    std::unique_ptr<STNRProjectController> m_pDoc;
};

TEST_F(CueCommandsTest, BlockFlagsStayConsistentAndEachChangeIsOneStep)
{
    const SElementPtr element = Place("Open Road", 0.0, 20.0);
    ASSERT_TRUE(element);
    auto* vantrel = dynamic_cast<SSeqElementVantrel*>(element.get());
    ASSERT_NE(vantrel, nullptr);
    const auto flags = [&] {
        return std::string(element->GetFlags().IsFlagSet(0x10) ? "B" : "-") +
               (element->GetFlags().IsFlagSet(0x20) ? "E" : "-") + (element->GetFlags().IsFlagSet(0x40) ? "L" : "-");
    };
    ASSERT_EQ(flags(), "BE-") << "a new cue begins and ends";
    struct Case {
        const char* name;
        std::function<bool()> edit;
        std::string after;
        bool step;
    };
    const Case cases[] = {
        {"loopable sets beginning and clears ending", [&] { return Doc().SetLoopableOnElement(vantrel, true); }, "B-L",
         true},
        {"loopable again changes nothing", [&] { return Doc().SetLoopableOnElement(vantrel, true); }, "B-L", false},
        {"ending clears loopable", [&] { return Doc().SetEndingOnElement(vantrel, true); }, "BE-", true},
        {"loopable once more", [&] { return Doc().SetLoopableOnElement(vantrel, true); }, "B-L", true},
        {"no beginning clears loopable (the cue then ends)",
         [&] { return Doc().SetBeginningOnElement(vantrel, false); }, "-E-", true},
    };
    for (const Case& c : cases) {
        const int before = Steps();
        EXPECT_EQ(c.edit(), c.step) << c.name;
        EXPECT_EQ(flags(), c.after) << c.name;
        EXPECT_EQ(Steps(), before + (c.step ? 1 : 0)) << c.name;
        if (c.step) {
            EXPECT_EQ(TopStep(), StepLabel("UNDO_BLOCK_SETTINGS")) << c.name;
        }
    }
}

TEST_F(CueCommandsTest, TimingControlActsOnASingleSelectedCueOnly)
{
    const SElementPtr a = Place("Open Road", 0.0, 20.0);
    const SElementPtr b = Place("Signal Fire", 30.0, 20.0);
    ASSERT_TRUE(a && b);
    auto* first = dynamic_cast<SSeqElementVantrel*>(a.get());
    ASSERT_NE(first, nullptr);
    const bool was = first->IsTimingControlEnabled();
    const int steps = Steps();
    a->SetSelected(true);
    b->SetSelected(true);
    Doc().SetTimingControlOnSelection(!was);
    EXPECT_EQ(first->IsTimingControlEnabled(), was) << "two selected: nothing";
    EXPECT_EQ(dynamic_cast<SSeqElementVantrel&>(*b).IsTimingControlEnabled(), was);
    SelectOnly(a);
    Doc().SetTimingControlOnSelection(!was);
    EXPECT_EQ(first->IsTimingControlEnabled(), !was);
    EXPECT_EQ(Steps(), steps) << "timing control makes no step of its own";
}

TEST_F(CueCommandsTest, RazorAtCutsInsideTheElementOnly)
{
    const SElementPtr element = Place("Open Road", 4.0, 20.0);
    ASSERT_TRUE(element);
    SSeqTrackEdit* track = element->GetTrack();
    const std::string before = Tree();
    const int steps = Steps();
    EXPECT_FALSE(Doc().RazorAt(element, element->GetEnd())) << "the end is not in the element";
    EXPECT_FALSE(Doc().RazorAt(element, STime(2.0))) << "before its start";
    EXPECT_FALSE(Doc().RazorAt(SElementPtr(), STime(10.0)));
    EXPECT_EQ(Steps(), steps);
    ASSERT_TRUE(Doc().RazorAt(element, STime(14.0)));
    EXPECT_EQ(track->GetNumElements(), 2u);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_RAZOR"));
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_TRUE(m_pDoc->GetUndoController().Undo());
    EXPECT_EQ(Tree(), before);
}

TEST_F(CueCommandsTest, VantrelExtendGoesToTheNextSnapPointOrByTheDefaultLength)
{
    const SElementPtr element = Place("Open Road", 0.0, 20.0);
    ASSERT_TRUE(element);
    const double end = element->GetEnd().GetDoubleValue();
    SSnapMgr& snaps = m_pDoc->GetSnapMgr();
    const SSnapMgr::ClientId client = snaps.Register(kSnapGlobal, 4242);
    ASSERT_TRUE(snaps.Add(client, SSnapItem(1, STime(end + 0.2))));
    ASSERT_TRUE(snaps.Add(client, SSnapItem(1, STime(end + 7.0))));
    SelectOnly(element);
    const std::string before = Tree();
    // A step swaps the tree for a copy: the element is looked up afresh.
    const auto selectedEnd = [&] {
        SBroadcast::Get()->BroadcastAllWaiting();
        const SElementVector selected = Doc().SelectedElementsNow();
        return selected.size() == 1 ? selected.front()->GetEnd().GetDoubleValue() : -1.0;
    };
    // The cue is fitted to the new length: its version closes on its Ending within half a second of it.
    Doc().VantrelExtend();
    const double extended = selectedEnd();
    EXPECT_NEAR(extended, end + 7.0, 0.5 + 1e-6) << "the point 0.2 s on is skipped";
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VANTREL_EXTEND"));

    snaps.Unregister(client);
    Doc().VantrelExtend();
    EXPECT_NEAR(selectedEnd(), extended + 30.0, 0.5 + 1e-6) << "no point: the default length";
    ASSERT_TRUE(m_pDoc->GetUndoController().Undo());
    ASSERT_TRUE(m_pDoc->GetUndoController().Undo());
    EXPECT_EQ(Tree(), before);
}

// How a fitted arrangement of a starter cue reads: the block it begins on, whether it closes on the cue's
// Ending played whole (no cut, no fade-out) and its length; empty when the engine gave none.
struct FittedClose {
    int32_t first = 0;
    int32_t last = 0;
    bool wholeEnding = false;
    double length = 0.0;
};

FittedClose Close(const KIRU_New* kiru, const SStarterCue& spec)
{
    FittedClose close;
    if (kiru == nullptr || kiru->GetSlotsUsed() <= 0)
        return close;
    const SKiruSlot& first = kiru->GetSlotRef(0);
    const SKiruSlot& last = kiru->GetSlotRef(kiru->GetSlotsUsed() - 1);
    close.first = first.m_BlockNum;
    close.last = last.m_BlockNum;
    const SBlockInfo* block = kiru->GetBlockInfo(last.m_BlockNum);
    close.wholeEnding =
        block != nullptr && block->IsEnding() && block->GetName() == SString(u"Ending") &&
        kiru->GetFadeableLength() == STime(0.0) &&
        std::abs(last.m_SourceRange.GetLength().GetDoubleValue() - spec.BlockLength(spec.EndingBlock())) < 1e-6;
    close.length = kiru->GetLength().GetDoubleValue();
    return close;
}

TEST_F(CueCommandsTest, EveryStarterCueFitsTheCommonLengthsOnItsEndingFromBothBeginnings)
{
    // Insert Clip at each common length, then the other beginning chosen as the inspector chooses it.
    std::vector<double> lengths = {15.0, 20.0, 30.0, 45.0, 60.0};
    lengths.push_back(SUserPrefs::Get()->GetZVDefaultLength());
    for (const SStarterCue& spec : SStarterLibrary::Cues()) {
        for (const double wanted : lengths) {
            SCOPED_TRACE(std::string(spec.name) + " at " + std::to_string(wanted) + " s");
            const SElementPtr element = Place(spec.name, 0.0, wanted);
            ASSERT_TRUE(element);
            auto* vantrel = dynamic_cast<SSeqElementVantrel*>(element.get());
            ASSERT_NE(vantrel, nullptr);
            ASSERT_EQ(vantrel->GetNumOfVersions(), 2) << "a version from each beginning";
            for (const int32_t beginning : {1, 2}) {
                if (beginning != 1) {
                    ASSERT_TRUE(Doc().SetVariationOnElementUsingBlockNumber(*vantrel, beginning));
                    SBroadcast::Get()->BroadcastAllWaiting();
                }
                const FittedClose close = Close(vantrel->GetKiru(), spec);
                EXPECT_EQ(close.first, beginning);
                EXPECT_EQ(close.last, spec.EndingBlock());
                EXPECT_TRUE(close.wholeEnding) << "closes on block " << close.last;
                EXPECT_GT(close.length, wanted - 0.5);
                EXPECT_LE(close.length, wanted + 0.5 + 1e-6);
                EXPECT_NEAR(element->GetLength().GetDoubleValue(), close.length, 1e-6);
                EXPECT_EQ(element->GetRightFadeLength(), STime(0.0));
                EXPECT_EQ(element->GetName(false), beginning == 1 ? SString(u"Intro") : SString(u"Theme 1"));
            }
        }
    }
}

TEST_F(CueCommandsTest, EveryStarterCueHasEndingVersionsAtEveryLengthFromTenSecondsToTwoMinutes)
{
    for (const SStarterCue& spec : SStarterLibrary::Cues()) {
        SCOPED_TRACE(spec.name);
        for (int half = 20; half <= 240; ++half) {
            const double wanted = half / 2.0;
            // Insert Clip at the length, taken back after the look.
            const SElementPtr element = Place(spec.name, 0.0, wanted);
            ASSERT_TRUE(element) << wanted << " s";
            auto* vantrel = dynamic_cast<SSeqElementVantrel*>(element.get());
            ASSERT_NE(vantrel, nullptr);
            ASSERT_EQ(vantrel->GetNumOfVersions(), 2) << wanted << " s";
            EXPECT_EQ(vantrel->GetVersionIndex(), 0) << wanted << " s";
            const KiruVersions& versions = vantrel->KiruVersionList();
            for (int32_t v = 0; v < versions.GetNumVersions(); ++v) {
                const FittedClose close = Close(versions.ReturnVersion(v), spec);
                EXPECT_TRUE(close.wholeEnding) << wanted << " s, version " << v;
                EXPECT_GT(close.length, wanted - 0.5) << wanted << " s, version " << v;
                EXPECT_LE(close.length, wanted + 0.5 + 1e-6) << wanted << " s, version " << v;
            }
            EXPECT_NEAR(element->GetLength().GetDoubleValue(), Close(vantrel->GetKiru(), spec).length, 1e-6)
                << wanted << " s";
            ASSERT_TRUE(m_pDoc->GetUndoController().Undo());
        }
    }
}

// The name and version of each cue element, as a saved project file holds them.
std::vector<std::pair<std::string, int>> StoredVersions(const std::filesystem::path& file)
{
    std::vector<std::pair<std::string, int>> stored;
    const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(juce::File(file.string()));
    if (root == nullptr)
        return stored;
    std::function<void(const juce::XmlElement&)> walk = [&](const juce::XmlElement& node) {
        if (node.hasTagName("Element"))
            if (const juce::XmlElement* version = node.getChildByName("VersionIndex"))
                stored.emplace_back(node.getStringAttribute("name").toStdString(),
                                    version->getAllSubText().trim().getIntValue());
        for (const juce::XmlElement* child : node.getChildIterator())
            walk(*child);
    };
    walk(*root);
    return stored;
}

// seqprint run on the file with the given data folder as the user's; its standard output, and its error
// stream into the second.
std::string RunSeqprint(const std::filesystem::path& file, const std::filesystem::path& data, std::string& errors)
{
    const std::filesystem::path tool = std::filesystem::path(TF_BINARY_DIR) / "bin" / "seqprint";
    const std::filesystem::path errorFile = file.parent_path() / "seqprint.err";
    const std::string command = "XDG_DATA_HOME='" + data.string() + "' '" + tool.string() + "' '" + file.string() +
                                "' 2>'" + errorFile.string() + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    errors = tf::test::ReadFileBytes(errorFile);
    return out;
}

// The name and version of each cue element in seqprint's output, and whether it printed its slots.
std::vector<std::pair<std::string, int>> PrintedVersions(const std::string& printed, bool& slots)
{
    std::vector<std::pair<std::string, int>> found;
    slots = true;
    static const std::regex element("Element .* name=\"([^\"]*)\".* version=(-?[0-9]+) .*slots=(\\S+)");
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, element)) {
            found.emplace_back(match[1].str(), std::stoi(match[2].str()));
            slots = slots && match[3].str() != "none";
        }
    }
    return found;
}

TEST_F(CueCommandsTest, SeqprintPrintsTheNamesAndVersionsTheSavedProjectHolds)
{
    // Two cues inserted as Insert Clip does, the second moved to its other beginning; the project saved.
    ASSERT_TRUE(Place("Harbour at Dawn", 0.0, 30.0));
    const SElementPtr second = Place("Open Road", 40.0, 20.0);
    ASSERT_TRUE(second);
    ASSERT_TRUE(Doc().SetVariationOnElementUsingBlockNumber(*dynamic_cast<SSeqElementVantrel*>(second.get()), 2));
    SBroadcast::Get()->BroadcastAllWaiting();
    const std::filesystem::path file = m_Home.path() / "Fitted.seq";
    ASSERT_EQ(m_pData->Save(SFileSpec(SString::FromUTF8(file.string()))), 0);
    const std::vector<std::pair<std::string, int>> stored = StoredVersions(file);
    ASSERT_EQ(stored, (std::vector<std::pair<std::string, int>>{{"Intro", 0}, {"Theme 1", 1}}));
    // The program closes the project (an open one is held for the program alone).
    m_pDoc.reset();
    m_pData.reset();

    // Without the user's library (an empty data folder): it says so, and prints what the file holds.
    std::string errors;
    bool slots = true;
    const std::filesystem::path empty = m_Home.path() / "empty";
    std::filesystem::create_directories(empty);
    std::string printed = RunSeqprint(file, empty, errors);
    EXPECT_EQ(PrintedVersions(printed, slots), stored) << printed << errors;
    EXPECT_NE(errors.find("the music library is not read"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(empty / "Orvalon Software Inc")) << "nothing is made";

    // With it (the test's data folder as the user's), read only: the cues fitted as the program fits them.
    const std::filesystem::path data = m_Home.path() / "data";
    std::filesystem::create_directories(data);
    std::filesystem::create_directory_symlink(m_Common, data / "Orvalon Software Inc");
    const auto database = std::filesystem::last_write_time(m_Common / "Libraries" / "Local.ovdb");
    printed = RunSeqprint(file, data, errors);
    EXPECT_EQ(PrintedVersions(printed, slots), stored) << printed << errors;
    EXPECT_TRUE(slots) << "each element's blocks";
    EXPECT_EQ(errors.find("the music library is not read"), std::string::npos) << errors;
    EXPECT_EQ(std::filesystem::last_write_time(m_Common / "Libraries" / "Local.ovdb"), database);
}

TEST_F(CueCommandsTest, VantrelRazorOfAFourBlockVersionGivesFourBlocksInOneStep)
{
    // The first length at which the cue's chosen version has four blocks.
    const SStarterCue& spec = Spec("Open Road");
    SElementPtr element;
    for (int blocks = 2; blocks <= 12 && !element; ++blocks) {
        const SElementPtr placed = Place("Open Road", 3.0, spec.BlockLength(1) * blocks);
        ASSERT_TRUE(placed);
        if (placed->GetNumSoundClips() == 4)
            element = placed;
        else
            ASSERT_TRUE(m_pDoc->GetUndoController().Undo());
    }
    ASSERT_TRUE(element) << "no length gives a version of four blocks";
    SSeqTrackEdit* track = element->GetTrack();
    const STime start = element->GetStart();
    const STime end = element->GetEnd();
    SelectOnly(element);
    const std::string before = Tree();
    const int steps = Steps();
    Doc().VantrelRazor();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VANTREL_RAZOR"));
    ASSERT_EQ(track->GetNumElements(), 4u);
    STime at = start;
    for (const SElementPtr& block : track->GetElements()) {
        EXPECT_NE(dynamic_cast<SSeqElementBlock*>(block.get()), nullptr);
        EXPECT_NEAR(block->GetStart().GetDoubleValue(), at.GetDoubleValue(), 1e-4);
        at = block->GetEnd();
    }
    EXPECT_NEAR(at.GetDoubleValue(), end.GetDoubleValue(), 1e-4) << "the blocks cover the element's time";
    ASSERT_TRUE(m_pDoc->GetUndoController().Undo());
    EXPECT_EQ(Tree(), before);
}

TEST_F(CueCommandsTest, MoodPointsAreAddedTimedAndDeletedAsSteps)
{
    SCueInfo cue = Cue("Open Road");
    ASSERT_TRUE(Doc().InsertCue(cue, SStretchSettings(), true, nullptr, STime(0.0), STime(20.0), true, nullptr,
                                SSoundFileFlags()));
    SMixTrack* moods = Moods();
    ASSERT_NE(moods, nullptr) << "a multi-layer cue carries a mix track";
    const uint32_t before = moods->GetNumParams();

    // The cue selected on its selected track: a mood point goes in at the playhead.
    Doc().PlayheadLocateAbsolute(STime(8.0), true, false);
    ASSERT_TRUE(Doc().CanAddMood());
    ASSERT_TRUE(Doc().AddMoodAtPlayhead());
    moods = Moods();
    ASSERT_EQ(moods->GetNumParams(), before + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MIX_ADD"));

    // A mood point alone is no selection for the edit commands, but delete takes it.
    const SParamPtr first = moods->GetParam(0u);
    Doc().SelectParamExclusive(first, true);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_FALSE(Doc().HasAnySelection());
    EXPECT_FALSE(Doc().HasSelectedElements());
    EXPECT_TRUE(Doc().CanDelete());

    // An unchanged transition leaves no step; a changed one leaves one.
    const auto* mix = dynamic_cast<const SMixParam*>(first.get());
    ASSERT_NE(mix, nullptr);
    const STime transition = mix->GetTransitionDuration();
    const int steps = Steps();
    EXPECT_FALSE(Doc().SetMixTransition(first, transition));
    EXPECT_EQ(Steps(), steps);
    ASSERT_TRUE(Doc().SetMixTransition(first, transition + STime(1.0)));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MIX_CHANGE"));

    // Delete takes the selected mood point (the one at the playhead).
    moods = Moods();
    const SParamPtr added = moods->GetParam(STime(8.0), SParamTrackBase::kParamAt);
    ASSERT_TRUE(added);
    Doc().SelectParamExclusive(added, true);
    const std::string withMood = Tree();
    ASSERT_TRUE(Doc().DeleteSelection());
    EXPECT_EQ(Moods()->GetNumParams(), before);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MIX_REMOVE"));
    ASSERT_TRUE(Doc().Undo());
    EXPECT_EQ(Tree(), withMood);
}

} // namespace
