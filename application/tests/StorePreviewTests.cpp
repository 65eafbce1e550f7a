// The store panel's preview over the starter library, played on JACK's dummy
// back end: the length typed in, the length rules, variations, moods and the
// user's mix, the transport, the two menus; and the clip preview timeline
// drawn into an image.
#include "MenuTestSupport.h"
#include "StorePanelTestSupport.h"
#include "TimelineTestSupport.h"

#include "SDraw.h"
#include "SElementMarker.h"
#include "SElementsRulerItem.h"
#include "SJuceStorePreviewView.h"
#include "SMixParam.h"
#include "SModalDialog.h"
#include "SPluginManagerSubBase.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "SStorePreviewItem.h"
#include "STNRTempestoController.h"
#include "STimelineColors.h"
#include "STrackItem.h"
#include "SWaveLoadingQueue.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <vector>

namespace tf::test {
namespace {

// Counts the play-state announcements (global message 18), as delivered.
class PreviewPlayStateCounter : public SMessageListener {
public:
    int Delivered()
    {
        SBroadcast::Get()->BroadcastAllWaiting();
        return count;
    }
    bool OnPlayStateChanged() override
    {
        ++count;
        return true;
    }
    int count = 0;
};

// Counts the track changes of one project.
class PreviewTrackChangeCounter : public SProjectMessageListener {
public:
    explicit PreviewTrackChangeCounter(SProjectController* project) : m_pProject(project) {}
    bool OnTrackChanged(SProjectController* controller, SSeqTrackBase*, SBitFlags&) override
    {
        count += controller == m_pProject ? 1 : 0;
        return true;
    }
    int count = 0;

private:
    SProjectController* m_pProject;
};

// A connected Adobe host, as the host bridge reports it.
class PreviewAdobeHost : public SPluginManagerSubBase {
public:
    PreviewAdobeHost() { s_pSubBaseInstance = this; }
    ~PreviewAdobeHost() override { s_pSubBaseInstance = nullptr; }
    void CreateCommunication(ePluginControllerType) override {}
    void CloseConnection(ePluginControllerType) override {}
    ePlugInType GetPluginType() override { return kPlugInPremierePro; }
    void SetPluginType(ePlugInType) override {}
    void SetRunningState(bool) override {}
    bool IsRunning() const override { return true; }
    ePlugInType ActivePlugin() override { return kPlugInPremierePro; }
};

// The entries of a menu: id, text, enabled, ticked; sub-menus by their text.
struct PreviewMenuEntry {
    int id;
    std::string text;
    bool enabled;
    bool ticked;
    const juce::PopupMenu* sub;
};

std::vector<PreviewMenuEntry> PreviewMenuEntries(const juce::PopupMenu& menu)
{
    std::vector<PreviewMenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (!item.isSeparator)
            entries.push_back(
                {item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked, item.subMenu.get()});
    }
    return entries;
}

class TempestoStorePreviewOnScreen : public StorePanelFixture {
protected:
    void TearDown() override
    {
        SModalDialog::SetResponder({});
        StorePanelFixture::TearDown();
    }
    // The panel, its preview playing on the JACK server.
    SStoreComponent& OpenOnJack()
    {
        SStoreComponent& panel = Open();
        SJuceSoundEngine* engine = panel.GetSoundEngine();
        EXPECT_NE(engine, nullptr);
        if (engine != nullptr) {
            engine->OpenPendingDevice();
            const juce::String failure = UseJackDevice(engine->deviceManager());
            EXPECT_TRUE(failure.isEmpty()) << failure;
        }
        return panel;
    }
    // Shows the starter cue; its element is there at once.
    void Show(const char* name)
    {
        m_Panel->SelectCueById(Cue(name).GetID());
        ASSERT_EQ(m_Panel->GetShownCue().GetName().ToUTF8(), name);
        ASSERT_EQ(m_Panel->GetTempesto().GetCueInfo().GetName().ToUTF8(), name);
        ASSERT_NE(m_Panel->GetTempesto().GetVantrelElement(), nullptr) << name;
    }
    STNRTempestoController& Tempesto() { return m_Panel->GetTempesto(); }
    double Applied() const { return m_Panel->GetAppliedLength().GetDoubleValue(); }
    double Field() const { return m_Panel->GetLengthEdit().GetTime().GetDoubleValue(); }
    // Clicks the selected row, so that the table has the keyboard.
    void FocusSelectedRow(FakeInput& input)
    {
        juce::TableListBox& table = m_Panel->GetTable();
        const int row = table.getSelectedRow();
        ASSERT_GE(row, 0);
        table.scrollToEnsureRowIsOnscreen(row);
        const auto cell = table.getCellPosition(SStoreTableModel::kColumnName, row, true);
        input.Aim(table);
        ASSERT_TRUE(PumpUntil([&] { return input.CanReach(table) && input.Focus(table); }));
        input.MoveTo(table, cell.getCentre());
        ASSERT_TRUE(PumpUntil([&] { return table.isMouseOver(true); }));
        input.Button(true);
        input.Button(false);
        ASSERT_TRUE(PumpUntil([&] { return table.hasKeyboardFocus(true); }));
    }
};

TEST_F(TempestoStorePreviewOnScreen, ATypedLengthRefitsThePreviewAndSpacePlaysAndStops)
{
    SStoreComponent& panel = OpenOnJack();
    ASSERT_NO_FATAL_FAILURE(Show("Lantern Walk"));
    EXPECT_TRUE(panel.GetLengthEdit().isEnabled());

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    FocusAndType(input, panel.GetLengthEdit(), "");
    input.KeySym(0xff57); // End
    input.Keys("\b\b\b\b\b\b\b\b\b\b\b00:00:20:00\n");
    ASSERT_TRUE(PumpUntil([&] { return std::abs(Applied() - 20.0) < 1e-6 && !panel.IsFitPending(); })) << Applied();
    EXPECT_NEAR(Tempesto().GetLength().GetDoubleValue(), 20.0, 0.05);
    SSeqElementVantrel* element = Tempesto().GetVantrelElement();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(panel.GetVariationBox().getNumItems(), element->GetNumOfVersions());
    EXPECT_GT(panel.GetVariationBox().getNumItems(), 1);
    EXPECT_TRUE(panel.GetVariationBox().isEnabled());
    EXPECT_EQ(panel.GetVariationBox().getSelectedId(), element->GetVersionIndex() + 1);

    // Space in the table plays and stops; each announces the play state.
    PreviewPlayStateCounter states;
    ASSERT_NO_FATAL_FAILURE(FocusSelectedRow(input));
    int before = states.Delivered();
    input.Keys(" ");
    ASSERT_TRUE(PumpUntil([&] { return Tempesto().IsPlaying() && states.Delivered() > before; }));
    ASSERT_TRUE(PumpUntil([&] { return Tempesto().GetPlayTime().GetDoubleValue() > 0.2; }));
    bool playing = false, playable = false;
    STime at;
    panel.GetTransportState(playing, playable, at);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(playable);
    EXPECT_TRUE(panel.IsPreviewPlaying());
    before = states.Delivered();
    input.Keys(" ");
    ASSERT_TRUE(PumpUntil([&] { return !Tempesto().IsPlaying() && states.Delivered() > before; }));
    EXPECT_FALSE(panel.IsPreviewPlaying());
}

// A length typed in is fitted while the window answers: the field shows it at
// once and the versions are searched on a worker; the preview takes the
// length when they are ready. A length typed meanwhile replaces it: the
// longest one, four hours, is never fitted when 45 s followed it.
TEST_F(TempestoStorePreviewOnScreen, ATypedLengthIsFittedAwayFromTheWindowAndTheLastOneWins)
{
    SStoreComponent& panel = OpenOnJack();
    ASSERT_NO_FATAL_FAILURE(Show("Lantern Walk"));
    const double before = Tempesto().GetLength().GetDoubleValue();
    const double longest = SProjectData::GetMaxElementLength().GetDoubleValue();
    panel.ApplyLength(STime(longest));
    EXPECT_TRUE(panel.IsFitPending());
    EXPECT_DOUBLE_EQ(Field(), longest);
    EXPECT_DOUBLE_EQ(Tempesto().GetLength().GetDoubleValue(), before);
    panel.ApplyLength(STime(45.0));
    double most = 0.0;
    ASSERT_TRUE(PumpUntil([&] {
        most = std::max(most, Tempesto().GetLength().GetDoubleValue());
        return !panel.IsFitPending();
    }));
    EXPECT_NEAR(Tempesto().GetLength().GetDoubleValue(), 45.0, 0.5);
    EXPECT_LT(most, 100.0);
    SSeqElementVantrel* element = Tempesto().GetVantrelElement();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(panel.GetVariationBox().getNumItems(), element->GetNumOfVersions());

    // Then the longest on its own: it comes, and the preview plays it from its start.
    panel.ApplyLength(STime(longest));
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsFitPending(); }));
    EXPECT_NEAR(Tempesto().GetLength().GetDoubleValue(), longest, 1.0);
}

