/*
 * Fills a page of choices from one vantrel element and sends each choice back as a command.
 * SetElement stores element and document, then picks a layout: variation and mood lists when the
 * element has a source file, only the music search button when it has none. UpdateTimingControls
 * fills the lower block. List ids are one above the index they stand for, because a JUCE combo box
 * reserves 0 for no selection; the variation and mood callbacks subtract the one again.
 * m_SeveralMoodsId and m_LastMoodId carry the state of the mood list from SetElement to
 * MoodChosen.
 */
#include "SSelectionInfoVantrelBlockDlg.h"

#include "SBlockInfo.h"
#include "SColorScheme.h"
#include "SImage.h"
#include "SLayerMix.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "SText.h"

SSelectionInfoVantrelBlockDlg::SSelectionInfoVantrelBlockDlg()
{
    if (SText* text = SText::Get())
        m_pStrings = text->GetStringPak("Cross\\Inspector\\SInspectorTimelineComponent");
    // An empty string pack stands in when no texts can be loaded, so that SetElement can use the
    // pointer without a test.
    if (!m_pStrings)
        m_pStrings = std::make_unique<SStringPak>();

    for (juce::ComboBox* box : {&m_Variation, &m_Mood, &m_Section}) {
        // This entry stays only until the list is first cleared and filled.
        box->addItem("---", 1);
        box->addListener(this);
        box->setWantsKeyboardFocus(false);
    }
    // The icon may fail to load and stay null, so every later use tests it first.
    m_pMoodIcon = SImage::GetDrawable("MoodIcon.svg", false);
    m_SelectMusic.addListener(this);
    m_SelectMusic.setWantsKeyboardFocus(false);
    for (juce::DrawableButton* box : {&m_TimingControl, &m_Protect}) {
        SImage::SetupCheckboxImages(*box);
        box->addListener(this);
        box->setWantsKeyboardFocus(false);
    }

    addAndMakeVisible(m_CueCaption);
    addAndMakeVisible(m_CueName);
    addAndMakeVisible(m_VariationLabel);
    addAndMakeVisible(m_Variation);
    if (m_pMoodIcon)
        addAndMakeVisible(*m_pMoodIcon);
    addAndMakeVisible(m_MoodLabel);
    addAndMakeVisible(m_Mood);
    // Added as a hidden child: the button shows only once SetElement meets an element without a
    // source file.
    addChildComponent(m_SelectMusic);
    addAndMakeVisible(m_TimingControl);
    addAndMakeVisible(m_TimingLabel);
    addAndMakeVisible(m_SectionLabel);
    addAndMakeVisible(m_Section);
    addAndMakeVisible(m_Protect);
    addAndMakeVisible(m_ProtectLabel);
    setWantsKeyboardFocus(true);
}

SSelectionInfoVantrelBlockDlg::~SSelectionInfoVantrelBlockDlg()
{
    for (juce::ComboBox* box : {&m_Variation, &m_Mood, &m_Section})
        box->removeListener(this);
    m_SelectMusic.removeListener(this);
    m_TimingControl.removeListener(this);
    m_Protect.removeListener(this);
}

void SSelectionInfoVantrelBlockDlg::ShowMood(bool show)
{
    if (m_pMoodIcon)
        m_pMoodIcon->setVisible(show);
    m_MoodLabel.setVisible(show);
    m_Mood.setVisible(show);
}

void SSelectionInfoVantrelBlockDlg::ShowTimingControls(bool show)
{
    for (juce::Component* c : std::initializer_list<juce::Component*>{&m_TimingControl, &m_TimingLabel,
                                                                      &m_SectionLabel, &m_Section, &m_Protect,
                                                                      &m_ProtectLabel})
        c->setVisible(show);
    // The frame behind the section controls is drawn by paint and not by a child, so hiding the
    // children does not redraw it. The repaint is asked for only when the state really changes.
    if (m_bSectionFrameShown != show) {
        m_bSectionFrameShown = show;
        repaint();
    }
}

