/*
 * Shows the timing of the current selection and turns what the user drags or types into commands.
 * SetElement, SetMixParam and SetStartAndLength fill the controls; the first two also remember the
 * element or the mood point, one at a time, because the listener callbacks choose the command by
 * it. While a slider moves, only the field beside it follows, and the command waits for
 * sliderDragEnded; a typed time arrives in OnTimeLabelEdited. A typed element length goes through
 * m_FitAhead first, and its command runs in the callback given to that request.
 */
#include "SSelectionInfoPropDlg.h"

#include "SParamBase.h"
#include "SParamTrackBase.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"

#include <algorithm>

namespace {
// A slider's range must not be empty, even for an element whose longest fade is 0.
constexpr double kSelectionPropMinFadeRange = 0.001;
} // namespace

SSelectionInfoPropDlg::SSelectionInfoPropDlg()
{
    // The sliders have no text box because the fields beside them show the number, and interval 0
    // leaves their values continuous. The range of 10 is only a start: SetFadeRange replaces it
    // whenever an element with fades is shown.
    for (juce::Slider* slider : {&m_FadeInSlider, &m_FadeOutSlider}) {
        slider->setSliderStyle(juce::Slider::LinearBar);
        slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        slider->setRange(0.0, 10.0, 0.0);
        slider->setValue(0.0, juce::dontSendNotification);
        slider->addListener(this);
    }
    for (STimeLabel* field : {&m_FadeInField, &m_FadeOutField}) {
        field->SetEditable(STimeLabel::eEditOnSingleClick);
        field->SetUseHours(false);
        field->SetEditListener(this);
    }
    for (STimeLabel* field : {&m_StartField, &m_LengthField}) {
        field->SetEditable(STimeLabel::eEditOnSingleClick);
        field->SetEditListener(this);
    }
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &m_FadeInLabel, &m_FadeInSlider, &m_FadeInField, &m_FadeOutLabel, &m_FadeOutSlider, &m_FadeOutField,
             &m_StartLabel, &m_StartField, &m_LengthLabel, &m_LengthField})
        addAndMakeVisible(c);
}

SSelectionInfoPropDlg::~SSelectionInfoPropDlg()
{
    m_FadeInSlider.removeListener(this);
    m_FadeOutSlider.removeListener(this);
}

// Gives both fades one common upper limit. For a limit of 4 the sliders run from 0 to 4; for a
// limit of 0 they run from 0 to 0.001, while the fields still receive the limit itself.
void SSelectionInfoPropDlg::SetFadeRange(const STime& maximum)
{
    const double top = std::max(maximum.GetDoubleValue(), kSelectionPropMinFadeRange);
    m_FadeInSlider.setRange(0.0, top, 0.0);
    m_FadeOutSlider.setRange(0.0, top, 0.0);
    m_FadeInField.SetMaximum(maximum);
    m_FadeOutField.SetMaximum(maximum);
}

// Fills every control from the element and silently, so showing an element never comes back as an
// edit. The same element may be passed again after a change; a fit that is still waiting for it
// then stays alive.
void SSelectionInfoPropDlg::SetElement(const SElementPtr& element, STNRProjectController* document, bool editable)
{
    if (!element) {
        Reset();
        return;
    }
    // A fit asked for another element is of no use now.
    if (element != m_pElement)
        m_FitAhead.Cancel();
    m_pElement = element;
    m_pMix.reset();
    m_pDocument = document;

    const STime start = element->GetStart();
    const STime length = element->GetLength();
    const auto state = editable ? STimeLabel::eEditOnSingleClick : STimeLabel::eNotEditable;
    m_StartField.SetTime(start);
    m_LengthField.SetTime(element->GetDuration());
    m_StartField.SetEditable(state);
    m_LengthField.SetEditable(state);

    // Start and length limit each other so that the end stays inside the longest project. If that
    // were 3600 seconds, an element 30 long could start at 3570 at the latest, and one starting at
    // 3500 could be at most 100 long, or less where the limit for a single element is lower.
    const STime longest = SProjectData::GetMaxProjectLength();
    m_StartField.SetMaximum(longest - length);
    m_LengthField.SetMaximum(std::min(longest - start, SProjectData::GetMaxElementLength()));
    if (element->GetType() == SElementBase::kMarkerElement)
        m_LengthField.SetEditable(STimeLabel::eNotEditable);

    if (element->UserMayControlQuickFades()) {
        // The range has to come before the values: a JUCE slider clamps what it is given to its
        // current range, so a long fade set first would be cut to the limit of the element shown
        // before.
        SetFadeRange(element->SuggestedMaxFadeLength());
        m_FadeInSlider.setValue(element->GetLeftFadeLength().GetDoubleValue(), juce::dontSendNotification);
        m_FadeOutSlider.setValue(element->GetRightFadeLength().GetDoubleValue(), juce::dontSendNotification);
        m_FadeInField.SetTime(element->GetLeftFadeLength());
        m_FadeOutField.SetTime(element->GetRightFadeLength());
        ShowFades(true);
    } else {
        ShowFades(false);
    }
}

void SSelectionInfoPropDlg::SetMixParam(const SConstParamPtr& point, STNRProjectController* document, bool editable)
{
    if (!point) {
        Reset();
        return;
    }
    m_pMix = point;
    m_pElement.reset();
    m_pDocument = document;

    const auto state = editable ? STimeLabel::eEditOnSingleClick : STimeLabel::eNotEditable;
    m_StartField.SetTime(point->GetStart(false));
    m_LengthField.SetTime(point->GetLength());
    m_StartField.SetEditable(state);
    m_LengthField.SetEditable(state);
    m_StartField.SetMaximum(STime(0.0));
    m_LengthField.SetMaximum(STime(0.0));
    // Only a point followed by another has an end of its own to move.
    const SParamTrackBase* track = point->GetParentTrack();
    // A point without a parent track counts as having no next point, which makes its length
    // read-only.
    const bool hasNext = track != nullptr && track->GetNextParam(*point) != nullptr;
    m_LengthField.SetEditable(hasNext ? STimeLabel::eEditOnSingleClick : STimeLabel::eNotEditable);
    ShowFades(false);
}

