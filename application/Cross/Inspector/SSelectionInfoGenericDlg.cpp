/*
 * Fills a title label and an info label with a summary of the timeline selection. The Show methods
 * record the document and element they work for and write both labels without notification, so
 * filling them does not come back as an edit. The list views leave the element null, and
 * labelTextChanged then ignores them. Only a single marker makes the info label editable; its edit
 * goes through the label's listener call to the command controller.
 */
#include "SSelectionInfoGenericDlg.h"

#include "SColorScheme.h"
#include "SInspectorTimelineComponent.h"
#include "SMixParam.h"
#include "SSelectionInfoPropDlg.h"
#include "SSoundFile.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"

namespace {
const char* const kSelectionGenericUnnamedMarker = "(Unnamed Marker)";

// Only a marker gets the replacement text; another element without a name yields an empty string
// and so a blank line in a list.
juce::String SelectionGenericNameOf(const SElementBase& element)
{
    const juce::String name = element.GetName(false).GetJuceString();
    if (name.isEmpty() && element.GetType() == SElementBase::kMarkerElement)
        return kSelectionGenericUnnamedMarker;
    return name;
}
} // namespace

SSelectionInfoGenericDlg::SSelectionInfoGenericDlg(SInspectorTimelineComponent* owner) : m_pOwner(owner)
{
    m_Info.setJustificationType(juce::Justification::topLeft);
    m_Info.addListener(this);
    addAndMakeVisible(m_Title);
    addAndMakeVisible(m_Info);
}

SSelectionInfoGenericDlg::~SSelectionInfoGenericDlg()
{
    m_Info.removeListener(this);
}

void SSelectionInfoGenericDlg::ShowNoSelection()
{
    m_pDocument = nullptr;
    m_pElement = nullptr;
    m_Title.setText("No selection", juce::dontSendNotification);
    m_Info.setEditable(false);
    m_Info.setColour(juce::Label::textColourId, kTextColor);
    m_Info.setText({}, juce::dontSendNotification);
}

void SSelectionInfoGenericDlg::FillList(const std::vector<juce::String>& names)
{
    // The label needs its height before the list is filled, since resized() does not refill it. A
    // height of 100 gives 5 lines: five names fit without dots, while seven show as five names and
    // then the dots. A height below 18 leaves only the dots.
    const int lines = m_Info.getHeight() / kLineHeight;
    juce::String text;
    for (size_t i = 1; i <= names.size(); ++i) {
        if (int(i) > lines) {
            text << ". . . .";
            break;
        }
        text << names[i - 1] << "\n";
    }
    m_Info.setEditable(false);
    m_Info.setColour(juce::Label::textColourId, kTextColor);
    m_Info.setText(text, juce::dontSendNotification);
}

void SSelectionInfoGenericDlg::ShowMixList(const SConstParamVector& points, STNRProjectController* document)
{
    m_pDocument = document;
    m_pElement = nullptr;
    m_Title.setText(juce::String(int(points.size())) + " moods in selection", juce::dontSendNotification);
    std::vector<juce::String> names;
    // A point that is not a SMixParam still adds an empty name, so the lines keep matching the
    // count in the title.
    for (const SConstParamPtr& point : points)
        if (const auto* mix = dynamic_cast<const SMixParam*>(point.get()))
            names.push_back(mix->GetName().GetJuceString());
        else
            names.push_back({});
    FillList(names);
}

void SSelectionInfoGenericDlg::ShowElementList(const SElementVector& elements, STNRProjectController* document)
{
    m_pDocument = document;
    m_pElement = nullptr;
    const bool markers = !elements.empty() && elements.front()->GetType() == SElementBase::kMarkerElement;
    m_Title.setText(juce::String(int(elements.size())) + (markers ? " markers in selection" : " blocks in selection"),
                    juce::dontSendNotification);
    std::vector<juce::String> names;
    for (const SElementPtr& element : elements)
        names.push_back(SelectionGenericNameOf(*element));
    FillList(names);

    if (m_pOwner == nullptr)
        return;
    STime start(0.0), length(0.0);
    // Markers have no selection range to read here, so the span runs from the first to the last:
    // starts of 4 and 10 give start 4 and length 6. This needs the elements in time order. Without
    // a document or project data, blocks give 0 and 0.
    if (markers) {
        start = elements.front()->GetStart();
        length = elements.back()->GetStart() - start;
    } else if (document != nullptr && document->GetProjectData() != nullptr) {
        const SProjectData& project = *document->GetProjectData();
        start = project.GetSelectionStart();
        length = project.GetSelectionEnd() - start;
    }
    m_pOwner->GetPropertyStrip().SetStartAndLength(start, length);
}

void SSelectionInfoGenericDlg::ShowElement(SElementBase* element, STNRProjectController* document)
{
    m_pElement = element;
    m_pDocument = document;
    if (element == nullptr) {
        ShowNoSelection();
        return;
    }
    const bool marker = element->GetType() == SElementBase::kMarkerElement;
    if (marker) {
        // A single click opens the editor, and losing the focus keeps the typed text instead of
        // discarding it.
        m_Info.setEditable(true, false, false);
        m_Info.setColour(juce::Label::textColourId, kHyperlinkColor);
    } else {
        m_Info.setEditable(false);
        m_Info.setColour(juce::Label::textColourId, kTextColor);
    }
    m_Info.setText(SelectionGenericNameOf(*element), juce::dontSendNotification);
    juce::String title;
    // A source file's name takes precedence; an element with neither a source file nor the marker
    // type gets an empty title.
    if (const SSoundFile* file = element->GetSourceFile())
        title = file->GetDisplayName().GetJuceString();
    else if (marker)
        title = "Marker Name:";
    m_Title.setText(title, juce::dontSendNotification);
}

void SSelectionInfoGenericDlg::resized()
{
    m_Title.setBounds(10, 5, getWidth() - 20, 18);
    m_Info.setBounds(10, 28, getWidth() - 20, getHeight() - 33);
}

void SSelectionInfoGenericDlg::labelTextChanged(juce::Label* label)
{
    if (label != &m_Info || m_pElement == nullptr || m_pDocument == nullptr ||
        m_pElement->GetType() != SElementBase::kMarkerElement)
        return;
    const juce::String text = m_Info.getText();
    // The replacement text is display only and must not become the marker's real name. The command
    // receives just the text and acts on the selected marker, so the marker shown has to be the
    // selected one.
    if (text == kSelectionGenericUnnamedMarker)
        return;
    if (STNRCommandController* commands = m_pDocument->GetTNRCommandController())
        commands->RenameSelectedMarker(SString(text));
}