TEST_F(TempestoStorePreviewOnScreen, LengthRulesOfTheField)
{
    SStoreComponent& panel = OpenOnJack();
    ASSERT_NO_FATAL_FAILURE(Show("Lantern Walk"));
    panel.ApplyLength(STime(20.0));
    ASSERT_DOUBLE_EQ(Applied(), 20.0);

    // Without "Use Original Length" two milliseconds count, half of one does not.
    panel.ApplyLength(STime(20.002));
    EXPECT_DOUBLE_EQ(Applied(), 20.002);
    panel.ApplyLength(STime(20.0025));
    EXPECT_DOUBLE_EQ(Applied(), 20.002);

    // Limits: 1 s at least, the longest element at most; 0 typed is the default.
    panel.ApplyLength(STime(0.5));
    EXPECT_DOUBLE_EQ(Applied(), 1.0);
    EXPECT_DOUBLE_EQ(Field(), 1.0);
    panel.ApplyLength(STime(1.0e7));
    EXPECT_DOUBLE_EQ(Applied(), SProjectData::GetMaxElementLength().GetDoubleValue());
    EXPECT_DOUBLE_EQ(Field(), Applied());
    SUserPrefs::Get()->SetZVDefaultLength(17.0);
    panel.GetLengthEdit().SetTime(STime(0.0));
    panel.TimeChanged(&panel.GetLengthEdit(), STime(0.0), true);
    EXPECT_DOUBLE_EQ(Applied(), 17.0);
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsFitPending(); }));
    EXPECT_NEAR(Tempesto().GetLength().GetDoubleValue(), 17.0, 0.5);

    // "Use Original Length": the cue's own length; 0.02 s changes nothing,
    // 0.05 s applies and turns the option off.
    panel.RunSettingsItem(SStoreComponent::kSettingsUseOriginalLength);
    ASSERT_TRUE(panel.IsUsingOriginalLength());
    int32_t block = 0;
    SCueInfo cue = Cue("Lantern Walk");
    const double original = cue.GetOriginalLength(block).GetDoubleValue();
    EXPECT_DOUBLE_EQ(Applied(), original);
    panel.ApplyLength(STime(original + 0.02));
    EXPECT_DOUBLE_EQ(Applied(), original);
    EXPECT_TRUE(panel.IsUsingOriginalLength());
    panel.ApplyLength(STime(original + 0.05));
    EXPECT_DOUBLE_EQ(Applied(), original + 0.05);
    EXPECT_FALSE(panel.IsUsingOriginalLength());
    for (const PreviewMenuEntry& entry : PreviewMenuEntries(panel.GetSettingsMenu()))
        if (entry.id == SStoreComponent::kSettingsUseOriginalLength) {
            EXPECT_FALSE(entry.ticked);
        }

    // Without a cue the controller takes no length: it is shown and kept for the next cue.
    panel.ClearShownCue();
    panel.ApplyLength(STime(33.0));
    EXPECT_DOUBLE_EQ(Field(), 33.0);
    EXPECT_DOUBLE_EQ(Applied(), 33.0);
    EXPECT_DOUBLE_EQ(Tempesto().GetLength().GetDoubleValue(), 0.0);
    ASSERT_NO_FATAL_FAILURE(Show("Slow Tide"));
    EXPECT_NEAR(Tempesto().GetLength().GetDoubleValue(), 33.0, 0.5);
}

