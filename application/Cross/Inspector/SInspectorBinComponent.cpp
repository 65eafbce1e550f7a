/*
 * Two child views share the page's whole area, and exactly one of them is visible.
 * SetSelectedFiles picks by the selection: a single non-null file goes to the details view,
 * anything else to the list. Only the chosen view is refilled, so the hidden one keeps its former
 * text until it is chosen again. Label texts are set without notifying listeners.
 */
#include "SInspectorBinComponent.h"

#include "SColorScheme.h"
#include "SFileSpec.h"
#include "STimeParser.h"

SInspectorBinComponent::SFileInfoView::SFileInfoView()
{
    for (juce::Label* label : {&m_NameCaption, &m_Name, &m_Path, &m_RateCaption, &m_Rate, &m_LengthCaption, &m_Length})
        addAndMakeVisible(label);
    m_Path.setFont(juce::Font(14.0f));
    m_Path.setJustificationType(juce::Justification::topLeft);
}

void SInspectorBinComponent::SFileInfoView::SetFile(const SSoundFile& file)
{
    m_Name.setText(file.GetDisplayName().GetJuceString(), juce::dontSendNotification);
    // A library cue's path is the library's business, not the user's.
    m_Path.setText(file.HasBlocking() ? juce::String() : file.GetFile().GetPath().GetJuceString(),
                   juce::dontSendNotification);
    m_Rate.setText(juce::String(file.GetSampleRate()) + " Hz", juce::dontSendNotification);
    m_Length.setText(STimeParser::GetString(file.GetFileLength(), STimeParser::kFramesDefault, false, false)
                         .GetJuceString(),
                     juce::dontSendNotification);
}

void SInspectorBinComponent::SFileInfoView::resized()
{
    // The name and path start at x = 20 and are 30 narrower than the view: at a width of 400 they
    // get 370, which leaves 10 free at the right.
    const int w = getWidth();
    m_NameCaption.setBounds(10, 10, 100, 18);
    m_Name.setBounds(20, 30, w - 30, 18);
    m_Path.setBounds(20, 50, w - 30, 40);
    m_RateCaption.setBounds(10, 80, 90, 18);
    m_Rate.setBounds(100, 80, 120, 18);
    m_LengthCaption.setBounds(10, 130, 60, 18);
    m_Length.setBounds(70, 130, 100, 18);
}

SInspectorBinComponent::SMultiFileView::SMultiFileView()
{
    addAndMakeVisible(m_Header);
    addAndMakeVisible(m_List);
    m_List.setJustificationType(juce::Justification::topLeft);
}

void SInspectorBinComponent::SMultiFileView::SetFiles(const std::vector<std::shared_ptr<SSoundFile>>& files)
{
    m_Header.setText(juce::String(int(files.size())) + " files selected:", juce::dontSendNotification);
    juce::String list;
    // A null entry adds no line; an empty selection leaves the list blank under "0 files
    // selected:".
    for (const auto& file : files)
        if (file)
            list << file->GetDisplayName().GetJuceString() << "\n";
    m_List.setText(list, juce::dontSendNotification);
}

void SInspectorBinComponent::SMultiFileView::resized()
{
    m_Header.setBounds(10, 10, getWidth() - 20, 18);
    m_List.setBounds(20, 30, getWidth() - 30, getHeight() - 40);
}

SInspectorBinComponent::SInspectorBinComponent()
{
    // The details view starts hidden and the list visible, the same state that SetSelectedFiles
    // gives for an empty selection.
    addChildComponent(m_FileView);
    addAndMakeVisible(m_MultiView);
    setSize(400, 300);
}

SInspectorBinComponent::~SInspectorBinComponent() = default;

void SInspectorBinComponent::SetSelectedFiles(const std::vector<std::shared_ptr<SSoundFile>>& files)
{
    // One null pointer does not count as a single file, so the dereference below is reached only
    // with a real object.
    const bool single = files.size() == 1 && files.front() != nullptr;
    if (single)
        m_FileView.SetFile(*files.front());
    else
        m_MultiView.SetFiles(files);
    m_FileView.setVisible(single);
    m_MultiView.setVisible(!single);
}

void SInspectorBinComponent::resized()
{
    // The hidden view is laid out too, so switching views needs no further layout.
    m_FileView.setBounds(getLocalBounds());
    m_MultiView.setBounds(getLocalBounds());
}
