// SInspectorStoreComponent: the inspector page of the cue selected in the
// store and search panel. It keeps a copy of the cue's library record and
// shows it on three tabs: "Track Info" (the descriptive fields and the user's
// own notes, editable and saved back to the library), "Lyrics" and "License"
// (the licence text with a link to the licence information on the web).
//
// Notes typed for a cue are saved when another cue is set, when the editor
// loses the focus or when Return is pressed; a cue without a library id never
// saves notes. The licence link opens only through SInternet::ShowURL, and a
// link from library data that is not a web address is replaced by the
// library's general licence page. Interface thread only.
#pragma once

#include "SCueInfo.h"
#include "STextComponent.h"
#include "STitledText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SInspectorStoreComponent : public juce::Component {
public:
    class SInfoDisplay : public juce::Component, public juce::TextEditor::Listener {
    public:
        explicit SInfoDisplay(SInspectorStoreComponent& page);
        ~SInfoDisplay() override;

        // The lines as pairs of title and text; the content grows with them.
        void SetInfoLines(const std::vector<SString>& lines);
        void SetNotes(const SString& notes);
        // Saves pending notes of a cue with a library id; clears the flag.
        void StoreUserNotes();
        bool HasChangedNotes() const { return m_bNotesChanged; }

        juce::TextEditor& GetNotesEditor() { return m_Notes; }
        const STitledText& GetInfoText() const { return m_Info; }
        const juce::Component& GetContent() const { return m_Content; }

        void resized() override;
        void textEditorTextChanged(juce::TextEditor&) override;
        void textEditorReturnKeyPressed(juce::TextEditor&) override;
        void textEditorFocusLost(juce::TextEditor&) override;

    private:
        // Lays the content out to the page's width: the information and the
        // notes side by side where they fit, the notes below otherwise; the
        // page scrolls up and down only.
        void LayOutContent();

        SInspectorStoreComponent& m_Page;
        bool m_bNotesChanged = false;
        juce::Viewport m_Viewport;
        juce::Component m_Content;
        STitledText m_Info;
        juce::DrawableRectangle m_Separator;
        juce::Label m_NotesCaption{{}, "Notes"};
        juce::TextEditor m_Notes;
    };

    class SLyricsDisplay : public juce::Component {
    public:
        SLyricsDisplay();
        void SetText(const SString& text);
        void resized() override;
        juce::Viewport m_Viewport;
        STextComponent m_Text;
    };

    // The link button opens its address through SInternet::ShowURL only.
    class SLicenseLink : public juce::HyperlinkButton {
    public:
        SLicenseLink();
        // What the last click handed to the opener, and whether it started.
        const SString& GetLastOpened() const { return m_LastOpened; }
        bool LastOpenSucceeded() const { return m_bLastOpenOk; }

    protected:
        void clicked() override;

    private:
        SString m_LastOpened;
        bool m_bLastOpenOk = false;
    };

    class SLicenseDisplay : public juce::Component {
    public:
        SLicenseDisplay();
        void SetText(const SString& text);
        void SetLink(const SString& link);
        void resized() override;
        void paint(juce::Graphics& g) override;
        juce::Viewport m_Viewport;
        STextComponent m_Text;
        SLicenseLink m_Link;
    };

    SInspectorStoreComponent();
    ~SInspectorStoreComponent() override;

    // Saves the notes still pending for the previous cue, keeps a copy of
    // this one and shows it.
    void SetCue(const SCueInfo& cue);
    void UpdateDisplays();
    // The link the page offers for a link from library data: the link when
    // it is a web address, else the library's general licence page.
    static SString SafeLicenseLink(const SString& link);

    SCueInfo& GetCue() { return m_Cue; }
    SInfoDisplay& GetInfoDisplay() { return m_Info; }
    SLyricsDisplay& GetLyricsDisplay() { return m_Lyrics; }
    SLicenseDisplay& GetLicenseDisplay() { return m_License; }
    juce::TabbedComponent& GetTabs() { return *m_pTabs; }
    // What the tabs show now (for the views and tests).
    const SString& GetLyricsText() const { return m_LyricsText; }
    const SString& GetLicenseText() const { return m_LicenseText; }
    const SString& GetLicenseLink() const { return m_LicenseLink; }

    void resized() override;

private:
    SCueInfo m_Cue;
    SInfoDisplay m_Info{*this};
    SLyricsDisplay m_Lyrics;
    SLicenseDisplay m_License;
    std::unique_ptr<juce::TabbedComponent> m_pTabs;
    SString m_LyricsText;
    SString m_LicenseText;
    SString m_LicenseLink;
};