TEST_F(TempestoStorePreviewOnScreen, MoodsWithAndWithoutTheUsersMix)
{
    SStoreComponent& panel = OpenOnJack();
    ASSERT_NO_FATAL_FAILURE(Show("Lantern Walk"));
    const SMixParam* param = Tempesto().GetMixParam();
    ASSERT_NE(param, nullptr);
    std::vector<SLayerMix> mixes;
    param->GetMixes(mixes);
    ASSERT_GE(mixes.size(), 2u);
    juce::ComboBox& moods = panel.GetMoodBox();
    EXPECT_EQ(moods.getNumItems(), int(mixes.size()));
    EXPECT_EQ(moods.indexOfItemId(SStoreComponent::kCustomMixItemId), -1);
    EXPECT_EQ(moods.getSelectedId(), int(param->GetPreset()) + 1);
    EXPECT_EQ(panel.GetMixID(), long(param->GetPreset()));
    EXPECT_TRUE(panel.IsMixEnabled());

    // Another mood applies it; the mood in force applies nothing.
    const int other = int(mixes.size());
    PreviewTrackChangeCounter changes(Tempesto().GetProjectController());
    moods.setSelectedId(other, juce::sendNotificationSync);
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_NE(Tempesto().GetMixParam(), nullptr);
    EXPECT_EQ(int(Tempesto().GetMixParam()->GetPreset()), other - 1);
    EXPECT_EQ(panel.GetMixID(), long(other - 1));
    EXPECT_GT(changes.count, 0);
    changes.count = 0;
    panel.comboBoxChanged(&moods);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(changes.count, 0);

    // "Mix Control" closed untouched changes nothing.
    int dialogs = 0;
    SModalDialog::SetResponder([&dialogs](juce::Component&, const juce::String& title) {
        dialogs += title == "Mix Control" ? 1 : 0;
        return 0;
    });
    panel.RunAdvancedItem(SStoreComponent::kAdvancedAdjustMix);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(moods.getNumItems(), int(mixes.size()));
    EXPECT_EQ(moods.getSelectedId(), other);
    EXPECT_EQ(panel.GetMixID(), long(other - 1));

    // A slider moved: the user's mix becomes the selected mood.
    SModalDialog::SetResponder([](juce::Component& content, const juce::String&) {
        for (juce::Component* child : content.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*>(child)) {
                slider->setValue(40.0, juce::sendNotificationSync);
                break;
            }
        return 0;
    });
    panel.RunAdvancedItem(SStoreComponent::kAdvancedAdjustMix);
    EXPECT_EQ(moods.getSelectedId(), SStoreComponent::kCustomMixItemId);
    EXPECT_EQ(panel.GetMixID(), SStoreComponent::kCustomMixID);
    ASSERT_NE(Tempesto().GetMixParam(), nullptr);
    EXPECT_TRUE(Tempesto().GetMixParam()->IsCustomMix());
    // Filled again with the custom mix in force: its item, selected.
    panel.FillMoodBox();
    EXPECT_EQ(moods.getNumItems(), int(mixes.size()) + 1);
    EXPECT_EQ(moods.getSelectedId(), SStoreComponent::kCustomMixItemId);
    EXPECT_EQ(panel.GetMixID(), SStoreComponent::kCustomMixID);
    // A predefined mood and back to the user's.
    moods.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(Tempesto().GetMixParam()->IsCustomMix());
    EXPECT_EQ(Tempesto().GetMixParam()->GetPreset(), 0u);
    moods.setSelectedId(SStoreComponent::kCustomMixItemId, juce::sendNotificationSync);
    EXPECT_TRUE(Tempesto().GetMixParam()->IsCustomMix());

    // A single-layer cue has no moods: the list and "Adjust Mix..." are off.
    ASSERT_NO_FATAL_FAILURE(Show("Slow Tide"));
    EXPECT_EQ(moods.getNumItems(), 0);
    EXPECT_FALSE(moods.isEnabled());
    EXPECT_FALSE(panel.IsMixEnabled());
    for (const PreviewMenuEntry& entry : PreviewMenuEntries(panel.BuildAdvancedMenu()))
        if (entry.id == SStoreComponent::kAdvancedAdjustMix) {
            EXPECT_FALSE(entry.enabled);
        }
}

