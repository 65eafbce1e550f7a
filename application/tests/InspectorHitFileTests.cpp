// The inspector's hit file page on hits placed from a real hit-file folder:
// what it shows for a hit in and out of the index, switching the hit by file
// and by folder, and the volume with its one step on release.
#include "EditCommandsSupport.h"

#include "SHitFileInfo.h"
#include "SSelectionInfoHitFileDlg.h"
#include "SSeqElementBlock.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

class InspectorHitFileTest : public tf::test::EditCommandsFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function, so the macro is
        // needed to stop here before files are written into a folder that may not exist.
        ASSERT_NO_FATAL_FAILURE(EditCommandsFixture::SetUp());
        WriteHit("Booms", "Boom [250].wav");
        WriteHit("Booms", "Thud [100].wav");
        WriteHit("Risers", "Rise.wav");
        m_pPage = std::make_unique<SSelectionInfoHitFileDlg>();
        m_pPage->setSize(300, 300);
    }
    void TearDown() override
    {
        // The page was given a raw pointer to the document, so it goes before the base fixture
        // tears the document down.
        m_pPage.reset();
        EditCommandsFixture::TearDown();
    }
    void WriteHit(const std::string& category, const std::string& name)
    {
        // The category name is the subfolder name, which is how "Booms" and "Risers" become the
        // two folders the page offers. Writing a second file into an existing folder is fine, as
        // create_directories accepts it.
        const std::filesystem::path folder = m_Dir.path() / "Hit Files" / category;
        std::filesystem::create_directories(folder);
        tf::test::WriteNoiseWav(folder / name, 44100, 3);
    }
    // The hit placed at 10 s, selected alone, as the tree holds it now.
    SElementPtr PlaceHit(const SHitFileInfo& hit)
    {
        // Only an EXPECT fits here, because gtest's fatal assertions cannot be used in a function
        // that returns a value. Callers therefore check the returned pointer with ASSERT_TRUE.
        EXPECT_TRUE(Commands().AddHit(hit, STime(10.0), nullptr, 1.0f));
        Tick();
        return HitNow();
    }
    // Looks the hit up by its time instead of keeping a pointer, so a test sees whatever element
    // stands at 10 s after a switch. It also selects that element. The result is null when the
    // track is missing or nothing lies at 10 s.
    SElementPtr HitNow()
    {
        const auto hits = Track("Hit Track");
        if (!hits)
            return SElementPtr();
        SElementPtr element = hits->GetElementAtTime(STime(10.0));
        if (element)
            Commands().SelectElementExclusive(element, true);
        Tick();
        return element;
    }
    SHitFileInfo Hit(const char* category, const char* title)
    {
        SHitFileInfo hit;
        EXPECT_TRUE(SSoundFileMgr::Get()->GetHitFileInfo(SString::FromUTF8(category), SString::FromUTF8(title), hit))
            << title;
        return hit;
    }
    static std::string FileOf(const SElementPtr& element)
    {
        // A missing element or source file gives an empty name, so a comparison fails with
        // readable text and no null is followed.
        const SSoundFile* file = element ? element->GetSourceFile() : nullptr;
        return file != nullptr ? file->GetFile().GetFileNameNoExtension().ToUTF8() : std::string();
    }
    juce::ComboBox& Folder() { return m_pPage->GetFolderChoice(); }
    juce::ListBox& Files() { return m_pPage->GetFileList(); }

    // Declared before the page because members are destroyed in reverse order: JUCE has to outlive
    // every component.
    juce::ScopedJuceInitialiser_GUI m_Juce;
    std::unique_ptr<SSelectionInfoHitFileDlg> m_pPage;
};

