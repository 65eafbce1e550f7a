/*
 * One cue is shown in three tabs: information with an editable notes box, lyrics, and license text
 * with a web link. SetCue saves pending notes to the old cue, copies the new one and calls
 * UpdateDisplays, which gathers the texts and hands them to the tabs. Edits travel back through
 * StoreUserNotes on Return, on loss of focus and before a cue change. A cue's license link passes
 * through SafeLicenseLink before it reaches the button, whose click opens it through SInternet.
 */
#include "SInspectorStoreComponent.h"

#include "SColorScheme.h"
#include "SInternet.h"
#include "SLibraryMgr.h"
#include "SLocation.h"

#include <algorithm>

namespace {
constexpr int kInspectorStoreContentWidth = 460;
// Also the least height of the side-by-side layout; LayOutContent makes it taller for long
// information.
constexpr int kInspectorStoreContentHeight = 305;
// The information column, and the narrowest notes box shown beside it.
constexpr int kInspectorStoreInfoX = 16;
constexpr int kInspectorStoreInfoWidth = 210;
constexpr int kInspectorStoreNotesX = 250;
// With the notes' left edge at 250 and a right margin of 10, the side-by-side layout needs a width
// of at least 410.
constexpr int kInspectorStoreNotesMinWidth = 150;
} // namespace

// ---- Track Info ---------------------------------------------------------------------

SInspectorStoreComponent::SInfoDisplay::SInfoDisplay(SInspectorStoreComponent& page) : m_Page(page)
{
    m_Content.setSize(kInspectorStoreContentWidth, kInspectorStoreContentHeight);
    // The false leaves ownership with this object: m_Content is a member, and a viewport that
    // owned it would delete it as well.
    m_Viewport.setViewedComponent(&m_Content, false);
    // Only the vertical bar is enabled, as LayOutContent fits the content's width to the viewport.
    m_Viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(m_Viewport);

    m_Info.SetWidth(kInspectorStoreInfoWidth);
    m_Info.SetIndent(20);
    m_Info.SetBetweenLinesSpace(15);
    m_Info.SetBorderSize(0);
    m_Info.SetFontSizes(14.0f, 14.0f);
    m_Info.SetColors(kBrightTextColor, kTextColor);
    m_Info.setBounds(kInspectorStoreInfoX, 16, kInspectorStoreInfoWidth, 100);
    m_Content.addAndMakeVisible(m_Info);

    m_Separator.setRectangle(
        juce::Parallelogram<float>(juce::Rectangle<float>(235.0f, 0.0f, 1.0f, float(kInspectorStoreContentHeight))));
    m_Separator.setFill(kDarkBackgroundColor);
    m_Content.addAndMakeVisible(m_Separator);

    m_NotesCaption.setBounds(kInspectorStoreNotesX, 16, 50, 20);
    m_Content.addAndMakeVisible(m_NotesCaption);

    m_Notes.setMultiLine(true, true);
    // Return then reaches textEditorReturnKeyPressed, which stores the notes, instead of adding a
    // line.
    m_Notes.setReturnKeyStartsNewLine(false);
    m_Notes.setColour(juce::TextEditor::backgroundColourId, kLightBackgroundColor);
    m_Notes.setColour(juce::TextEditor::textColourId, kBrightTextColor);
    m_Notes.addListener(this);
    m_Notes.setBounds(kInspectorStoreNotesX, 40, 200, 250);
    m_Content.addAndMakeVisible(m_Notes);
}

SInspectorStoreComponent::SInfoDisplay::~SInfoDisplay()
{
    m_Notes.removeListener(this);
}

void SInspectorStoreComponent::SInfoDisplay::SetInfoLines(const std::vector<SString>& lines)
{
    m_Info.ClearText();
    // The entries alternate between caption and value. With five entries the pairs start at 0, 2
    // and 4, and the last caption gets an empty value.
    for (size_t i = 0; i < lines.size(); i += 2)
        m_Info.AddText(lines[i].GetJuceString(), i + 1 < lines.size() ? lines[i + 1].GetJuceString() : juce::String());
    m_Info.DoneAddingText();
    m_Info.setTopLeftPosition(kInspectorStoreInfoX, 16);
    // Comes after the text is in place, because the layout depends on the height of the
    // information block.
    LayOutContent();
}

