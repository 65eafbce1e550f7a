// SInspectorBinComponent: the inspector page of the sound files selected in
// the bin. One file shows its name, path (none for a library cue), sample
// rate and length; any other count shows how many files are selected and
// their names. The bin hands its selection over whenever it changes; the page
// keeps its own references to the files it shows. Interface thread only.
#pragma once

#include "SSoundFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SInspectorBinComponent : public juce::Component {
public:
    class SFileInfoView : public juce::Component {
    public:
        SFileInfoView();
        void SetFile(const SSoundFile& file);
        void resized() override;

        juce::Label m_NameCaption{{}, "Name:"};
        juce::Label m_Name{{}, "--"};
        juce::Label m_Path{{}, "--"};
        juce::Label m_RateCaption{{}, "Sample Rate:"};
        juce::Label m_Rate{{}, "--"};
        juce::Label m_LengthCaption{{}, "Length:"};
        juce::Label m_Length{{}, "--"};
    };

    class SMultiFileView : public juce::Component {
    public:
        SMultiFileView();
        void SetFiles(const std::vector<std::shared_ptr<SSoundFile>>& files);
        void resized() override;

        juce::Label m_Header{{}, "0 files selected"};
        juce::Label m_List{{}, "--"};
    };

    SInspectorBinComponent();
    ~SInspectorBinComponent() override;

    // One file: the single-file view; any other count (none included): the
    // list of names.
    void SetSelectedFiles(const std::vector<std::shared_ptr<SSoundFile>>& files);

    const SFileInfoView& GetFileInfoView() const { return m_FileView; }
    const SMultiFileView& GetMultiFileView() const { return m_MultiView; }

    void resized() override;

private:
    SFileInfoView m_FileView;
    SMultiFileView m_MultiView;
};