TEST_F(TempestoStorePreviewOnScreen, VariationsByEndingPreviousAndJukebox)
{
    SStoreComponent& panel = OpenOnJack();
    ASSERT_NO_FATAL_FAILURE(Show("Lantern Walk"));
    panel.ApplyLength(STime(30.0));
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsFitPending(); }));
    juce::ComboBox& variations = panel.GetVariationBox();
    ASSERT_GT(variations.getNumItems(), 1);
    const int current = variations.getSelectedId();

    // "Sort By Ending": shorter endings first, the version in force still selected.
    panel.RunAdvancedItem(SStoreComponent::kAdvancedSortByEnding);
    ASSERT_TRUE(panel.IsSortingByEnding());
    const std::vector<SStoreComponent::SVersionRecord> records = panel.BuildVersionList();
    ASSERT_EQ(int(records.size()), variations.getNumItems());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(variations.getItemId(int(i)), records[i].index + 1);
        if (i > 0) {
            EXPECT_LE(records[i - 1].endLength, records[i].endLength);
        }
    }
    EXPECT_EQ(variations.getSelectedId(), current);
    // Choosing a variation sets it.
    const int chosen = variations.getItemId(variations.getNumItems() - 1);
    variations.setSelectedId(chosen, juce::sendNotificationSync);
    ASSERT_NE(Tempesto().GetVantrelElement(), nullptr);
    EXPECT_EQ(Tempesto().GetVantrelElement()->GetVersionIndex(), chosen - 1);
    panel.RunAdvancedItem(SStoreComponent::kAdvancedSortByEnding);
    EXPECT_FALSE(panel.IsSortingByEnding());

    // Previous half a second in goes up a row; three seconds in, back to the start.
    const int row = panel.GetTable().getSelectedRow();
    ASSERT_GT(row, 0);
    const double length = Tempesto().GetLength().GetDoubleValue();
    Tempesto().LocatePlayPos(float(0.5 / length));
    panel.GoToPrevious();
    EXPECT_EQ(panel.GetTable().getSelectedRow(), row - 1);
    const long above = panel.GetShownCue().GetID();
    EXPECT_NE(above, Cue("Lantern Walk").GetID());
    const double aboveLength = Tempesto().GetLength().GetDoubleValue();
    ASSERT_GT(aboveLength, 4.0);
    Tempesto().LocatePlayPos(float(3.0 / aboveLength));
    ASSERT_NEAR(Tempesto().GetPlayTime().GetDoubleValue(), 3.0, 0.1);
    panel.GoToPrevious();
    EXPECT_EQ(panel.GetTable().getSelectedRow(), row - 1);
    EXPECT_EQ(panel.GetShownCue().GetID(), above);
    EXPECT_LT(Tempesto().GetPlayTime().GetDoubleValue(), 0.05);

    // Jukebox: the end of a preview selects the next row, whose cue then plays.
    panel.RunSettingsItem(SStoreComponent::kSettingsJukebox);
    ASSERT_TRUE(Tempesto().IsJukeboxMode());
    const double shown = Tempesto().GetLength().GetDoubleValue();
    Tempesto().LocatePlayPos(float(std::max(0.0, 1.0 - 1.5 / shown)));
    panel.Play(false);
    ASSERT_TRUE(PumpUntil([&] { return panel.GetTable().getSelectedRow() == row; }));
    EXPECT_EQ(panel.GetShownCue().GetName().ToUTF8(), "Lantern Walk");
    EXPECT_TRUE(PumpUntil([&] { return Tempesto().IsPlaying(); }));
    panel.Stop();
    panel.RunSettingsItem(SStoreComponent::kSettingsJukebox);
    EXPECT_FALSE(Tempesto().IsJukeboxMode());
}