void SInspectorStoreComponent::SInfoDisplay::LayOutContent()
{
    // The scroll bar's thickness is taken off even while no bar shows, so the width does not
    // change when one appears.
    const int width = std::max(1, getWidth() - m_Viewport.getScrollBarThickness());
    const int infoBottom = m_Info.getY() + std::max(m_Info.getHeight(), int(m_Info.GetTotalHeight()));
    int height = 0;
    // At a width of 500 the notes stand beside the information and get 500 - 250 - 10 = 240
    // pixels. At 409 they move below it and get 409 - 32 = 377.
    if (width >= kInspectorStoreNotesX + kInspectorStoreNotesMinWidth + 10) {
        height = std::max(kInspectorStoreContentHeight, infoBottom + 30);
        m_Separator.setVisible(true);
        m_Separator.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(235.0f, 0.0f, 1.0f, float(height))));
        m_NotesCaption.setBounds(kInspectorStoreNotesX, 16, 50, 20);
        m_Notes.setBounds(kInspectorStoreNotesX, 40, width - kInspectorStoreNotesX - 10, 250);
    } else {
        m_Separator.setVisible(false);
        m_NotesCaption.setBounds(kInspectorStoreInfoX, infoBottom + 14, 50, 20);
        m_Notes.setBounds(kInspectorStoreInfoX, m_NotesCaption.getBottom() + 4,
                          std::max(40, width - 2 * kInspectorStoreInfoX), 150);
        // With infoBottom at 200, the caption covers 214 to 234 and the notes 238 to 388, so the
        // content becomes 403 high.
        height = m_Notes.getBottom() + 15;
    }
    m_Content.setSize(width, height);
}

void SInspectorStoreComponent::SInfoDisplay::SetNotes(const SString& notes)
{
    // The false suppresses the change message, so filling the box is not taken for an edit by the
    // user.
    m_Notes.setText(notes.GetJuceString(), false);
    m_bNotesChanged = false;
}

void SInspectorStoreComponent::SInfoDisplay::StoreUserNotes()
{
    if (m_bNotesChanged && m_Page.m_Cue.GetID() > 0)
        m_Page.m_Cue.SetUserNotes(SString(m_Notes.getText()));
    // Cleared even when the cue's ID is not positive and nothing was written, so text typed then
    // is not carried over to the next cue.
    m_bNotesChanged = false;
}

void SInspectorStoreComponent::SInfoDisplay::resized()
{
    m_Viewport.setBounds(getLocalBounds());
    LayOutContent();
}

void SInspectorStoreComponent::SInfoDisplay::textEditorTextChanged(juce::TextEditor&)
{
    m_bNotesChanged = true;
}

void SInspectorStoreComponent::SInfoDisplay::textEditorReturnKeyPressed(juce::TextEditor&)
{
    StoreUserNotes();
}

void SInspectorStoreComponent::SInfoDisplay::textEditorFocusLost(juce::TextEditor&)
{
    // When Return has already stored the text, the flag is clear and this writes nothing more.
    StoreUserNotes();
}

// ---- Lyrics -------------------------------------------------------------------------

SInspectorStoreComponent::SLyricsDisplay::SLyricsDisplay()
{
    m_Text.setSize(350, 100);
    m_Text.SetBorderSize(15);
    m_Text.SetFontSize(14.0f);
    m_Text.SetTextColor(kTextColor);
    m_Viewport.setViewedComponent(&m_Text, false);
    addAndMakeVisible(m_Viewport);
}

void SInspectorStoreComponent::SLyricsDisplay::SetText(const SString& text)
{
    m_Text.SetText(text.GetJuceString());
}

void SInspectorStoreComponent::SLyricsDisplay::resized()
{
    m_Viewport.setBounds(getLocalBounds());
    // The text's width follows the viewport, less the scroll bar, while its present height is
    // kept; long text scrolls.
    m_Text.setSize(std::max(1, getWidth() - m_Viewport.getScrollBarThickness()), m_Text.getHeight());
}

// ---- License ------------------------------------------------------------------------

SInspectorStoreComponent::SLicenseLink::SLicenseLink()
    : juce::HyperlinkButton("More license info on " + SLocation::MainWebsite().GetJuceString(), juce::URL())
{
    setFont(juce::Font(14.0f), false, juce::Justification::centred);
}

void SInspectorStoreComponent::SLicenseLink::clicked()
{
    // Never the framework's own launcher: the one opener of the program
    // checks what it is given.
    m_LastOpened = SString(getURL().toString(false));
    // An empty address ends the test before anything is opened, and m_bLastOpenOk becomes false.
    m_bLastOpenOk = !m_LastOpened.IsEmpty() && SInternet().ShowURL(m_LastOpened);
}