// Waiting fits are cancelled first, so none can finish for an element the strip no longer shows.
void SSelectionInfoPropDlg::Reset()
{
    m_FitAhead.Cancel();
    m_pElement.reset();
    m_pMix.reset();
    SetStartAndLength(STime(0.0), STime(0.0));
}

// Changes these two fields only. The stored element, the mood point and the fade controls stay as
// they are, which is why Reset drops the two pointers itself before calling this.
void SSelectionInfoPropDlg::SetStartAndLength(const STime& start, const STime& length)
{
    m_StartField.SetEditable(STimeLabel::eNotEditable);
    m_LengthField.SetEditable(STimeLabel::eNotEditable);
    m_StartField.SetTime(start);
    m_LengthField.SetTime(length);
}

void SSelectionInfoPropDlg::ShowFades(bool show)
{
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &m_FadeInLabel, &m_FadeInSlider, &m_FadeInField, &m_FadeOutLabel, &m_FadeOutSlider, &m_FadeOutField})
        c->setVisible(show);
}

void SSelectionInfoPropDlg::resized()
{
    const int w = getWidth();
    m_FadeInLabel.setBounds(10, 5, 70, 18);
    m_FadeInSlider.setBounds(75, 5, w - 155, 18);
    m_FadeInField.setBounds(w - 80, 5, 70, 18);
    m_FadeOutLabel.setBounds(10, 28, 70, 18);
    m_FadeOutSlider.setBounds(75, 28, w - 155, 18);
    m_FadeOutField.setBounds(w - 80, 28, 70, 18);
    m_StartLabel.setBounds(10, 65, 40, 18);
    m_StartField.setBounds(50, 65, 90, 18);
    m_LengthLabel.setBounds(w / 2, 65, 50, 18);
    m_LengthField.setBounds(w / 2 + 50, 65, 90, 18);
}

void SSelectionInfoPropDlg::sliderValueChanged(juce::Slider* slider)
{
    // Only the display follows the drag; the model keeps its old fade until the mouse is released.
    STimeLabel& field = slider == &m_FadeInSlider ? m_FadeInField : m_FadeOutField;
    field.SetTime(STime(slider->getValue()));
}

// Needs an element as well as a document with a command controller; without either the drag has no
// effect on the model.
void SSelectionInfoPropDlg::sliderDragEnded(juce::Slider* slider)
{
    STNRCommandController* commands = m_pDocument ? m_pDocument->GetTNRCommandController() : nullptr;
    if (commands == nullptr || !m_pElement)
        return;
    const STime value(slider->getValue());
    if (slider == &m_FadeInSlider)
        commands->SetLeftFadeLength(m_pElement, value);
    else if (slider == &m_FadeOutSlider)
        commands->SetRightFadeLength(m_pElement, value);
}

void SSelectionInfoPropDlg::OnTimeLabelEdited(STimeLabel* label, const STime& t)
{
    STNRCommandController* commands = m_pDocument ? m_pDocument->GetTNRCommandController() : nullptr;
    if (commands == nullptr)
        return;
    // The commands may rebuild the page; keep what they act on.
    const SElementPtr element = m_pElement;
    const SConstParamPtr point = m_pMix;
    // The stored object decides which commands are possible. An element answers to all four
    // fields, a mood point only to start and length, and with neither stored the edit is dropped.
    if (element) {
        if (label == &m_FadeInField) {
            if (t != element->GetLeftFadeLength())
                commands->SetLeftFadeLength(element, t);
        } else if (label == &m_FadeOutField) {
            if (t != element->GetRightFadeLength())
                commands->SetRightFadeLength(element, t);
        } else if (label == &m_StartField) {
            // Moves are sent as a distance, not as a position: typing 12 for an element at 10
            // sends +2. Both commands work on the selection, so everything selected along with
            // this element shifts by the same distance.
            const STime start = element->GetStart();
            if (t == start)
                return;
            if (element->GetType() == SElementBase::kMarkerElement)
                commands->MoveSelectedMarkers(t - start);
            else
                commands->SlideSelectedElements(t - start);
        } else if (label == &m_LengthField) {
            if (t == element->GetLength())
                return;
            // A vantrel element is fitted while the window answers: its
            // versions are searched on a worker and the length is set once they
            // are ready (a length typed meanwhile replaces this one).
            m_FitAhead.Request(element, t, [this, element, t] {
                // Everything is looked up again here because time has passed since the request:
                // the strip may show another element or document, and the length may have changed.
                // The distance is taken from the length of this moment, so a typed 15 on an
                // element now 20 long extends it by -5.
                STNRCommandController* now = m_pDocument ? m_pDocument->GetTNRCommandController() : nullptr;
                if (now != nullptr && m_pElement == element && t != element->GetLength())
                    now->ElementExtendRight(element, t - element->GetLength());
            });
        }
    } else if (point) {
        // The strip holds its point as const because it only reads it; the commands take a
        // changeable pointer, so the const is dropped just for the call.
        const SParamPtr editable = boost::const_pointer_cast<SParamBase>(point);
        if (label == &m_StartField && t != point->GetStart(false))
            commands->MoveMix(editable, t);
        else if (label == &m_LengthField && t != point->GetLength())
            commands->ExtendMix(editable, t);
    }
}