TEST_F(TempestoStorePreviewOnScreen, AdvancedAndSettingsMenus)
{
    SStoreComponent& panel = Open();
    // No cue: every sensory search but "New Releases" is off, and so is the tempo menu.
    const juce::PopupMenu advanced = panel.BuildAdvancedMenu();
    for (const PreviewMenuEntry& entry : PreviewMenuEntries(advanced)) {
        if (entry.text == "Sensory Search") {
            ASSERT_NE(entry.sub, nullptr);
            const std::vector<PreviewMenuEntry> sensory = PreviewMenuEntries(*entry.sub);
            ASSERT_EQ(sensory.size(), 12u);
            for (const PreviewMenuEntry& item : sensory)
                EXPECT_EQ(item.enabled, item.text == "New Releases") << item.text;
            EXPECT_EQ(sensory[5].id, 2006);
        }
        if (entry.text == "Tempo") {
            EXPECT_FALSE(entry.enabled);
        }
    }
    // "Show Tap A Beat" shows the button, and hides it the second time.
    panel.RunAdvancedItem(SStoreComponent::kAdvancedShowTap);
    EXPECT_TRUE(panel.GetTapButton().isVisible());
    panel.RunAdvancedItem(SStoreComponent::kAdvancedShowTap);
    EXPECT_FALSE(panel.GetTapButton().isVisible());
    EXPECT_FALSE(panel.IsTapButtonShown());

    // Settings without a host: "Open In Bin" first, off without a cue.
    std::vector<PreviewMenuEntry> settings = PreviewMenuEntries(panel.GetSettingsMenu());
    ASSERT_EQ(settings.size(), 5u);
    EXPECT_EQ(settings[0].text, "Open In Bin");
    EXPECT_FALSE(settings[0].enabled);
    EXPECT_EQ(settings[1].text, "Preview With Timeline");
    EXPECT_EQ(settings[4].text, "Looping Variations");
    EXPECT_FALSE(panel.GetExportButton().isEnabled());

    // A cue: insert and open allowed, export on.
    ASSERT_NO_FATAL_FAILURE(Show("Quiet Machines"));
    settings = PreviewMenuEntries(panel.GetSettingsMenu());
    ASSERT_EQ(settings.size(), 5u);
    EXPECT_TRUE(settings[0].enabled);
    EXPECT_TRUE(panel.GetExportButton().isEnabled());
    EXPECT_EQ(panel.GetActionButton().getButtonText(), "Insert Clip");
    EXPECT_TRUE(panel.GetActionButton().isEnabled());

    // With a host: insert and cancel come first, and the action button sends.
    {
        PreviewAdobeHost host;
        PreviewPlayStateCounter states;
        panel.AppModeChanged();
        settings = PreviewMenuEntries(panel.GetSettingsMenu());
        ASSERT_EQ(settings.size(), 7u);
        EXPECT_EQ(settings[0].text, "Insert At Timeline Locator");
        EXPECT_EQ(settings[1].text, "Open In Bin");
        EXPECT_EQ(settings[2].text, "Cancel Plugin");
        EXPECT_GT(states.Delivered(), 0);
        EXPECT_EQ(panel.GetActionButton().getButtonText(), "Send");
    }
    panel.AppModeChanged();
    EXPECT_EQ(PreviewMenuEntries(panel.GetSettingsMenu()).size(), 5u);

    // The toggles follow the controller and tick their entries.
    const bool looping = Tempesto().GetLooping();
    panel.RunSettingsItem(SStoreComponent::kSettingsLooping);
    EXPECT_NE(Tempesto().GetLooping(), looping);
    for (const PreviewMenuEntry& entry : PreviewMenuEntries(panel.GetSettingsMenu()))
        if (entry.id == SStoreComponent::kSettingsLooping) {
            EXPECT_EQ(entry.ticked, !looping);
        }
    panel.RunSettingsItem(SStoreComponent::kSettingsLooping);
    EXPECT_EQ(Tempesto().GetLooping(), looping);
}

