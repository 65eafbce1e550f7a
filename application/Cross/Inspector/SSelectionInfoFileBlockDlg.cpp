/*
 * Shows the trim and crossfade settings of one file element and turns the user's edits into
 * commands on the document's command controller. SetElement loads the controls without notifying,
 * so filling the page issues no command. Check boxes and clip fields send a command when used,
 * while a crossfade slider only updates its time field during the drag and sends its command on
 * release. The handlers give up when there is no element or command controller. The element is
 * held by raw pointer, so the page must be cleared or refilled before the element is destroyed.
 */
#include "SSelectionInfoFileBlockDlg.h"

#include "SImage.h"
#include "SSeqElementFile.h"
#include "SSeqTrackEdit.h"
#include "SVantrelArrangement.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"

#include <algorithm>

namespace {
const char* const kFileBlockStartTip = "Trim from the start of the source file";
const char* const kFileBlockEndTip = "Trim from the end of the source file";
// Smallest upper end for the crossfade point slider, which needs a range that is not empty even
// when the element allows no crossfade time.
constexpr double kFileBlockMinRange = 0.001;
constexpr double kFileBlockLongestCrossfade = 10.0;
} // namespace

SSelectionInfoFileBlockDlg::SSelectionInfoFileBlockDlg()
{
    for (juce::DrawableButton* box : {&m_Beginning, &m_Ending}) {
        SImage::SetupCheckboxImages(*box);
        box->setWantsKeyboardFocus(false);
        box->addListener(this);
    }
    m_Beginning.setTooltip(kFileBlockStartTip);
    m_BeginningLabel.setTooltip(kFileBlockStartTip);
    m_ClipStart.setTooltip(kFileBlockStartTip);
    m_Ending.setTooltip(kFileBlockEndTip);
    m_EndingLabel.setTooltip(kFileBlockEndTip);
    m_ClipEnd.setTooltip(kFileBlockEndTip);
    // All four fields start read-only. SetElement may open the two clip fields; the two crossfade
    // fields stay displays of their sliders.
    for (STimeLabel* field : {&m_ClipStart, &m_ClipEnd, &m_PointField, &m_LengthField}) {
        field->SetUseHours(false);
        field->SetEditable(STimeLabel::eNotEditable);
    }
    m_ClipStart.SetEditListener(this);
    m_ClipEnd.SetEditListener(this);
    for (juce::Label* label : {&m_PointLabel, &m_LengthLabel})
        label->setFont(juce::Font(14.0f));
    for (juce::Slider* slider : {&m_PointSlider, &m_LengthSlider}) {
        slider->setSliderStyle(juce::Slider::LinearBar);
        slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        // Only a starting range: SetElement gives both sliders the ranges that fit the element.
        slider->setRange(0.0, 100.0, 0.0);
        slider->setValue(0.0, juce::dontSendNotification);
        slider->addListener(this);
    }
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &m_Name, &m_Beginning, &m_BeginningLabel, &m_ClipStart, &m_Ending, &m_EndingLabel, &m_ClipEnd,
             &m_PointLabel, &m_PointSlider, &m_PointField, &m_LengthLabel, &m_LengthSlider, &m_LengthField})
        addAndMakeVisible(c);
    setWantsKeyboardFocus(true);
}

SSelectionInfoFileBlockDlg::~SSelectionInfoFileBlockDlg()
{
    m_Beginning.removeListener(this);
    m_Ending.removeListener(this);
    m_PointSlider.removeListener(this);
    m_LengthSlider.removeListener(this);
}

// Both pointers are stored before the check, so a null element, or one that is not a file element,
// also stops the handlers from acting on the previous one. The controls themselves keep their last
// contents in that case.
void SSelectionInfoFileBlockDlg::SetElement(SElementBase* element, STNRProjectController* document)
{
    m_pElement = dynamic_cast<SSeqElementFile*>(element);
    m_pDocument = document;
    if (m_pElement == nullptr || m_pDocument == nullptr)
        return;
    SSeqElementFile& file = *m_pElement;
    m_Name.setText(file.GetName(false).GetJuceString(), juce::dontSendNotification);
    const bool beginning = file.GetFlags().IsFlagSet(SVantrelArrangement::kFlagBeginning);
    const bool ending = file.GetFlags().IsFlagSet(SVantrelArrangement::kFlagEnding);
    m_Beginning.setToggleState(beginning, juce::dontSendNotification);
    m_Ending.setToggleState(ending, juce::dontSendNotification);

    m_ClipStart.SetTime(file.GetClipStart());
    m_ClipEnd.SetTime(file.GetClipEnd());
    // Each clip time can be edited only while its flag is set: with just the beginning flag, the
    // start field opens on a click and the end field stays read-only.
    m_ClipStart.SetEditable(beginning ? STimeLabel::eEditOnSingleClick : STimeLabel::eNotEditable);
    m_ClipEnd.SetEditable(ending ? STimeLabel::eEditOnSingleClick : STimeLabel::eNotEditable);

    // The range is set before the value because a slider clamps to its range: a time of 3 set
    // under an old maximum of 2 would show as 2. A maximum of 4.5 gives 0 to 4.5, a maximum of 0
    // gives 0 to 0.001.
    m_PointSlider.setRange(0.0, std::max(file.GetCrossfadeTimeMax().GetDoubleValue(), kFileBlockMinRange), 0.0);
    m_PointSlider.setValue(file.GetCrossfadeTime().GetDoubleValue(), juce::dontSendNotification);
    m_PointField.SetTime(file.GetCrossfadeTime());
    m_LengthSlider.setRange(0.0, kFileBlockLongestCrossfade, 0.0);
    m_LengthSlider.setValue(file.GetCrossfadeLength().GetDoubleValue(), juce::dontSendNotification);
    // Taken from the element and not from the slider, so a length above 10 would still read in
    // full while the bar stands at its end.
    m_LengthField.SetTime(file.GetCrossfadeLength());

    // The crossfade controls need both flags; with one or none they stay visible but disabled.
    const bool crossfade = beginning && ending;
    for (juce::Component* c : std::initializer_list<juce::Component*>{&m_PointLabel, &m_PointSlider, &m_PointField,
                                                                      &m_LengthLabel, &m_LengthSlider, &m_LengthField})
        c->setEnabled(crossfade);
}

