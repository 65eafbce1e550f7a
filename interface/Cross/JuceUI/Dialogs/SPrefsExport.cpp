/*
 * Lets the user edit the embedding switch and the export name template. PanelDisplayed loads both
 * settings into the controls; the switch is written back on its click, while typing only changes
 * m_Naming, the working copy from which the sample is made. OnNamingDone is the one place that
 * stores the template.
 */
#include "SPrefsExport.h"

#include "SAppPrefs.h"
#include "SColorScheme.h"
#include "SImage.h"
#include "SText.h"
#include "SUserPrefs.h"

SPrefsExport::SPrefsExport() : m_pStrings(SText::Get()->GetStringPak("Cross\\JuceUI\\Dialogs\\SPrefsExport"))
{
    AddLabel(*this, m_Heading1, m_pStrings->GetString("TXT_HEADING1").GetJuceString(), {20, 15, 150, 16}, 0.0f);
    AddSeparator(*this, 120, 555, 29);
    AddLabel(*this, m_RecallInfo, m_pStrings->GetString("TXT_RECALL_INFO").GetJuceString(), {30, 41, 515, 40}, 12.0f);
    SImage::SetupCheckboxImages(m_Embed);
    m_Embed.setBounds(30, 86, 16, 16);
    m_Embed.addListener(this);
    addAndMakeVisible(m_Embed);
    AddLabel(*this, m_EmbedLabel, m_pStrings->GetString("TXT_CHK_EXPORT_EMDEB_PROJECT").GetJuceString(),
             {46, 86, 300, 16}, 0.0f);
    AddLabel(*this, m_Heading2, m_pStrings->GetString("TXT_HEADING2").GetJuceString(), {20, 122, 200, 16}, 0.0f);
    AddSeparator(*this, 200, 555, 136);
    AddLabel(*this, m_TemplateHeading, m_pStrings->GetString("TXT_HEADING3").GetJuceString(), {30, 147, 515, 26},
             12.0f);

    m_Template.setBounds(40, 178, 405, 20);
    m_Template.addListener(this);
    addAndMakeVisible(m_Template);
    m_Default.setButtonText(m_pStrings->GetString("BUTTON_DEFAULT").GetJuceString());
    m_Default.setBounds(455, 178, 100, 25);
    m_Default.addListener(this);
    addAndMakeVisible(m_Default);
    AddLabel(*this, m_Sample, "Sample of export name", {40, 203, 400, 12}, 12.0f);

    AddLabel(*this, m_LegendHeading, m_pStrings->GetString("TXT_LIST_HEADING").GetJuceString(), {30, 225, 100, 16},
             0.0f);
    AddSeparator(*this, 90, 525, 239);
    // Tags and meanings sit in separate labels of equal top, height and font, so line n of one
    // explains line n of the other, as #SN goes with Source Name. Both texts need the same number
    // of lines.
    AddLabel(*this, m_LegendTags1, "#SN\n#SM\n#SS\n#SF", {50, 246, 50, 65}, 14.0f);
    AddLabel(*this, m_LegendNames1, "Source Name\nStart Minutes\nStart Seconds\nStart Frames", {100, 246, 140, 65},
             14.0f);
    AddLabel(*this, m_LegendTags2, "#BN\n#DM\n#DS\n#DF", {340, 246, 50, 65}, 14.0f);
    AddLabel(*this, m_LegendNames2, "Block Name\nDuration Minutes\nDuration Seconds\nDuration Frames",
             {390, 246, 140, 65}, 14.0f);
    setSize(575, 360);
}

SPrefsExport::~SPrefsExport()
{
    // The controls are members and outlive this body, so they are unhooked first; a focus loss
    // during teardown then no longer ends in OnNamingDone.
    m_Embed.removeListener(this);
    m_Default.removeListener(this);
    m_Template.removeListener(this);
}

void SPrefsExport::PanelDisplayed()
{
    const SString stored = SUserPrefs::Get()->GetExportTemplateString();
    if (!stored.IsEmpty())
        m_Naming.SetFormatString(stored);
    else
        m_Naming.SetFormatStringToDefault();
    m_Template.setText(m_Naming.GetFormatString().GetJuceString(), true);
    // Called directly because the field sends no change notice when the text it is given equals
    // what it already shows.
    DisplayExportFormat();
    m_Embed.setToggleState(SAppPrefs::Get()->GetEmbedProjectDataInExportedFiles(), juce::dontSendNotification);
}

void SPrefsExport::buttonClicked(juce::Button* button)
{
    if (button == &m_Embed)
        OnEnableVantrelRecallCheck();
    else if (button == &m_Default)
        OnSetToDefaultButton();
}

void SPrefsExport::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor == &m_Template)
        OnNamingChanged();
}

void SPrefsExport::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &m_Template)
        OnNamingDone();
}

void SPrefsExport::textEditorFocusLost(juce::TextEditor& editor)
{
    if (&editor == &m_Template)
        OnNamingDone();
}

void SPrefsExport::OnEnableVantrelRecallCheck()
{
    SAppPrefs::Get()->SetEmbedProjectDataInExportedFiles(m_Embed.getToggleState());
}

void SPrefsExport::OnNamingChanged()
{
    m_Naming.SetFormatString(SString(m_Template.getText()));
    DisplayExportFormat();
}

void SPrefsExport::OnNamingDone()
{
    // This must come before the format is read: it puts the default into m_Naming, and that is
    // what gets compared and stored below. Only a field without characters counts as empty; a
    // single space does not.
    if (m_Template.isEmpty())
        OnSetToDefaultButton();
    const SString format = m_Naming.GetFormatString();
    SUserPrefs* prefs = SUserPrefs::Get();
    // Return leaves the focus in the field, so losing it later runs this a second time; the
    // comparison then finds nothing new to write.
    if (format != prefs->GetExportTemplateString())
        prefs->SetExportTemplateString(format);
}

void SPrefsExport::OnSetToDefaultButton()
{
    // m_Naming is reset first, since both the field and the sample are filled from it.
    m_Naming.SetFormatStringToDefault();
    m_Template.setText(m_Naming.GetFormatString().GetJuceString(), true);
    DisplayExportFormat();
}

void SPrefsExport::DisplayExportFormat()
{
    m_Sample.setText(m_Naming.GetFormattedFilename(SString(), true).GetJuceString(), juce::dontSendNotification);
}