// A double click on the clip preview's ruler plays through the panel: the
// music-search controller and the transport know that it plays, and one
// Play press stops it.
TEST_F(TempestoStorePreviewOnScreen, ClipPreviewRulerDoubleClickPlaysThroughThePanel)
{
    SStoreComponent& panel = OpenOnJack();
    ASSERT_NO_FATAL_FAILURE(Show("Quiet Machines"));
    ASSERT_NO_FATAL_FAILURE(UseDefaultTimelineColors());
    SJuceStorePreviewView host(nullptr);
    host.GetView().SetPreviewProject(Tempesto().GetProjectController());
    host.GetView().SetPreviewTransport(&panel);
    host.setSize(900, 170);
    SElementsRulerItem* ruler = host.GetView().GetRulerItem();
    ASSERT_NE(ruler, nullptr);
    SSoundController* sound = Tempesto().GetProjectController()->GetSoundController();
    ASSERT_NE(sound, nullptr);
    ASSERT_FALSE(Tempesto().IsPlaying());

    const SPoint onRuler(host.GetView().TimeToPos(STime(1.0)), ruler->GetMiddle());
    EXPECT_TRUE(host.GetView().OnLButtonDblClk(onRuler, SBitFlags()));
    bool playing = false, canPlay = false;
    STime at;
    panel.GetTransportState(playing, canPlay, at);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(Tempesto().IsPlaying());
    EXPECT_TRUE(PumpUntil([&] { return sound->IsPlaying(); }));

    panel.TogglePlay(false);
    panel.GetTransportState(playing, canPlay, at);
    EXPECT_FALSE(playing);
    EXPECT_FALSE(Tempesto().IsPlaying());
    EXPECT_TRUE(PumpUntil([&] { return !sound->IsPlaying(); }));
    STimelineColors::Free();
}

// An item chosen in the "Advanced..." menu runs only once every menu has
// gone: its form never shows under a menu still drawn.
TEST_F(TempestoStorePreviewOnScreen, AdvancedMenuGoesBeforeItsItemsForm)
{
    SStoreComponent& panel = Open();
    int forms = 0;
    bool menuUnderForm = false;
    SModalDialog::SetResponder([&](juce::Component&, const juce::String&) {
        ++forms;
        menuUnderForm = menuUnderForm || PopupMenuShowing();
        return 0;
    });
    panel.ShowAdvancedMenu();
    ASSERT_TRUE(PumpUntil(PopupMenuShowing));
    // "Delete All Tempos" asks its question in a form.
    panel.AdvancedMenuChosen(1000 + STempestoController::kMenuDeleteAllTempos);
    ASSERT_TRUE(PumpUntil([&] { return forms == 1; }));
    EXPECT_FALSE(menuUnderForm);
    EXPECT_FALSE(PopupMenuShowing());
}

} // namespace