void SSelectionInfoVantrelBlockDlg::SetElement(SElementBase* element, STNRProjectController* document)
{
    // Another kind of element gives null here. The controls then keep their old content, but the
    // callbacks test m_pElement and issue nothing.
    m_pElement = dynamic_cast<SSeqElementVantrel*>(element);
    m_pDocument = document;
    if (m_pElement == nullptr || m_pDocument == nullptr)
        return;
    SSeqElementVantrel& cue = *m_pElement;
    SSoundFile* file = cue.GetSourceFile();
    m_CueName.setText((file != nullptr ? file->GetDisplayName() : cue.GetName(false)).GetJuceString(),
                      juce::dontSendNotification);

    if (file != nullptr) {
        m_SelectMusic.setVisible(false);
        m_VariationLabel.setVisible(true);
        m_Variation.setVisible(true);

        m_Variation.clear(juce::dontSendNotification);
        const int versions = cue.GetNumOfVersions();
        for (int i = 0; i < versions; ++i)
            m_Variation.addItem(cue.GetNthVersionName(i).GetJuceString(), i + 1);
        if (versions > 0) {
            m_Variation.setEnabled(true);
            SString custom;
            // The custom variation goes behind the regular ones. With 3 versions the ids are 1 to
            // 3 and the custom entry gets 4; a version index of 2 selects id 3.
            if (cue.HasCustomVariation() && cue.GetCustomVariationInfo(custom))
                m_Variation.addItem(custom.GetJuceString(), versions + 1);
            m_Variation.setSelectedId(cue.GetVersionIndex() + 1, juce::dontSendNotification);
        } else {
            m_Variation.setEnabled(false);
        }

        const SMixTrack* mixes = cue.GetMixTrackSPtr().get();
        // The mood list is built from the first mood point. Without a mix track, without points,
        // or with a first point of another type, the mood controls are hidden.
        const auto* first =
            mixes != nullptr && mixes->GetNumParams() > 0 ? dynamic_cast<SMixParam*>(mixes->GetParam(0).get()) : nullptr;
        if (first != nullptr) {
            m_Mood.clear(juce::dontSendNotification);
            std::vector<SLayerMix> layerMixes;
            first->GetMixes(layerMixes);
            const int count = int(layerMixes.size());
            for (int i = 0; i < count; ++i)
                m_Mood.addItem(layerMixes[size_t(i)].GetName().GetJuceString(), i + 1);
            // With several mood points no single mix describes the element, so an extra entry
            // stands for all of them. With 4 mixes and 2 points, ids 1 to 4 are the mixes and 5 is
            // the extra entry, which is also selected.
            if (mixes->GetNumParams() > 1) {
                m_Mood.addItem(m_pStrings->GetJuceString("PROPERTIES_MULTI_MOOD"), count + 1);
                m_Mood.setSelectedId(count + 1, juce::dontSendNotification);
                m_SeveralMoodsId = count + 1;
            } else {
                // A single point with a custom mix is not among the presets, so its own name is
                // added behind them under the id the entry for several moods would otherwise use.
                // The -1 below tells MoodChosen that no such entry exists.
                if (first->IsCustomMix()) {
                    m_Mood.addItem(first->GetName().GetJuceString(), count + 1);
                    m_Mood.setSelectedId(count + 1, juce::dontSendNotification);
                } else {
                    m_Mood.setSelectedId(int(first->GetPreset()) + 1, juce::dontSendNotification);
                }
                m_SeveralMoodsId = -1;
            }
            ShowMood(true);
            // Remembered so that MoodChosen can tell a new choice from the one already shown.
            m_LastMoodId = m_Mood.getSelectedId();
        } else {
            ShowMood(false);
        }
    } else {
        m_VariationLabel.setVisible(false);
        m_Variation.setVisible(false);
        ShowMood(false);
        m_SelectMusic.setVisible(true);
    }

    if (cue.IsTimingControlAllowed()) {
        ShowTimingControls(true);
        UpdateTimingControls();
    } else {
        ShowTimingControls(false);
    }
}

// Refills the section list and the lock from the element. With timing control off, the list stays
// empty and everything except the timing control box itself is disabled.
void SSelectionInfoVantrelBlockDlg::UpdateTimingControls()
{
    if (m_pElement == nullptr)
        return;
    SSeqElementVantrel& cue = *m_pElement;
    m_Section.clear(juce::dontSendNotification);
    const bool on = cue.IsTimingControlEnabled();
    m_TimingControl.setToggleState(on, juce::dontSendNotification);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&m_SectionLabel, &m_Section, &m_Protect, &m_ProtectLabel})
        c->setEnabled(on);
    if (on) {
        int32_t index = -1;
        const auto choices = cue.GetSectionChoices(index);
        int id = 1;
        for (const SBlockInfo* block : choices)
            m_Section.addItem(block != nullptr ? block->GetName().GetJuceString() : juce::String(), id++);
        // The index starts at -1 and stays there if the element names no current section; the list
        // then shows no selection.
        if (index >= 0)
            m_Section.setSelectedId(index + 1, juce::dontSendNotification);
        SString lock;
        cue.GetSectionLockInfo(lock);
        m_Protect.setToggleState(cue.IsSectionLockOn(), juce::dontSendNotification);
        m_ProtectLabel.setText(lock.GetJuceString(), juce::dontSendNotification);
    } else {
        m_Protect.setToggleState(false, juce::dontSendNotification);
        m_ProtectLabel.setText("Lock:", juce::dontSendNotification);
    }
}

