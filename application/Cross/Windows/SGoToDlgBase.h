// SGoToDlgBase: the settings of the go-to-time dialog, filled by its caller
// before any control exists: window title, the prompt above the time field,
// the label left of it, whether Cancel shows, the time shown (after OK the
// entered time) and the largest time accepted (0 s: no limit).
//
// The owner is kept for the caller and not used for placing. Interface
// thread only.
#pragma once

#include "SCrossPlatformDlg.h"
#include "SString.h"
#include "STime.h"

class SGoToDlgBase : public SCrossPlatformDlg {
public:
    explicit SGoToDlgBase(juce::Component* owner = nullptr) : SCrossPlatformDlg(owner) {}

    // Runs the dialog; true when it ended with OK.
    bool DoModal() { return Show(); }

    void SetTitle(const SString& title) { m_Title = title; }
    const SString& GetTitle() const { return m_Title; }
    void SetHeading(const SString& heading) { m_Heading = heading; }
    const SString& GetHeading() const { return m_Heading; }
    void SetPrefix(const SString& prefix) { m_Prefix = prefix; }
    const SString& GetPrefix() const { return m_Prefix; }
    void SetCancelVisible(bool visible) { m_bCancelVisible = visible; }
    bool IsCancelVisible() const { return m_bCancelVisible; }
    void SetTime(const STime& time) { m_Time = time; }
    const STime& GetTime() const { return m_Time; }
    void SetMaximum(const STime& maximum) { m_Maximum = maximum; }
    const STime& GetMaximum() const { return m_Maximum; }

protected:
    using SCrossPlatformDlg::Show;

    SString m_Title;
    SString m_Heading;
    SString m_Prefix;
    bool m_bCancelVisible = true;
    STime m_Time{0.0};
    STime m_Maximum{0.0};
};