SInspectorStoreComponent::SLicenseDisplay::SLicenseDisplay()
{
    m_Text.setSize(350, 100);
    m_Text.SetBorderSize(15);
    m_Text.SetFontSize(14.0f);
    m_Text.SetTextColor(kTextColor);
    m_Viewport.setViewedComponent(&m_Text, false);
    addAndMakeVisible(m_Viewport);
    addAndMakeVisible(m_Link);
}

void SInspectorStoreComponent::SLicenseDisplay::SetText(const SString& text)
{
    m_Text.SetText(text.GetJuceString());
}

void SInspectorStoreComponent::SLicenseDisplay::SetLink(const SString& link)
{
    // An empty URL leaves the button in place, but clicked then has nothing to open.
    m_Link.setURL(link.IsEmpty() ? juce::URL() : juce::URL(link.GetJuceString()));
}

void SInspectorStoreComponent::SLicenseDisplay::resized()
{
    const int w = getWidth(), h = getHeight();
    // The bottom 40 pixels belong to the link: at a height of 300 the text gets 260, and the link
    // covers 268 to 293.
    m_Viewport.setBounds(0, 0, w, std::max(0, h - 40));
    m_Text.setSize(std::max(1, w - m_Viewport.getScrollBarThickness()), m_Text.getHeight());
    m_Link.setBounds(w / 2 - 130, h - 32, 260, 25);
}

void SInspectorStoreComponent::SLicenseDisplay::paint(juce::Graphics& g)
{
    g.setColour(kDarkBackgroundColor);
    // Fills the strip that resized keeps for the link; children are painted after their parent, so
    // the link appears on top.
    g.fillRect(0, getHeight() - 40, getWidth(), 40);
}

// ---- The page -----------------------------------------------------------------------

SInspectorStoreComponent::SInspectorStoreComponent()
{
    m_pTabs = std::make_unique<juce::TabbedComponent>(juce::TabbedButtonBar::TabsAtTop);
    // The false arguments keep the tabs from deleting their pages, which are members of this
    // object.
    m_pTabs->addTab("Track Info", kBackgroundColor, &m_Info, false);
    m_pTabs->addTab("Lyrics", kBackgroundColor, &m_Lyrics, false);
    m_pTabs->addTab("License", kBackgroundColor, &m_License, false);
    addAndMakeVisible(*m_pTabs);
    setSize(400, 300);
}

SInspectorStoreComponent::~SInspectorStoreComponent()
{
    // The tabs refer to the member pages, so they are destroyed first, while those pages still
    // exist.
    m_pTabs.reset();
}

void SInspectorStoreComponent::SetCue(const SCueInfo& cue)
{
    // Must come before the assignment: StoreUserNotes writes to m_Cue, so afterwards the old cue's
    // notes would land in the new one.
    m_Info.StoreUserNotes();
    m_Cue = cue;
    UpdateDisplays();
}

void SInspectorStoreComponent::UpdateDisplays()
{
    std::vector<SString> lines;
    m_Cue.GetCombinedInfoVector(lines);

    SString notes;
    // Emptied first, so a cue without a positive ID shows no lyrics, license text or link from the
    // cue before it.
    m_LyricsText = SString();
    m_LicenseText = SString();
    m_LicenseLink = SString();
    if (m_Cue.GetID() > 0) {
        notes = m_Cue.GetUserNotes();
        m_LyricsText = m_Cue.GetLyrics();
        m_LicenseText = m_Cue.GetLicenseAgreement();
        SLibraryMgr* library = SLibraryMgr::Get();
        // The library's replacement text is used only when the cue supplies none; without a
        // library manager the text stays empty.
        if (m_LicenseText.IsEmpty() && library != nullptr)
            m_LicenseText = library->GetLicenseAgreementError();
        m_LicenseLink = SafeLicenseLink(m_Cue.GetLicenseLink());
    }

    m_Info.SetInfoLines(lines);
    m_Info.SetNotes(notes);
    m_Lyrics.SetText(m_LyricsText);
    m_License.SetText(m_LicenseText);
    m_License.SetLink(m_LicenseLink);
}

SString SInspectorStoreComponent::SafeLicenseLink(const SString& link)
{
    // Library data may carry any scheme; the page offers web pages only.
    if (SInternet::IsWebAddress(link))
        return link;
    // A refused link is replaced by the library manager's own, or by an empty string when there is
    // no manager, which SetLink turns into an empty URL.
    SLibraryMgr* library = SLibraryMgr::Get();
    return library != nullptr ? library->GetLicenseLinkError() : SString();
}

void SInspectorStoreComponent::resized()
{
    m_pTabs->setBounds(getLocalBounds());
}
