// The questions the library manager's callers put to the user: each a data
// class that the caller fills, shows (Show runs the dialog's component in a
// modal window) and reads back. The Base classes hold the data; the final
// classes show it.
//
// User-interface thread only; a dialog object lives on its caller's stack for
// one question.
#pragma once

#include "SCrossPlatformDlg.h"
#include "SFileSpec.h"
#include "SMessageListener.h"
#include "SString.h"

#include <vector>

class SCueInfo;

// Remove a library, and its audio files too?
class SLibraryRemoveDlgBase : public SCrossPlatformDlg {
public:
    using SCrossPlatformDlg::SCrossPlatformDlg;
    void SetLibraryName(const SString& name) { m_LibraryName = name; }
    const SString& GetLibraryName() const { return m_LibraryName; }
    // Offered when the library has cues on the hard disk.
    void SetOfferRemoveFiles(bool offer) { m_bOfferRemoveFiles = offer; }
    bool GetOfferRemoveFiles() const { return m_bOfferRemoveFiles; }
    // The answer: the check box's state when the dialog closed.
    bool GetRemoveFiles() const { return m_bRemoveFiles; }

protected:
    SString m_LibraryName;
    bool m_bOfferRemoveFiles = true;
    bool m_bRemoveFiles = false;
};
class SLibraryRemoveDlg : public SLibraryRemoveDlgBase {
public:
    using SCrossPlatformDlg::Show;
    using SLibraryRemoveDlgBase::SLibraryRemoveDlgBase;
    // True when "Remove" was pressed.
    bool Show(juce::Component* parent) override;
};

// A library was added: copy its audio to the hard disk?
class SLibraryCopyCDDlgBase : public SCrossPlatformDlg {
public:
    using SCrossPlatformDlg::SCrossPlatformDlg;
    void SetLibraryName(const SString& name) { m_LibraryName = name; }
    const SString& GetLibraryName() const { return m_LibraryName; }

protected:
    SString m_LibraryName;
};
class SLibraryCopyCDDlg : public SLibraryCopyCDDlgBase {
public:
    using SCrossPlatformDlg::Show;
    using SLibraryCopyCDDlgBase::SLibraryCopyCDDlgBase;
    // True when "Copy" was pressed.
    bool Show(juce::Component* parent) override;
};

// Which of up to four choices to install?
class SLibraryFormatDlgBase : public SCrossPlatformDlg {
public:
    using SCrossPlatformDlg::SCrossPlatformDlg;
    void SetName(const SString& name) { m_Name = name; }
    const SString& GetName() const { return m_Name; }
    void SetChoices(const std::vector<SString>& choices) { m_Choices = choices; }
    const std::vector<SString>& GetChoices() const { return m_Choices; }
    // The answer: 0 to 3, -1 before the dialog was shown.
    long GetChosenIndex() const { return m_ChosenIndex; }

protected:
    SString m_Name;
    std::vector<SString> m_Choices;
    long m_ChosenIndex = -1;
};
class SLibraryFormatDlg : public SLibraryFormatDlgBase {
public:
    using SCrossPlatformDlg::Show;
    using SLibraryFormatDlgBase::SLibraryFormatDlgBase;
    // True when the choice was confirmed; the chosen row is copied back whatever the answer.
    bool Show(juce::Component* parent) override;
};

// Does the user accept a library's licence agreement?
class SLicenseAgreementDlgBase : public SCrossPlatformDlg {
public:
    using SCrossPlatformDlg::SCrossPlatformDlg;
    void SetLibraryName(const SString& name) { m_LibraryName = name; }
    const SString& GetLibraryName() const { return m_LibraryName; }
    void SetLicenseAgreement(const SString& text) { m_LicenseAgreement = text; }
    const SString& GetLicenseAgreement() const { return m_LicenseAgreement; }
    void SetFlag(bool flag) { m_bFlag = flag; }
    bool GetFlag() const { return m_bFlag; }

protected:
    SString m_LibraryName;
    SString m_LicenseAgreement;
    bool m_bFlag = true;
};
class SLicenseAgreementDlg : public SLicenseAgreementDlgBase {
public:
    using SCrossPlatformDlg::Show;
    using SLicenseAgreementDlgBase::SLicenseAgreementDlgBase;
    // True when "Accept" was pressed.
    bool Show(juce::Component* parent) override;
};

// Insert the disc (or connect the drive) that holds a cue. Hears the broadcast of a mounted library volume
// while it exists.
class SRequestMediaDlgBase : public SCrossPlatformDlg {
public:
    using SCrossPlatformDlg::SCrossPlatformDlg;
    // The cue is borrowed for the dialog's life.
    void SetCue(const SCueInfo* cue) { m_pCue = cue; }
    const SCueInfo* GetCue() const { return m_pCue; }
    // In: the check box's state on opening; out: its state when the dialog closed.
    void SetCopyAtMount(bool copy) { m_bCopyAtMount = copy; }
    bool GetCopyAtMount() const { return m_bCopyAtMount; }
    bool IsVolumeInserted() const { return m_bVolumeInserted; }

protected:
    const SCueInfo* m_pCue = nullptr;
    bool m_bCopyAtMount = false;
    bool m_bVolumeInserted = false;
};
class SRequestMediaDlg : public SRequestMediaDlgBase, public SMessageListener {
public:
    using SCrossPlatformDlg::Show;
    using SRequestMediaDlgBase::SRequestMediaDlgBase;
    // True when "OK" was pressed (the media should be there now); "Cancel" and the close box answer false.
    bool Show(juce::Component* parent) override;
    // The same dialog without a cue: the box ticked, the texts without values.
    bool ShowTest(juce::Component* parent);
    bool OnCDMounted() override;

private:
    bool Run(juce::Component* parent, const SString& libraryName, const SString& cueName);
};

// Make an offline storage folder available again.
class SRequestSupportFolderDlgBase : public SCrossPlatformDlg {
public:
    using SCrossPlatformDlg::SCrossPlatformDlg;
    void SetFolder(const SFileSpec& folder) { m_Folder = folder; }
    const SFileSpec& GetFolder() const { return m_Folder; }
    // The answer: "Cancel" was pressed (not set by the window's close box).
    bool IsCancelled() const { return m_bCancelled; }

protected:
    SFileSpec m_Folder;
    bool m_bCancelled = false;
};
class SRequestSupportFolderDlg : public SRequestSupportFolderDlgBase {
public:
    using SCrossPlatformDlg::Show;
    using SRequestSupportFolderDlgBase::SRequestSupportFolderDlgBase;
    // Always false: its one button ends the dialog with 0. The caller looks for the folder afterwards.
    bool Show(juce::Component* parent) override;
};