TEST_F(InspectorHitFileTest, TheHitsFolderAndFileAreShownAndTheRowInUseChangesNothing)
{
    const SElementPtr hit = PlaceHit(Hit("Booms", "Boom"));
    ASSERT_TRUE(hit);
    // Counted after the hit is placed, so that step stays out of the comparisons below.
    const int steps = Steps();
    m_pPage->SetElement(hit, m_pDoc.get());
    EXPECT_EQ(Folder().getNumItems(), 2);
    EXPECT_EQ(Folder().getText(), "Booms");
    ASSERT_EQ(m_pPage->GetFileEntries().size(), 2u);
    EXPECT_EQ(m_pPage->GetFileEntries()[0].m_Text.ToUTF8(), "Boom");
    EXPECT_EQ(Files().getSelectedRow(), 0);
    EXPECT_EQ(m_pPage->GetVolumeSlider().getValue(), 1.0);
    EXPECT_EQ(m_pPage->GetDecibelLabel().getText(), "0.0 dB");
    Files().selectRow(0);
    EXPECT_EQ(Steps(), steps) << "filling the page and the row in use change nothing";

    // Row 1 is the other file in the same folder. The hit is read again through HitNow, and its
    // file name keeps the bracketed number that the list text leaves out.
    Files().selectRow(1);
    Tick();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(FileOf(HitNow()), "Thud [100]");
}

TEST_F(InspectorHitFileTest, AFolderSwitchesTheHitToItsFirstFile)
{
    const SElementPtr hit = PlaceHit(Hit("Booms", "Thud"));
    ASSERT_TRUE(hit);
    m_pPage->SetElement(hit, m_pDoc.get());
    const int steps = Steps();
    // The second item is "Risers". Synchronous notification runs the combo box's listener inside
    // this call, so the switch has been requested before the Tick.
    Folder().setSelectedId(2, juce::sendNotificationSync);
    Tick();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(FileOf(HitNow()), "Rise");
    EXPECT_EQ(Files().getSelectedRow(), 0);
}

TEST_F(InspectorHitFileTest, AHitOutsideTheIndexSelectsNothingAndTheVolumeIsOneStep)
{
    // A hit whose file has left the hit-file folder since it was placed.
    ASSERT_TRUE(Commands().AddHit(Hit("Booms", "Boom"), STime(10.0), nullptr, 0.0f));
    Tick();
    // The order matters: the hit must be looked up and placed while its file is still indexed, and
    // the index is reloaded only after the file is gone.
    std::filesystem::remove(m_Dir.path() / "Hit Files" / "Booms" / "Boom [250].wav");
    SSoundFileMgr::Get()->LoadHitFileInfo();
    const SElementPtr hit = HitNow();
    ASSERT_TRUE(hit);
    m_pPage->SetElement(hit, m_pDoc.get());
    // JUCE reports id 0 for a combo box with nothing selected and row -1 for a list with no
    // selection.
    EXPECT_EQ(Folder().getSelectedId(), 0);
    EXPECT_EQ(Files().getSelectedRow(), -1);
    // The hit was placed at volume 0, which has no finite decibel value. The sign is not ASCII, so
    // it has to be passed as explicit UTF-8.
    EXPECT_EQ(m_pPage->GetDecibelLabel().getText(), juce::String(juce::CharPointer_UTF8("-\xe2\x88\x9e")) + " dB");

    const int steps = Steps();
    m_pPage->GetVolumeSlider().setValue(0.5, juce::sendNotificationSync);
    m_pPage->GetVolumeSlider().setValue(0.7, juce::sendNotificationSync);
    m_pPage->GetVolumeSlider().setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(m_pPage->GetDecibelLabel().getText(), "-12.0 dB");
    EXPECT_EQ(Steps(), steps) << "moving issues nothing";
    // setValue moves the slider without a mouse drag, so the release is reported by hand. This
    // call is what turns three moves into one step.
    m_pPage->sliderDragEnded(&m_pPage->GetVolumeSlider());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_HIT_FILE_VOLUME"));
    // The slider position is squared to give the volume: 0.5 * 0.5 = 0.25, and 20 * log10(0.25) is
    // about -12.04, shown above as "-12.0 dB".
    EXPECT_FLOAT_EQ(hit->GetBlockVolume(), 0.25f);
}

} // namespace