// ---- The clip preview timeline -------------------------------------------------------

namespace {

// A marker element that takes block marks, to place them where a test wants.
class PreviewMarkElement : public SElementMarker {
public:
    using SElementBase::AddParticle;
};

class TempestoClipPreviewTest : public TempestoFixture {
protected:
    void SetUp() override
    {
        TempestoFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(UseDefaultTimelineColors());
        m_pHost = std::make_unique<SJuceStorePreviewView>(nullptr);
        m_pHost->GetView().SetPreviewProject(m_pController->GetProjectController());
        m_Viewport.setSize(1920, 170);
        m_Viewport.setScrollBarsShown(false, false, false, false);
        m_Viewport.setViewedComponent(m_pHost.get(), false);
        m_pHost->setSize(1920, 170);
    }
    void TearDown() override
    {
        m_Viewport.setViewedComponent(nullptr, false);
        m_pHost.reset();
        STimelineColors::Free();
        TempestoFixture::TearDown();
    }
    SStorePreviewView& View() { return m_pHost->GetView(); }
    SStorePreviewItem& Lane() { return *View().GetLaneItem(); }
    // Paints the whole host into an image, as the window would.
    juce::Image Paint()
    {
        juce::Image image(juce::Image::ARGB, m_pHost->getWidth(), m_pHost->getHeight(), true);
        juce::Graphics g(image);
        m_pHost->paint(g);
        return image;
    }
    // Sets the scale so that the element's rectangle inside its frame is width pixels wide.
    void FitElementTo(int width)
    {
        const SRangeTime range = Lane().GetElement()->GetRange();
        double scale = range.GetLength().GetDoubleValue() / double(width + 2);
        for (int i = 0; i < 40; ++i) {
            View().SetScale(STime(scale));
            const int inner = Lane().RangeToMargin(range).Width() - 2;
            if (inner == width)
                return;
            scale *= double(inner) / double(width) * (inner > width ? 1.0005 : 0.9995);
        }
        FAIL() << "no scale gives " << width << " pixels";
    }
    // The pixels of the lane's rows in the entry's colour.
    static int CountColour(const juce::Image& image, int32_t entry, int top, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += TimelineNear(image.getPixelAt(x, y), TimelineColor(entry)) ? 1 : 0;
        return n;
    }

    juce::Viewport m_Viewport;
    std::unique_ptr<SJuceStorePreviewView> m_pHost;
};

TEST_F(TempestoClipPreviewTest, ShowsTheCuesOwnTrackAndFollowsTheProjectLength)
{
    EXPECT_EQ(View().GetMaxEndTime(), STime(3600.0));
    EXPECT_EQ(Lane().GetHeight(), 145);
    EXPECT_EQ(Lane().GetElement(), nullptr);

    // A multi-layer cue from its group track, a single-layer one from its audio track.
    for (const char* name : {"Lantern Walk", "Slow Tide"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_pController->SetCueInfo(Cue(name), STime(20.0)));
        SBroadcast::Get()->BroadcastAllWaiting();
        SSeqTrack* track = m_pController->GetMainVantrelElemTrack();
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->GetUsage(),
                  uint32_t(Cue(name).IsMLM() ? SSeqTrackBase::kUsageGroup : SSeqTrackBase::kUsageAudio));
        ASSERT_NE(Lane().GetElement(), nullptr);
        EXPECT_EQ(Lane().GetElement(), m_pController->GetPreviewElement());
        const STime end = m_pController->GetProjectData()->GetProjectLength() + STime::M2S(10.0);
        EXPECT_EQ(View().GetMaxEndTime(), end);
    }
    // The same end again changes no range.
    const STime end = View().GetMaxEndTime();
    View().SetProjectLength(end - STime::M2S(10.0));
    EXPECT_EQ(View().GetMaxEndTime(), end);

    // The playhead follows the preview project; a line over the whole view.
    m_pController->LocatePlayPos(0.5f);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_NEAR(View().GetPlayheadTime().GetDoubleValue(), 0.5 * m_pController->GetLength().GetDoubleValue(), 0.05);
    EXPECT_EQ(View().GetLastPlayheadX(), -1);
    Paint();
    EXPECT_EQ(View().GetLastPlayheadX(), View().TimeToPos(View().GetPlayheadTime()));
}

