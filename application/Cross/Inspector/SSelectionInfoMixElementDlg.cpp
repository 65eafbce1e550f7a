/*
 * Shows one mood point and sends changes of its mix, layer levels and transition time to the
 * command controller. SetMixParam rebuilds the page from the point: mix list, custom entry, layer
 * table, then transition controls. Choosing a mix or editing a layer issues the same command, told
 * apart by the mix index and a custom flag, while slider and time field share IssueTransition.
 * m_Mixes and the combo box ids must stay in step, as a chosen id is turned back into an index.
 * m_CustomLevels carries the levels that the custom entry applies.
 */
#include "SSelectionInfoMixElementDlg.h"

#include "SCueBlockingInfo.h"
#include "SImage.h"
#include "SMixParam.h"
#include "SParamTrackBase.h"
#include "SSoundFile.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"

#include <algorithm>

namespace {
// The slider's range while no next mood point limits the transition.
constexpr double kMixPageMaxTransition = 10.0;
// The smallest slider range (a slider needs a range that is not empty).
constexpr double kMixPageMinRange = 0.001;
} // namespace

SSelectionInfoMixElementDlg::SSelectionInfoMixElementDlg()
{
    m_pMoodIcon = SImage::GetDrawable("MoodIcon.svg", false);
    // A placeholder until SetMixParam clears the list and fills in the cue's mixes.
    m_Mood.addItem("---", 1);
    m_Mood.addListener(this);
    m_Mood.setWantsKeyboardFocus(false);
    m_Transition.setRange(0.0, kMixPageMaxTransition, 0.0);
    m_Transition.setValue(0.0, juce::dontSendNotification);
    m_Transition.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    m_Transition.addListener(this);
    m_TransitionField.SetEditable(STimeLabel::eEditOnSingleClick);
    m_TransitionField.SetMaximum(STime(kMixPageMaxTransition));
    m_TransitionField.SetUseHours(false);
    m_TransitionField.SetEditListener(this);

    addAndMakeVisible(m_CueCaption);
    addAndMakeVisible(m_CueName);
    if (m_pMoodIcon)
        addAndMakeVisible(*m_pMoodIcon);
    addAndMakeVisible(m_MoodLabel);
    addAndMakeVisible(m_Mood);
    addAndMakeVisible(m_Table);
    addAndMakeVisible(m_TransitionLabel);
    addAndMakeVisible(m_Transition);
    addAndMakeVisible(m_TransitionField);
    setWantsKeyboardFocus(true);
}

SSelectionInfoMixElementDlg::~SSelectionInfoMixElementDlg()
{
    m_Mood.removeListener(this);
    m_Transition.removeListener(this);
    m_TransitionField.SetEditListener(nullptr);
}

void SSelectionInfoMixElementDlg::Reset()
{
    m_pPoint.reset();
    m_pMixParam = nullptr;
    m_pDocument = nullptr;
    // With -1 the next SetMixParam adds a custom entry only if its point has a custom mix itself.
    m_CustomEntryId = -1;
    m_CustomEntryText = "Custom";
    m_Table.SetMixParam(nullptr);
}

void SSelectionInfoMixElementDlg::SetMixParam(const SConstParamPtr& point, STNRProjectController* document)
{
    m_pPoint = point;
    m_pDocument = document;
    // The commands take a mutable SMixParam, hence the const_cast. The pointer comes from
    // m_pPoint, so the two are set together here and dropped together in Reset. It is null if the
    // point is of another type, and the steps below allow for that.
    m_pMixParam = const_cast<SMixParam*>(dynamic_cast<const SMixParam*>(point.get()));
    SMixParam* mix = m_pMixParam;

    const SSoundFile* file = mix != nullptr ? mix->GetSourceFile() : nullptr;
    const SCueBlockingInfo* blocking = file != nullptr ? file->GetBlocking() : nullptr;
    m_CueName.setText(blocking != nullptr ? blocking->GetName().GetJuceString() : juce::String(),
                      juce::dontSendNotification);

    m_Mixes.clear();
    if (mix != nullptr)
        mix->GetMixes(m_Mixes);
    const int n = int(m_Mixes.size());
    m_Mood.clear(juce::dontSendNotification);
    // Ids are the mix index plus one, since 0 means no selection. Three mixes take ids 1 to 3, and
    // a custom entry then gets 4.
    for (int i = 0; i < n; ++i)
        m_Mood.addItem(m_Mixes[size_t(i)].GetName().GetJuceString(), i + 1);
    const bool custom = mix != nullptr && mix->IsCustomMix();
    if (custom)
        m_CustomEntryText = mix->GetName().GetJuceString();
    // Once shown, the custom entry stays in the list for later points until Reset. Its id is
    // worked out again each time because the number of mixes can differ between points.
    if (custom || m_CustomEntryId != -1) {
        m_Mood.addSeparator();
        m_Mood.addItem(m_CustomEntryText, n + 1);
        m_CustomEntryId = n + 1;
    }
    // A custom mix takes priority over the preset index. Otherwise preset 2 of three mixes selects
    // id 3, and an index past the list falls back to id 1.
    if (custom)
        m_Mood.setSelectedId(m_CustomEntryId, juce::dontSendNotification);
    else if (mix != nullptr && int(mix->GetPreset()) < n)
        m_Mood.setSelectedId(int(mix->GetPreset()) + 1, juce::dontSendNotification);
    else
        m_Mood.setSelectedId(1, juce::dontSendNotification);

    // The custom levels are this mood point's own.
    m_CustomLevels = mix != nullptr ? mix->GetLayerMix() : SLayerMix();
    m_Table.SetMixParam(mix);

    const SParamTrackBase* track = point ? point->GetParentTrack() : nullptr;
    // A transition leads into the next mood point, so the last point of a track, or one without a
    // track, has none to edit.
    const bool followed = track != nullptr && track->GetNextParam(*point);
    if (followed) {
        const double length = point->GetLength().GetDoubleValue();
        const double transition = mix != nullptr ? mix->GetTransitionDuration().GetDoubleValue() : 0.0;
        // The range is set before the value because the slider clamps to its current range: a
        // transition of 3 would be cut to 2 if the point shown before had length 2. A zero length
        // still gives the range 0 to 0.001.
        m_Transition.setRange(0.0, std::max(length, kMixPageMinRange), 0.0);
        m_Transition.setValue(transition, juce::dontSendNotification);
        m_TransitionField.SetMaximum(point->GetLength());
        m_TransitionField.SetTime(STime(transition));
        m_TransitionField.SetEditable(STimeLabel::eEditOnSingleClick);
    } else {
        m_Transition.setRange(0.0, kMixPageMaxTransition, 0.0);
        m_Transition.setValue(0.0, juce::dontSendNotification);
        // The controls show zero only for display; no command is issued, so the point's own
        // transition time stays as it is.
        m_TransitionField.SetTime(STime(0.0));
        m_TransitionField.SetEditable(STimeLabel::eNotEditable);
    }
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&m_TransitionLabel, &m_Transition, &m_TransitionField})
        c->setEnabled(followed);
}

