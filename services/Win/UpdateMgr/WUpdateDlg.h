// WUpdateDlg: the update list dialog's window. It lists the updates of a run with
// the icon of their kind and their status, shows the selected one's message, and
// installs the Ready ones one after the other through the update manager when the
// user presses Update (or at once when asked to start immediately), with a
// progress bar; then it rebuilds the library database, shows the notices and
// reports how the run ended.
//
// The dialog is a progress box (SProgressBoxBase): while it exists it is the update
// manager's, and the one before it comes back when it goes. Its progress
// operations pump the message loop (WSystemUtilities::PumpMessages), so Cancel and
// repainting work while an update installs on this thread, and while the list is
// fetched, the server's silence included: "Later" during the fetch stops it, and
// the dialog ends once it has stopped, with nothing reported.
//
// RunModal shows it in a modal window; with a responder set (SModalDialog, the
// tests' and scripted runs' hook) no window opens: the responder gets the dialog,
// drives it through its public handlers (OnTimer, OnOK, OnCancel, ...) and returns
// its result. Message boxes go through SMessageDialog and so through the same
// hook. Children carry component IDs: "icon", "body", "list", "moreInfo",
// "message", "task", "progress", "bar", "remove", "bytes", "ok", "cancel".
//
// User-interface thread only.
#pragma once

