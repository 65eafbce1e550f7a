// SProgramFileBox: the program's own file box, for desktops where GTK's cannot
// be used: JUCE's file browser in the program's colours, with the request's
// list of file types below it ("Files of type", the first chosen) and its
// Cancel and Open, Save or Choose buttons.
//
// It runs as every box of the program does (SModalDialog): its name field
// holds the keyboard from the start with the proposed name selected (the file
// list, where the name field takes no typing: a box that opens several files).
// Return in the name field goes to a folder that was typed (a name or a full
// path) and otherwise confirms the file typed; a save asks before it replaces
// a file. Once up with the keyboard it reports what it shows
// (SFileChooser::ReportShown).
//
// Made for one request by SFileChooser. Message thread only.
#pragma once

#include "SFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SProgramFileBox : public juce::Component, private juce::FileBrowserListener, private juce::Timer {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 500;

    // Asks the request's question; the chosen files, none when cancelled.
    static juce::Array<juce::File> Run(const SFileChooserRequest& request);

private:
    explicit SProgramFileBox(const SFileChooserRequest& request);
    ~SProgramFileBox() override;

    void resized() override;
    void selectionChanged() override {}
    void fileClicked(const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked(const juce::File& file) override;
    void browserRootChanged(const juce::File&) override {}
    void timerCallback() override;

    // The field that takes the keyboard: the name field, or the list where that takes no typing.
    juce::Component* KeyboardTarget();
    void ShowType(int index);
    void NameReturn();
    // Ends the box with the files chosen, once they may be chosen (a save that replaces a file asks first).
    void Confirm();
    void End(int result);

    SFileChooserRequest m_Request;
    std::unique_ptr<juce::WildcardFileFilter> m_pFilter;
    std::unique_ptr<juce::FileBrowserComponent> m_pBrowser;
    juce::TextEditor* m_pName = nullptr;
    juce::Label m_TypeLabel;
    juce::ComboBox m_Types;
    juce::TextButton m_Cancel;
    juce::TextButton m_OK;
    juce::Array<juce::File> m_Chosen;
    bool m_bReported = false;
};
