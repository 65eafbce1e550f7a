/*
 * Runs the report question as a modal dialog and carries the additional information between the
 * project and the editor. ShowProjectPropsDlg loads the text, blocks in SModalDialog::Run until
 * buttonClicked ends the loop, and writes the text back only when the report was started.
 */
#include "SReportController.h"

#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SProjectData.h"
#include "SText.h"

SReportController::SReportController()
    : m_pStrings(SText::Get() != nullptr ? SText::Get()->GetStringPak("Common Strings") : nullptr),
      m_Caption("caption", "Optional Information (included in report):"), m_Report("Report")
{
    SetMessageReporter(SMessageDialog::Get());
    setSize(500, 265);

    m_Caption.setComponentID("caption");
    m_Caption.setBounds(20, 15, 460, 20);
    addAndMakeVisible(m_Caption);

    m_Info.setComponentID("info");
    m_Info.setMultiLine(true, true);
    m_Info.setReturnKeyStartsNewLine(true);
    m_Info.setReadOnly(false);
    m_Info.setBounds(20, 50, 460, 160);
    addAndMakeVisible(m_Info);

    m_Report.setComponentID("report");
    m_Report.setBounds(380, 225, 100, 25);
    m_Report.addListener(this);
    addAndMakeVisible(m_Report);

    m_Cancel.setButtonText(m_pStrings ? m_pStrings->GetJuceString("BUTTON_CANCEL") : "Cancel");
    m_Cancel.setComponentID("cancel");
    m_Cancel.setBounds(265, 225, 100, 25);
    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);
}

SReportController::~SReportController()
{
    m_Report.removeListener(this);
    m_Cancel.removeListener(this);
}

ReportType SReportController::ShowProjectPropsDlg(SProjectData* project)
{
    // A null project is allowed: the editor keeps its present text, and the report type is still
    // returned.
    if (project != nullptr)
        SetAdditionalInfo(project->GetAdditionalInfo1());
    // The first desktop component serves as the parent; with none on the desktop the dialog runs
    // with a null one.
    juce::Component* centre =
        juce::Desktop::getInstance().getNumComponents() > 0 ? juce::Desktop::getInstance().getComponent(0) : nullptr;
    // The report button ends with 1 and cancel with 0; a result below 1 leaves the project
    // unchanged.
    const int result = SModalDialog::Run(*this, "Cue Sheet Report", centre, &m_Info);
    if (result < 1)
        return kReportTypeNone;
    if (project != nullptr)
        project->SetAdditionalInfo1(AdditionalInfo());
    return kReportTypeCueSheet;
}

void SReportController::buttonClicked(juce::Button* button)
{
    // Outside a DialogWindow a press has no effect.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(button == &m_Report ? 1 : 0);
}

SString SReportController::AdditionalInfo() const
{
    return SString(m_Info.getText());
}

void SReportController::SetAdditionalInfo(const SString& info)
{
    // dontSendNotification converts to false here, so filling the editor sends no text-change
    // message.
    m_Info.setText(info.GetJuceString(), juce::dontSendNotification);
}