#include "SProgressBoxBase.h"
#include "SStringPak.h"
#include "SUpdateDlgBase.h"
#include "SUpdateInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class WUpdateDlg : public juce::Component,
                   public SProgressBoxBase,
                   public juce::TableListBoxModel,
                   public juce::Button::Listener,
                   private juce::Timer {
public:
    static constexpr int kResultCancel = 0;
    static constexpr int kResultOK = 1;
    // The window's size (the classic layout's dialog units, 1.5 and 1.625 pixels each).
    static constexpr int kWidth = 452;
    static constexpr int kHeight = 400;
    // The first load waits this long after the window opened.
    static constexpr int kLoadDelayMs = 250;

    WUpdateDlg();
    ~WUpdateDlg() override;

    void SetCheckInternet(bool check) { m_bCheckInternet = check; }
    void SetStartImmediately(bool start) { m_bStartImmediately = start; }
    void SetDisplayOnly(bool displayOnly) { m_bDisplayOnly = displayOnly; }
    void SetDialogTitle(const SString& title) { m_DialogTitle = title; }
    void SetDialogInfoText(const SString& text) { m_InfoText = text; }
    void SetFailedToConnect(bool failed) { m_bFailedToConnect = failed; }
    bool FailedToConnect() const { return m_bFailedToConnect; }
    bool UpdateFailed() const { return m_bFailed; }
    EUpdateChoice GetUserChoice() const { return m_Choice; }

    // Shows the dialog modally over parent (null: the screen) and returns how it
    // ended (kResultOK or kResultCancel).
    int RunModal(juce::Component* parent);

    // ---- Handlers (the window's and a responder's way in)
    // The first load, armed when the window opens.
    void OnTimer();
    void OnOK();
    void OnCancel();
    // The window's close box: ignored while the list loads.
    void OnSysCommandClose();
    void OnRemoveUpdatesButton();
    void SelectItem(int row);

    // ---- State, for the window and for tests
    bool HasEnded() const { return m_bEnded; }
    int GetResult() const { return m_Result; }
    bool IsBusy() const { return m_bBusy; }
    bool IsInstalling() const { return m_bInstalling; }
    const std::vector<SUpdateInfo>& GetUpdates() const { return m_Updates; }
    juce::String GetStatusText(int row) const;
    juce::String GetTaskText() const { return m_Task.getText(); }
    juce::String GetBytesText() const { return m_Bytes.getText(); }
    bool IsBytesTextShown() const { return m_Bytes.isVisible(); }
    juce::TextButton& GetOKButton() { return m_OK; }
    juce::TextButton& GetCancelButton() { return m_Cancel; }
    juce::TextButton& GetRemoveButton() { return m_Remove; }
    juce::TableListBox& GetList() { return m_List; }
    const juce::String& GetWindowTitle() const { return m_WindowTitle; }

    // ---- SProgressBoxBase
    void SetTitle(const SString& title) override;
    void SetTaskMessage(const SString& message) override;
    void SetProgressMessage(const SString& message) override;
    void SetMaximumValue(long maximum) override;
    void SetCurrentValue(long position) override;
    void StepCurrentValue() override;
    long GetCurrentValue() const override { return m_Position; }
    // The bytes of a transfer against the total given by SetBytesToTransfer: MiB
    // above 1,048,576 bytes, else KiB; nothing while the total is unknown.
    void SetBytesTransferred(double bytes) override;
    void Begin() override {}
    void Finish() override;

    // ---- juce::TableListBoxModel
    int getNumRows() override { return static_cast<int>(m_Updates.size()); }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    void cellClicked(int row, int column, const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void buttonClicked(juce::Button* button) override;
    void resized() override;

    // Draws the icon of an update kind (SUpdateInfo::GetIcon, 0 to 4) into the area.
    static void DrawKindIcon(juce::Graphics& g, int kind, juce::Rectangle<float> area);

private:
    class Window;

    void timerCallback() override;
    // The update list from the update manager into the rows; the number shown.
    long LoadUpdates();
    // Ends the dialog with a result (the window's modal loop, or a responder's run).
    void EndDialog(int result);
    void NotifyUserChoice(EUpdateChoice choice);
    void ShowBar(bool shown);
    // A step with a progress has ended: its message, bar and byte count go.
    void EndProgress();
    void SetStatusText(int row, const juce::String& text);
    void Pump();
    // A message box with the application's name; true for Yes (or OK).
    bool AskYesNo(const juce::String& text);
    void Report(const juce::String& text);
    juce::String Text(const char* key, const SString& a = SString::s_BlankString,
                      const SString& b = SString::s_BlankString) const;
    void Place(juce::Component& c, int x, int y, int w, int h);

    std::unique_ptr<SStringPak> m_pStrings;
    SProgressBoxBase* m_pPreviousBox = nullptr;

    juce::ImageComponent m_Icon;
    juce::Label m_Body;
    juce::TableListBox m_List;
    juce::Label m_MoreInfo;
    juce::TextEditor m_Message;
    juce::Label m_Task;
    juce::Label m_Progress;
    double m_BarValue = 0.0;
    juce::ProgressBar m_Bar{m_BarValue};
    juce::TextButton m_Remove;
    juce::Label m_Bytes;
    juce::TextButton m_OK;
    juce::TextButton m_Cancel;

    std::vector<SUpdateInfo> m_Updates;
    std::vector<juce::String> m_StatusTexts;
    juce::String m_ReadyText;
    juce::String m_InstalledText;
    juce::String m_FailedText;
    juce::String m_WindowTitle;
    SString m_DialogTitle;
    SString m_InfoText;
    EUpdateChoice m_Choice = EChoiceNone;
    long m_Maximum = 100;
    long m_Position = 0;
    bool m_bDisplayOnly = false;
    bool m_bCheckInternet = true;
    bool m_bStartImmediately = false;
    bool m_bDone = false;
    bool m_bFailed = false;
    bool m_bFailedToConnect = false;
    bool m_bCanceled = false;
    // Later was pressed while the list loads: the dialog ends once the load has stopped.
    bool m_bCancelWhileLoading = false;
    // The update manager fetches or reads the list (LoadUpdates).
    bool m_bLoading = false;
    bool m_bInstalling = false;
    bool m_bBusy = false;
    bool m_bEnded = false;
    int m_Result = kResultCancel;
    std::unique_ptr<Window> m_pWindow;

    JUCE_DECLARE_NON_COPYABLE(WUpdateDlg)
};