void SSelectionInfoVantrelBlockDlg::resized()
{
    const int w = getWidth();
    const int half = w / 2;
    m_CueCaption.setBounds(10, 5, 90, 18);
    m_CueName.setBounds(95, 5, w - 105, 18);
    m_VariationLabel.setBounds(10, 33, 60, 18);
    m_Variation.setBounds(70, 32, half - 75, 20);
    if (m_pMoodIcon)
        m_pMoodIcon->setTransformToFit(juce::Rectangle<float>(float(half + 5), 34.0f, 18.0f, 20.0f),
                                       juce::RectanglePlacement::centred);
    m_MoodLabel.setBounds(half + 16, 32, 40, 18);
    m_Mood.setBounds(half + 56, 32, w - 66 - half, 20);
    m_SelectMusic.setBounds(half - 75, 32, 150, 25);
    m_TimingControl.setBounds(10, 63, 16, 16);
    m_TimingLabel.setBounds(26, 62, 150, 18);
    m_SectionLabel.setBounds(20, 95, 160, 18);
    m_Section.setBounds(20, 118, half - 25, 20);
    m_Protect.setBounds(half + 5, 120, 16, 16);
    m_ProtectLabel.setBounds(half + 21, 118, w - 41 - half, 18);
}

void SSelectionInfoVantrelBlockDlg::paint(juce::Graphics& g)
{
    if (!m_bSectionFrameShown)
        return;
    g.setColour(kLightBackgroundColor);
    // The frame covers heights 85 to 155, which holds the section and lock controls but not the
    // timing control box above them. A page narrower than 20 gives a width of 0 and not a negative
    // one.
    g.fillRect(10, 85, std::max(0, getWidth() - 20), 70);
}

void SSelectionInfoVantrelBlockDlg::buttonClicked(juce::Button* button)
{
    STNRCommandController* commands = m_pDocument ? m_pDocument->GetTNRCommandController() : nullptr;
    if (commands == nullptr || m_pElement == nullptr)
        return;
    if (button == &m_TimingControl)
        commands->SetCustomizedOnElement(*m_pElement, m_TimingControl.getToggleState());
    else if (button == &m_Protect)
        commands->SetSectionLockOnElement(*m_pElement, m_Protect.getToggleState());
    else if (button == &m_SelectMusic)
        commands->ShowElementInTempesto(m_pElement->GetStart(), m_pElement->GetLength());
}

void SSelectionInfoVantrelBlockDlg::comboBoxChanged(juce::ComboBox* box)
{
    STNRCommandController* commands = m_pDocument ? m_pDocument->GetTNRCommandController() : nullptr;
    if (commands == nullptr || m_pElement == nullptr)
        return;
    if (box == &m_Variation) {
        // An id of 0 means nothing is selected and would turn into index -1. The custom entry
        // behind 3 versions has id 4 and is sent as index 3.
        if (box->getSelectedId() > 0)
            commands->SetVariationOnElement(*m_pElement, box->getSelectedId() - 1);
    } else if (box == &m_Mood) {
        MoodChosen();
    } else if (box == &m_Section) {
        // Unlike the other two lists, the section is passed on by its name and not by its
        // position.
        if (box->getSelectedId() > 0)
            commands->SetSectionOnElement(*m_pElement, SString(box->getText()));
    }
}

// Relies on comboBoxChanged having checked the document, its controller and the element, so it
// uses them without testing again.
void SSelectionInfoVantrelBlockDlg::MoodChosen()
{
    const int chosen = m_Mood.getSelectedId();
    if (chosen == m_LastMoodId)
        return;
    m_LastMoodId = chosen;
    // The entry for several moods describes a state and is not a mix that could be applied, so
    // choosing it issues nothing.
    if (chosen == m_SeveralMoodsId || chosen <= 0)
        return;
    STNRCommandController* commands = m_pDocument->GetTNRCommandController();
    // The command rebuilds the page through the change it broadcasts; the
    // page may show another element by the time it returns.
    const int several = m_SeveralMoodsId;
    // Mix numbers count from 0, so the entry with id 3 sends 2. The last argument asks for a
    // warning when the element has several mood points.
    if (commands->SetEntireElementMix(*m_pElement, uint32_t(chosen - 1), several != -1)) {
        m_SeveralMoodsId = -1;
    } else {
        m_Mood.setSelectedId(several, juce::dontSendNotification);
        m_LastMoodId = m_Mood.getSelectedId();
    }
}
