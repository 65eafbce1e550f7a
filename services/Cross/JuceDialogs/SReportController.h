// SReportController: the cue-sheet report with its question to the user, a
// small modal dialog in which the user edits the project's additional
// information (printed in the report) and starts the report.
//
// The component is its own dialog content (500 x 265); its children carry
// component IDs for tests and scripted runs: "caption", "info", "report" and
// "cancel". Failures of the report are shown through the system's message
// dialog unless another reporter is set.
//
// User-interface thread only; made on the stack by the document and search
// controllers for one ShowReport call.
#pragma once

#include "SReportControllerBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SReportController : public SReportControllerBase, public juce::Component, public juce::Button::Listener {
public:
    SReportController();
    ~SReportController() override;

    // Fills the editor with the project's additional information, runs the
    // dialog and, when the user starts the report, stores the edited text in
    // the project: kReportTypeCueSheet, else kReportTypeNone.
    ReportType ShowProjectPropsDlg(SProjectData* project) override;
    void buttonClicked(juce::Button* button) override;

    SString AdditionalInfo() const;
    void SetAdditionalInfo(const SString& info);

private:
    std::unique_ptr<SStringPak> m_pStrings;
    juce::Label m_Caption;
    juce::TextEditor m_Info;
    juce::TextButton m_Report;
    juce::TextButton m_Cancel;

    JUCE_DECLARE_NON_COPYABLE(SReportController)
};