TEST_F(TempestoClipPreviewTest, MarksAndNameByWidthAndTheWaveformSwitch)
{
    ASSERT_TRUE(m_pController->SetCueInfo(Cue("Lantern Walk"), STime(20.0)));
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_NE(Lane().GetElement(), nullptr);

    // Marks from 51 pixels, the name from 36, neither at 35.
    struct Width {
        int pixels;
        bool marks;
        bool name;
    };
    for (const Width& w :
         {Width{35, false, false}, Width{36, false, true}, Width{50, false, true}, Width{51, true, true}}) {
        SCOPED_TRACE(w.pixels);
        ASSERT_NO_FATAL_FAILURE(FitElementTo(w.pixels));
        Paint();
        EXPECT_EQ(!Lane().GetDrawnMarks().empty(), w.marks);
        EXPECT_EQ(Lane().WasNameDrawn(), w.name);
    }

    // Two start marks and a vantrel mark line up from the left, 2 pixels apart.
    auto marks = boost::make_shared<PreviewMarkElement>();
    marks->SetStart(STime(1.0));
    marks->SetEnd(STime(11.0));
    marks->GetParticles();
    marks->AddParticle(SParticle(SParticle::kBeginning, STime(0.0), false, false));
    marks->AddParticle(SParticle(SParticle::kBeginning, STime(2.0), false, false));
    marks->AddParticle(SParticle(SParticle::kZeroMark, STime(4.0), false, false));
    marks->AddParticle(SParticle(SParticle::kEnding, STime(8.0), false, false));
    Lane().ShowElement(marks);
    View().SetScale(STime(0.02));
    m_pHost->ScrollToPosition({0, 0});
    Paint();
    const std::vector<int32_t>& xs = Lane().GetDrawnMarks();
    ASSERT_EQ(xs.size(), 4u);
    const int32_t left = Lane().RangeToMargin(marks->GetRange()).Left() + 1;
    const auto width = [](STrackItem::eMarkImage which) {
        return int32_t(STrackItem::GetMarkImage(which)->GetWidth());
    };
    EXPECT_EQ(xs[0], left + 4);
    EXPECT_EQ(xs[1], xs[0] + width(STrackItem::kMarkStart) + 2);
    EXPECT_EQ(xs[2], xs[1] + width(STrackItem::kMarkStart) + 2);
    EXPECT_EQ(xs[3], Lane().RangeToMargin(marks->GetRange()).Right() - 1 - 10);

    // The waveform, once its summary is loaded; switched off, span, marks and name stay.
    Lane().ShowElement(m_pController->GetPreviewElement());
    View().SetScale(STime(0.02));
    m_pHost->ScrollToPosition({0, 0});
    SSoundFile* file = Lane().GetElement()->GetSourceFile();
    ASSERT_NE(file, nullptr);
    // The summaries load in the background, over the sound-file manager's files.
    SWaveLoadingQueue* loader = SWaveLoadingQueue::Get();
    loader->SetFileSource([] { return SSoundFileMgr::Get()->GetSoundFileVector(); });
    ASSERT_TRUE(loader->StartThread());
    loader->AddSoundFilesToLoadingQueue();
    const bool loaded = PumpUntil([&] {
        SBroadcast::Get()->BroadcastAllWaiting();
        loader->OnPeriodicalAction();
        return file->GetWaveDataOrQueueFile().GetLoadState() == SWaveDataSummary::kLoaded;
    });
    SWaveLoadingQueue::Destroy();
    ASSERT_TRUE(loaded);
    const int top = Lane().GetTop();
    const int bottom = Lane().GetTop() + Lane().GetHeight();
    juce::Image shown = Paint();
    EXPECT_GT(CountColour(shown, 51, top, bottom), 100);
    SUserPrefs::Get()->SetShowWave(false);
    SBroadcast::Get()->BroadcastGlobal(kMsgShowWaveData, nullptr, nullptr);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_FALSE(Lane().GetShowWave());
    juce::Image hidden = Paint();
    EXPECT_EQ(CountColour(hidden, 51, top, bottom), 0);
    EXPECT_GT(CountColour(hidden, 45, top, bottom), 1000);
    EXPECT_FALSE(Lane().GetDrawnMarks().empty());
    EXPECT_TRUE(Lane().WasNameDrawn());
    SUserPrefs::Get()->SetShowWave(true);
}

} // namespace
} // namespace tf::test
