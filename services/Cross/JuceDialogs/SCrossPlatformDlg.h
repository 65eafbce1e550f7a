// SCrossPlatformDlg: the root of the modal dialogs of the services library.
//
// A dialog is a small data class that its caller fills, shows and reads back;
// Show builds the dialog's JUCE component for the length of the call, runs it
// in a modal window (through SModalDialog, so that tests answer it as they
// answer every other dialog) and destroys it again. The parent is the
// component the window is centred around (null: the screen's centre).
//
// User-interface thread only.
#pragma once

namespace juce {
class Component;
}

class SCrossPlatformDlg {
public:
    explicit SCrossPlatformDlg(juce::Component* parent = nullptr) : m_pParent(parent) {}
    SCrossPlatformDlg(const SCrossPlatformDlg&) = default;
    SCrossPlatformDlg& operator=(const SCrossPlatformDlg&) = default;
    virtual ~SCrossPlatformDlg() = default;

    // Runs the dialog modally; true when the user answered yes (each dialog says what that is).
    virtual bool Show(juce::Component* parent) = 0;
    bool Show() { return Show(m_pParent); }

    juce::Component* GetParent() const { return m_pParent; }

protected:
    juce::Component* m_pParent;
};