void SSelectionInfoMixElementDlg::resized()
{
    const int w = getWidth(), h = getHeight();
    m_CueCaption.setBounds(10, 5, 90, 18);
    m_CueName.setBounds(95, 5, w - 105, 18);
    if (m_pMoodIcon)
        m_pMoodIcon->setTransformToFit(juce::Rectangle<float>(10.0f, 34.0f, 18.0f, 20.0f),
                                       juce::RectanglePlacement::centred);
    m_MoodLabel.setBounds(21, 32, 40, 18);
    m_Mood.setBounds(61, 32, 150, 25);
    // The table ends at h - 23, five pixels above the transition row at h - 18.
    m_Table.setBounds(10, 67, w - 20, h - 90);
    m_TransitionLabel.setBounds(10, h - 18, 100, 18);
    m_Transition.setBounds(110, h - 18, w - 190, 18);
    m_TransitionField.setBounds(w - 80, h - 18, 70, 18);
}

void SSelectionInfoMixElementDlg::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &m_Mood || m_pMixParam == nullptr || m_pDocument == nullptr)
        return;
    STNRCommandController* commands = m_pDocument->GetTNRCommandController();
    if (commands == nullptr)
        return;
    const int id = m_Mood.getSelectedId();
    SMixParam* point = m_pMixParam;
    // The custom id is one past the last mix, so it cannot also match the range test below. It
    // sends index 0 with the custom flag; id 0, nothing selected, matches neither branch.
    if (id == m_CustomEntryId) {
        commands->SetMixLayerWithAudition(point, 0, m_CustomLevels, true);
    } else if (id >= 1 && id <= int(m_Mixes.size())) {
        // A copy, so the levels remain usable after the command even if m_Mixes is refilled
        // meanwhile.
        const SLayerMix chosen = m_Mixes[size_t(id - 1)];
        commands->SetMixLayerWithAudition(point, uint32_t(id - 1), chosen, false);
        // The point's mix is set: its custom levels start from it again.
        m_CustomLevels = chosen;
    }
    m_Table.SetMixParam(point);
}

void SSelectionInfoMixElementDlg::LayerMixChanged(juce::Slider*)
{
    if (m_pMixParam == nullptr || m_pDocument == nullptr)
        return;
    // The levels are kept before the command goes out, so that choosing the custom entry later
    // applies this latest edit.
    m_CustomLevels = m_Table.GetLevels();
    if (STNRCommandController* commands = m_pDocument->GetTNRCommandController())
        commands->SetMixLayerWithAudition(m_pMixParam, 0, m_CustomLevels, true);
}

// Returns false if there is no controller or no point, otherwise the command's own result. The
// time is passed on unchanged; limiting it is left to the slider's range and the field's maximum.
bool SSelectionInfoMixElementDlg::IssueTransition(const STime& time)
{
    STNRCommandController* commands = m_pDocument != nullptr ? m_pDocument->GetTNRCommandController() : nullptr;
    if (commands == nullptr || !m_pPoint)
        return false;
    return commands->SetMixTransition(boost::const_pointer_cast<SParamBase>(m_pPoint), time);
}

void SSelectionInfoMixElementDlg::sliderValueChanged(juce::Slider* slider)
{
    // Only the field follows during a drag; the command is issued once, when the drag ends.
    if (slider == &m_Transition)
        m_TransitionField.SetTime(STime(m_Transition.getValue()));
}

void SSelectionInfoMixElementDlg::sliderDragEnded(juce::Slider* slider)
{
    if (slider == &m_Transition)
        IssueTransition(STime(m_Transition.getValue()));
}

void SSelectionInfoMixElementDlg::OnTimeLabelEdited(STimeLabel* label, const STime& time)
{
    if (label != &m_TransitionField)
        return;
    // The slider is moved without notification, so sliderValueChanged does not write its value
    // back over the typed time. The command takes the typed time, not the slider's position.
    m_Transition.setValue(time.GetDoubleValue(), juce::dontSendNotification);
    IssueTransition(time);
}
