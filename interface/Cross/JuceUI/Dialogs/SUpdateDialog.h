// SUpdateDialog: a progress dialog for the update check and its downloads: an
// icon, a directions text, a table of available updates (type, name, status)
// on a model of sample rows, the details of the selected row, three progress
// lines with a progress bar, and OK and Cancel buttons, both of which end the
// dialog with 1. The main window makes one and keeps it; nothing shows it
// (the update list dialog is what update runs show). The progress bar
// animates on a timer of its own, so it is visible only while the dialog is
// on screen: a dialog kept for later costs nothing.
//
// User-interface thread only.
#pragma once

#include "SUpdateDialogModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SUpdateDialog : public juce::Component, public juce::Button::Listener, private juce::ComponentMovementWatcher {
public:
    SUpdateDialog();
    ~SUpdateDialog() override;

    // Opens the dialog in a window of its own, not modal, titled "Update".
    void ShowAsync();
    // Ends the enclosing window's modal state with 1.
    void Close();

    void SetDirections(const juce::String& text);
    void SetProgressText1(const juce::String& text);
    void SetProgressText2(const juce::String& text);
    void SetProgressText3(const juce::String& text);
    void SetDetailText(const juce::String& text);
    void SetOkayButtonText(const juce::String& text);
    void SetCancelButtonText(const juce::String& text);
    // 0 to 1.
    void SetProgressBar(double progress);
    // Line 2, the bar and line 3 (line 1 stays).
    void ShowProgressBar(bool show);
    void ShowCancelButton(bool show);
    void EnableButtons(bool enable);

    void buttonClicked(juce::Button* button) override;
    void resized() override;

    juce::TableListBox& GetTable() { return m_Table; }
    juce::TextEditor& GetDetails() { return m_Details; }
    juce::Button& GetOkayButton() { return m_Okay; }
    juce::Button& GetCancelButton() { return m_Cancel; }
    juce::Label& GetProgressLine(int line);
    juce::ProgressBar& GetProgressBar() { return m_ProgressBar; }
    double GetProgressValue() const { return m_Progress; }
    juce::DialogWindow* GetWindow() const { return findParentComponentOfClass<juce::DialogWindow>(); }

private:
    // The bar shows when asked (ShowProgressBar) and the dialog is on screen.
    void UpdateProgressBarVisibility();
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override { UpdateProgressBarVisibility(); }
    void componentVisibilityChanged() override { UpdateProgressBarVisibility(); }

    SUpdateDialogModel m_Model;
    juce::Label m_Directions;
    juce::ImageComponent m_Icon;
    juce::TableListBox m_Table;
    juce::TextEditor m_Details;
    juce::Label m_Line1;
    juce::Label m_Line2;
    double m_Progress = 0.4;
    juce::ProgressBar m_ProgressBar{m_Progress};
    bool m_bProgressBarShown = true;
    juce::Label m_Line3;
    juce::TextButton m_Cancel{"Cancel"};
    juce::TextButton m_Okay{"OK"};
};