// The crossfade and clip commands take a shared pointer, while the page holds a raw one. The owner
// is found by comparing addresses among the elements of the element's track; an element without a
// track, or not listed in it, gives an empty pointer and the callers then do nothing. The raw
// pointer is followed here, so the element must still be alive.
SElementPtr SSelectionInfoFileBlockDlg::SharedElement() const
{
    if (m_pElement == nullptr || m_pElement->GetTrack() == nullptr)
        return SElementPtr();
    for (const SElementPtr& element : m_pElement->GetTrack()->GetElements())
        if (element.get() == m_pElement)
            return element;
    return SElementPtr();
}

// The two sliders take the width left between the captions and the time fields: 110 on the left
// and 80 on the right are reserved, so at a width of 400 a slider is 210 wide and ends at 320,
// where its field begins.
void SSelectionInfoFileBlockDlg::resized()
{
    const int w = getWidth();
    m_Name.setBounds(10, 5, w - 20, 18);
    m_Beginning.setBounds(10, 33, 16, 16);
    m_BeginningLabel.setBounds(26, 32, 80, 18);
    m_ClipStart.setBounds(110, 32, 70, 18);
    m_Ending.setBounds(10, 53, 16, 16);
    m_EndingLabel.setBounds(26, 52, 80, 18);
    m_ClipEnd.setBounds(110, 52, 70, 18);
    m_PointLabel.setBounds(10, 87, 100, 14);
    m_PointSlider.setBounds(110, 85, w - 190, 18);
    m_PointField.setBounds(w - 80, 85, 70, 18);
    m_LengthLabel.setBounds(10, 107, 100, 14);
    m_LengthSlider.setBounds(110, 105, w - 190, 18);
    m_LengthField.setBounds(w - 80, 105, 70, 18);
}

// Sends the box's new state to the model. Which fields are editable is not changed here but
// follows with the next SetElement.
void SSelectionInfoFileBlockDlg::buttonClicked(juce::Button* button)
{
    STNRCommandController* commands = m_pDocument ? m_pDocument->GetTNRCommandController() : nullptr;
    if (commands == nullptr || m_pElement == nullptr)
        return;
    if (button == &m_Beginning)
        commands->SetBeginningOnElement(m_pElement, m_Beginning.getToggleState());
    else if (button == &m_Ending)
        commands->SetEndingOnElement(m_pElement, m_Ending.getToggleState());
}

// Runs at each step of a drag and touches only the time field, so the model is left alone until
// the slider is let go.
void SSelectionInfoFileBlockDlg::sliderValueChanged(juce::Slider* slider)
{
    (slider == &m_PointSlider ? m_PointField : m_LengthField).SetTime(STime(slider->getValue()));
}

// One command goes out for the whole drag, with the value at which it ended.
void SSelectionInfoFileBlockDlg::sliderDragEnded(juce::Slider* slider)
{
    STNRCommandController* commands = m_pDocument ? m_pDocument->GetTNRCommandController() : nullptr;
    const SElementPtr element = SharedElement();
    if (commands == nullptr || !element)
        return;
    if (slider == &m_PointSlider)
        commands->SetCrossfadeTime(element, STime(slider->getValue()));
    else if (slider == &m_LengthSlider)
        commands->SetCrossfadeLength(element, STime(slider->getValue()));
}

void SSelectionInfoFileBlockDlg::OnTimeLabelEdited(STimeLabel* label, const STime& t)
{
    STNRCommandController* commands = m_pDocument ? m_pDocument->GetTNRCommandController() : nullptr;
    const SElementPtr element = SharedElement();
    if (commands == nullptr || !element)
        return;
    // An edit that leaves the time as it was sends no command. m_pElement can be followed here
    // because SharedElement returns a non-empty pointer only when it is set.
    if (label == &m_ClipStart && t != m_pElement->GetClipStart())
        commands->SetClipStart(element, t);
    else if (label == &m_ClipEnd && t != m_pElement->GetClipEnd())
        commands->SetClipEnd(element, t);
}
