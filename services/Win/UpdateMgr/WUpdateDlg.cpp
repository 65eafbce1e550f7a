/*
 * Runs the modal dialog that lists updates, installs them and shows progress. The dialog is itself
 * the update manager's progress box, so the manager's reports come back as calls on it while its
 * own code waits in GetUpdates or ProcessUpdate. RunModal starts a timer; that leads to
 * LoadUpdates, which fills the list, and OnOK then installs record by record. Progress calls pump
 * the message loop, so a click can run OnCancel deep inside a load or an install. For that reason
 * the long methods test m_bEnded, m_bCanceled and m_bCancelWhileLoading after calls that may pump.
 */
#include "WUpdateDlg.h"

#include "SImage.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SProgressBox.h"
#include "SText.h"
#include "SUpdateMgr.h"
#include "WSystemUtilities.h"

#include <charconv>
#include <cmath>

namespace {

// JUCE does not accept 0 as a column id, so the ids start at 1.
constexpr int kUpdateDlgTitleColumn = 1;
constexpr int kUpdateDlgStatusColumn = 2;

// Registers a progress box with the update manager for a scope and gives the one
// before it back afterwards, so that nothing reports into a box that is gone.
class UpdateDlgProgressScope {
public:
    // The box before is read in the initialiser, ahead of the body that replaces it. Nested scopes
    // must end in reverse order for each to give back the right box.
    explicit UpdateDlgProgressScope(SProgressBoxBase* box) : m_pPrevious(SUpdateMgr::Get()->GetShowProgress())
    {
        SUpdateMgr::Get()->SetShowProgress(box);
    }
    ~UpdateDlgProgressScope() { SUpdateMgr::Get()->SetShowProgress(m_pPrevious); }
    // Not copyable: the first of two copies to go would give the old box back while the other
    // scope still runs.
    UpdateDlgProgressScope(const UpdateDlgProgressScope&) = delete;
    UpdateDlgProgressScope& operator=(const UpdateDlgProgressScope&) = delete;

private:
    SProgressBoxBase* m_pPrevious;
};

// Fixed notation with a point whatever the locale: 1.5 with two decimals gives "1.50". to_chars
// writes no terminating zero, so the text's end comes from end.ptr.
SString UpdateDlgNumber(double value, int decimals)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return SString::FromUTF8(std::string(buffer, end.ptr));
}

SString UpdateDlgCount(long value)
{
    return SString::FromUTF8(std::to_string(value));
}

} // namespace

// The modal window around the dialog: its close box goes to the dialog, which
// ignores it while the list loads.
class WUpdateDlg::Window : public juce::DialogWindow {
public:
    Window(WUpdateDlg& owner, const juce::String& title)
        : juce::DialogWindow(title, juce::Colours::lightgrey, false, true), m_Owner(owner)
    {
        setUsingNativeTitleBar(true);
        setResizable(false, false);
        // The window does not own the dialog and takes its size from it. Whoever ends the window
        // must clear the content first.
        setContentNonOwned(&owner, true);
    }
    void closeButtonPressed() override { m_Owner.OnSysCommandClose(); }

private:
    WUpdateDlg& m_Owner;
};

// Takes over the update manager's reports from construction on, not just while the window shows,
// and keeps the box before it for the destructor. The list, the message and the update button
// start disabled and are enabled once a list has loaded.
WUpdateDlg::WUpdateDlg() : SProgressBoxBase(nullptr, true), m_List("list", this)
{
    if (SText* text = SText::Get())
        m_pStrings = text->GetStringPak("Win\\UpdateMgr\\WUpdateDlg");
    m_pPreviousBox = SUpdateMgr::Get()->GetShowProgress();
    SUpdateMgr::Get()->SetShowProgress(this);

    setSize(kWidth, kHeight);
    m_WindowTitle = Text("TITLE_TEXT");
    m_Icon.setImage(SImage::GetImage(UI_Icon64x64), juce::RectanglePlacement::centred);
    Place(m_Icon, 7, 7, 20, 20);
    m_Body.setText(Text("TEXT_BODY"), juce::dontSendNotification);
    m_Body.setJustificationType(juce::Justification::topLeft);
    Place(m_Body, 37, 6, 225, 27);

    m_List.getHeader().addColumn(Text("LIST_AVAILABLE_UPDATES"), kUpdateDlgTitleColumn, 265);
    m_List.getHeader().addColumn(Text("LIST_STATUS"), kUpdateDlgStatusColumn, 100, 30, -1,
                                 juce::TableHeaderComponent::notSortable | juce::TableHeaderComponent::visible);
    m_List.setMultipleSelectionEnabled(false);
    m_List.setRowHeight(20);
    m_List.setEnabled(false);
    // In pixels the list is 257 * 1.5 = 385.5, rounded to 386 wide, so the status column set below
    // becomes 386 - 282 = 104; 40 is its lower limit.
    Place(m_List, 37, 39, 257, 64);
    // The status column takes what the title column leaves.
    m_List.getHeader().setColumnWidth(kUpdateDlgStatusColumn, juce::jmax(40, m_List.getWidth() - 282));

    m_MoreInfo.setText(Text("TEXT_MORE_INFO_LABEL"), juce::dontSendNotification);
    Place(m_MoreInfo, 37, 107, 257, 8);
    m_Message.setMultiLine(true, true);
    m_Message.setReadOnly(true);
    m_Message.setScrollbarsShown(true);
    m_Message.setEnabled(false);
    Place(m_Message, 37, 116, 257, 79);
    m_Task.setJustificationType(juce::Justification::topLeft);
    Place(m_Task, 37, 198, 257, 16);
    Place(m_Progress, 37, 216, 257, 8);
    Place(m_Bar, 37, 227, 132, 10);
    m_Remove.setButtonText(Text("ID_REMOVE_UPDATES_BUTTON"));
    m_Remove.setVisible(false);
    // The remove button lies over the progress bar, and its lower part over the byte count. Code
    // that shows one has to hide the others first, as OnOK and EndProgress do.
    Place(m_Remove, 37, 227, 126, 14);
    m_Bytes.setVisible(false);
    Place(m_Bytes, 37, 238, 138, 8);
    m_OK.setButtonText(Text("BUTTON_UPDATE"));
    m_OK.setEnabled(false);
    Place(m_OK, 175, 227, 58, 14);
    m_Cancel.setButtonText(Text("BUTTON_UPDATE_LATER"));
    Place(m_Cancel, 237, 227, 58, 14);

    const std::pair<juce::Component*, const char*> ids[] = {
        {&m_Icon, "icon"},         {&m_Body, "body"},       {&m_List, "list"},
        {&m_MoreInfo, "moreInfo"}, {&m_Message, "message"}, {&m_Task, "task"},
        {&m_Progress, "progress"}, {&m_Bar, "bar"},         {&m_Remove, "remove"},
        {&m_Bytes, "bytes"},       {&m_OK, "ok"},           {&m_Cancel, "cancel"}};
    for (const auto& [component, id] : ids)
        component->setComponentID(id);
    m_Remove.addListener(this);
    m_OK.addListener(this);
    m_Cancel.addListener(this);
}

// Gives the reports back to the earlier box before this one is gone. A window still there lets go
// of the dialog before it is destroyed, because the dialog is content it does not own.
WUpdateDlg::~WUpdateDlg()
{
    stopTimer();
    SUpdateMgr::Get()->SetShowProgress(m_pPreviousBox);
    if (m_pWindow)
        m_pWindow->clearContentComponent();
    m_pWindow.reset();
}

// Each value is rounded on its own, with halves going up: the icon's 7, 7, 20, 20 becomes 11, 11,
// 30, 33 pixels.
void WUpdateDlg::Place(juce::Component& c, int x, int y, int w, int h)
{
    // Dialog units of the classic layout: 1.5 pixels across, 1.625 down.
    const auto across = [](int units) { return static_cast<int>(std::lround(units * 1.5)); };
    const auto down = [](int units) { return static_cast<int>(std::lround(units * 1.625)); };
    c.setBounds(across(x), down(y), across(w), down(h));
    // Adds the child without showing it. The remove button and the byte count stay hidden until a
    // method has use for them.
    addChildComponent(c);
    if (&c != &m_Remove && &c != &m_Bytes)
        c.setVisible(true);
}

// The constructor places the children once and for all; the window cannot be resized, so nothing
// moves here.
void WUpdateDlg::resized() {}

// Without a string pack the key itself is shown, so a control still has a label; a and b are then
// left out.
juce::String WUpdateDlg::Text(const char* key, const SString& a, const SString& b) const
{
    return m_pStrings ? m_pStrings->GetJuceString(key, a, b) : juce::String(key);
}

// ---- Running ---------------------------------------------------------------------------------

int WUpdateDlg::RunModal(juce::Component* parent)
{
    // A title or info text set on the dialog wins over the one from the string pack, and also over
    // an earlier SetTitle.
    if (!m_DialogTitle.IsEmpty())
        m_WindowTitle = m_DialogTitle.GetJuceString();
    if (!m_InfoText.IsEmpty())
        m_Body.setText(m_InfoText.GetJuceString(), juce::dontSendNotification);
    m_bEnded = false;
    // With a responder set, SModalDialog runs the dialog: no window is made here and the load
    // timer is not started by this method.
    if (SModalDialog::HasResponder())
        return SModalDialog::Run(*this, m_WindowTitle, parent);

    m_pWindow = std::make_unique<Window>(*this, m_WindowTitle);
    m_pWindow->setContentComponentSize(kWidth, kHeight);
    m_pWindow->centreAroundComponent(parent, m_pWindow->getWidth(), m_pWindow->getHeight());
    m_pWindow->setIcon(SImage::GetImage(UI_Icon64x64));
    m_pWindow->setVisible(true);
    // The last argument keeps JUCE from deleting the window when it is dismissed, since m_pWindow
    // owns it.
    m_pWindow->enterModalState(true, nullptr, false);
    startTimer(kLoadDelayMs);
    const int result = SModalDialog::RunModalLoop(*m_pWindow);
    stopTimer();
    m_pWindow->clearContentComponent();
    m_pWindow.reset();
    // EndDialog's result counts when it was called; if the modal loop ended some other way, the
    // loop's own result is passed on.
    return m_bEnded ? m_Result : result;
}

// Only records the result and leaves the modal state; it does not unwind the stack. A load or
// install further down goes on until it tests m_bEnded or m_bCanceled.
void WUpdateDlg::EndDialog(int result)
{
    m_Result = result;
    m_bEnded = true;
    stopTimer();
    // The false makes this hold even when another modal box lies on top of the window, so the
    // dialog can still be ended then.
    if (m_pWindow && m_pWindow->isCurrentlyModal(false))
        m_pWindow->exitModalState(result);
}

void WUpdateDlg::timerCallback()
{
    // The first load pumps the loop, may install at once and ask questions whose boxes wait for the user: it runs
    // from a message of its own, not inside this timer.
    stopTimer();
    // The dialog may be destroyed or ended between posting the message and its arrival; the safe
    // pointer turns null in the first case, and m_bEnded covers the second.
    juce::Component::SafePointer<WUpdateDlg> self(this);
    juce::MessageManager::callAsync([self] {
        if (self != nullptr && !self->m_bEnded)
            self->OnTimer();
    });
}

// Handlers for clicks can run in here, OnCancel among them, so the dialog's state may have changed
// when this returns.
void WUpdateDlg::Pump()
{
    WSystemUtilities::PumpMessages(0);
}

bool WUpdateDlg::AskYesNo(const juce::String& text)
{
    return SMessageDialog::Get()->ShowMessage(text, Text("BUTTON_YES"), Text("BUTTON_NO"));
}

void WUpdateDlg::Report(const juce::String& text)
{
    SMessageDialog::Get()->ShowMessage(text, Text("BUTTON_OK"), juce::String());
}

// ---- Loading ---------------------------------------------------------------------------------

void WUpdateDlg::ShowBar(bool shown)
{
    m_Bar.setVisible(shown);
}

void WUpdateDlg::EndProgress()
{
    m_Progress.setText(juce::String(), juce::dontSendNotification);
    m_Bytes.setVisible(false);
    m_BarValue = 0.0;
    ShowBar(false);
}

long WUpdateDlg::LoadUpdates()
{
    // Returns how many records the dialog holds, which can differ from how many were just fetched.
    // It returns 0 when the user stopped the load or no updates came. OnTimer calls it for the
    // first list and OnOK before each install pass.
    m_ReadyText = Text("TEXT_READY_TO_INSTALL");
    m_InstalledText = Text("TEXT_INSTALLED_PROPERLY");
    ShowBar(true);
    SUpdateMgr* manager = SUpdateMgr::Get();
    std::vector<SUpdateInfo> updates;
    // While this is set and no install runs, OnCancel only leaves a note in m_bCancelWhileLoading
    // instead of ending the dialog under the running GetUpdates.
    m_bLoading = true;
    const bool got = manager->GetUpdates(updates, !m_bCheckInternet);
    m_bLoading = false;
    if (m_bCancelWhileLoading) {
        // Stopped by the user: no list, and nothing to report. The check did not happen.
        m_bFailedToConnect = true;
        ShowBar(false);
        return 0;
    }
    // A list that arrived but holds nothing is no failure to connect.
    const bool fetched = got || (!m_bCheckInternet ? manager->IsLocalStoreOpen() : manager->GetStoreFile().IsValid());
    if (!got || updates.empty()) {
        const char* key = fetched ? "MSGBOX_NO_UPDATES_AVAILABLE" : "MSGBOX_CHECK_FOR_UPDATES_FAILED";
        if (!fetched)
            m_bFailedToConnect = true;
        // The fetch has ended: nothing behind the message says it still downloads.
        EndProgress();
        m_Task.setText(Text(key), juce::dontSendNotification);
        Report(Text(key));
        // During the first load this ends the dialog, so OnTimer finds m_bEnded set and leaves.
        // m_bLoading is already false here, otherwise OnCancel would take this for a stop by the
        // user.
        OnCancel();
        return 0;
    }
    EndProgress();
    // A reload replaces the list only when it has grown. With three records held, a fetch of three
    // keeps them along with their statuses and row texts, while a fetch of four takes their place
    // and sets every row's text afresh.
    if (m_Updates.empty() || updates.size() > m_Updates.size()) {
        m_Updates = std::move(updates);
        m_StatusTexts.clear();
        // m_StatusTexts runs parallel to m_Updates, one text per row, so the two must be rebuilt
        // together.
        for (const SUpdateInfo& record : m_Updates)
            m_StatusTexts.push_back(record.GetUpdateStatus() == kUpdateStatusSuccess ? m_InstalledText : m_ReadyText);
        m_List.updateContent();
        m_List.repaint();
        m_List.setEnabled(true);
        m_Message.setEnabled(true);
    }
    return static_cast<long>(m_Updates.size());
}

void WUpdateDlg::OnTimer()
{
    // While this is set the close box does nothing; the Cancel button still reaches OnCancel,
    // which stops the load.
    m_bBusy = true;
    stopTimer();
    const long count = LoadUpdates();
    // The load has returned, so the cancel noted during it can be carried out. The flags are
    // cleared first, and OnCancel then takes its ordinary closing path.
    if (m_bCancelWhileLoading) {
        m_bBusy = false;
        m_bCancelWhileLoading = false;
        SetUserCanceled(false);
        OnCancel();
        return;
    }
    if (m_bEnded) {
        m_bBusy = false;
        return;
    }
    SelectItem(0);
    m_OK.setEnabled(true);
    m_OK.setWantsKeyboardFocus(true);
    if (isShowing())
        m_OK.grabKeyboardFocus();
    if (count > 0 && !m_bStartImmediately && !m_bCheckInternet)
        m_Remove.setVisible(true);
    if (m_bStartImmediately)
        m_Task.setText(Text("TEXT_PROGRESS_MSG", UpdateDlgCount(count), UpdateDlgCount(count)),
                       juce::dontSendNotification);
    else
        m_Task.setText(Text("TEXT_FOUND_NUM_UPDATES", UpdateDlgCount(count)), juce::dontSendNotification);
    // Cleared before OnOK, which may run for the whole install; otherwise the close box would stay
    // dead all that time.
    m_bBusy = false;
    if (m_bStartImmediately && count > 0) {
        OnOK();
        return;
    }
    // Row 0 was selected above; this moves on to the first record that is still to be installed,
    // if there is one.
    for (size_t i = 0; i < m_Updates.size(); ++i)
        if (m_Updates[i].GetUpdateStatus() == kUpdateStatusReady) {
            SelectItem(static_cast<int>(i));
            break;
        }
}

// ---- Installing ------------------------------------------------------------------------------

void WUpdateDlg::OnOK()
{
    // The install pumps messages, so a second call could arrive while the first still runs;
    // m_bInstalling turns it away.
    if (m_bEnded || m_bInstalling)
        return;
    m_Choice = EChoiceUpdate;
    SUpdateMgr* manager = SUpdateMgr::Get();
    if (m_bDisplayOnly) {
        manager->DisplayCallback(m_Choice);
    } else {
        m_InstalledText = Text("TEXT_INSTALLED_PROPERLY");
        m_FailedText = Text("TEXT_INSTALL_FAILED");
        m_bFailed = false;
        m_OK.setEnabled(false);
        m_Cancel.setEnabled(false);
        m_Remove.setVisible(false);
        ShowBar(true);
        m_Cancel.setButtonText(Text("BUTTON_CANCEL"));
        m_Cancel.setEnabled(true);
        SetCanCancel(true);
        m_bInstalling = true;

        bool stop = false;
        // Each pass installs at most one update. After a success the list is loaded again and gone
        // through from the top, so records that have joined it are picked up. With A, B and C
        // ready, the first pass installs A, the second passes over A and installs B, the third
        // installs C, and a fourth finds nothing ready and ends the loop. A failure does not end
        // the pass; the next record is tried.
        while (!m_bCanceled && !stop) {
            bool again = false;
            LoadUpdates();
            if (m_bEnded)
                break;
            ShowBar(true);
            const int n = static_cast<int>(m_Updates.size());
            if (n == 0)
                break;
            for (int i = 0; i < n && !again; ++i) {
                // A reference into m_Updates, so that a status changed by ProcessUpdate stays in
                // the list. LoadUpdates may replace the vector and must not be called while the
                // reference is in use.
                SUpdateInfo& record = m_Updates[static_cast<size_t>(i)];
                eUpdateResults result = kUpdateResultDone;
                if (record.GetUpdateStatus() == kUpdateStatusReady && !m_bCanceled) {
                    SelectItem(i);
                    SetTaskMessage(Text("TEXT_PROGRESS_MSG", UpdateDlgCount(i + 1), UpdateDlgCount(n)));
                    // A cancel confirmed while the task line was drawn stops before this update.
                    if (m_bCanceled)
                        break;
                    result = manager->ProcessUpdate(record);
                    // Only a record that was ready and has now succeeded asks for another pass, so
                    // a pass without a new success is the last one.
                    if (record.GetUpdateStatus() == kUpdateStatusSuccess)
                        again = true;
                }
                if (record.GetUpdateStatus() == kUpdateStatusSuccess) {
                    SetStatusText(i, m_InstalledText);
                } else {
                    SetStatusText(i, m_FailedText);
                    m_bFailed = true;
                    manager->SetUpdateFailed(true);
                }
                if (result == kUpdateResultStopped) {
                    // Ends the outer loop too, even when this same record succeeded and set again.
                    stop = true;
                    break;
                }
            }
            if (!again)
                break;
        }
        // Has to be cleared before the OnCancel further down, which would otherwise ask whether to
        // cancel an install that is over.
        m_bInstalling = false;
        // OnCancel has already ended the dialog, so the rebuild and the closing messages are left
        // out.
        if (m_bCanceled)
            return;

        EndProgress();
        {
            // The rebuild reports into a box of its own, and the dialog gets the
            // update manager's reports back when it is done.
            SProgressBox rebuildBox;
            // Declared after the box so that it is destroyed before it: the manager is given the
            // dialog back while rebuildBox still exists.
            UpdateDlgProgressScope scope(&rebuildBox);
            manager->PerformDBRebuild(m_Updates);
        }
        m_OK.setEnabled(false);
        m_Cancel.setButtonText(Text("BUTTON_CLOSE"));
        manager->ShowFile(m_Updates, nullptr);
        if (m_bFailed) {
            juce::String message = manager->GetErrorString().GetJuceString();
            if (message.isEmpty())
                message = Text("MSGBOX_DOWNLOADING_COMPLETE_FAIL");
            m_Task.setText(message, juce::dontSendNotification);
            Report(message);
        } else {
            m_Task.setText(Text("MSGBOX_DOWNLOADING_COMPLETE_SUCCESS"), juce::dontSendNotification);
        }
        // From here on the Cancel button, now labelled as the close button, ends the dialog with
        // kResultOK.
        m_bDone = true;
        m_Cancel.setEnabled(true);
        if (isShowing())
            m_Cancel.grabKeyboardFocus();
    }
    // The rebuild, ShowFile or the report may have let the user close the dialog in the meantime.
    if (m_bEnded)
        return;
    if (m_bStartImmediately && !m_bFailed)
        OnCancel();
    else if (m_bDisplayOnly)
        EndDialog(kResultOK);
    else if (!m_bCheckInternet && m_bFailed)
        m_Remove.setVisible(true);
}

void WUpdateDlg::OnCancel()
{
    // Three cases: during the first load the cancel is only noted, during an install the user is
    // asked, and otherwise the dialog is closed with its cleanup. The order matters, since a
    // reload within an install has both flags set and belongs to the second case.
    if (m_bEnded)
        return;
    if (m_bLoading && !m_bInstalling) {
        // The list is loading further down this thread's stack: stop it there, and
        // end the dialog once it has returned (OnTimer).
        m_bCancelWhileLoading = true;
        SetUserCanceled(true);
        return;
    }
    m_Choice = EChoiceLater;
    SUpdateMgr* manager = SUpdateMgr::Get();
    if (m_bDisplayOnly)
        manager->DisplayCallback(m_Choice);
    if (m_bInstalling) {
        // The install waits further down the stack while the question is open. After a yes, OnOK
        // sees m_bCanceled once control returns to it; after a no it simply goes on.
        if (!AskYesNo(Text("TEXT_CANCEL_UPDATE")))
            return;
        m_bCanceled = true;
        SetUserCanceled(true);
        EndDialog(kResultCancel);
        return;
    }
    manager->ShowRestart(m_Updates);
    // The argument is true only after a finished install without failures that did not use the
    // internet check; after "later" or a failure it is false.
    manager->CleanupUpdates(m_bDone && !m_bFailed && !m_bCheckInternet);
    EndDialog(m_bDone && !m_bCanceled ? kResultOK : kResultCancel);
}

void WUpdateDlg::OnSysCommandClose()
{
    if (m_bBusy)
        return;
    OnCancel();
}

void WUpdateDlg::OnRemoveUpdatesButton()
{
    if (!AskYesNo(Text("TEXT_REMOVE_UPDATES")))
        return;
    NotifyUserChoice(EChoiceRemoveAll);
    SUpdateMgr::Get()->CleanupUpdates(true);
    EndDialog(kResultOK);
}

void WUpdateDlg::NotifyUserChoice(EUpdateChoice choice)
{
    // The choice is kept in every mode, but the manager's callback hears of it only in
    // display-only mode.
    m_Choice = choice;
    if (m_bDisplayOnly)
        SUpdateMgr::Get()->DisplayCallback(choice);
}

void WUpdateDlg::buttonClicked(juce::Button* button)
{
    if (button == &m_OK)
        OnOK();
    else if (button == &m_Cancel)
        OnCancel();
    else if (button == &m_Remove)
        OnRemoveUpdatesButton();
}

// ---- The list --------------------------------------------------------------------------------

void WUpdateDlg::SelectItem(int row)
{
    // The message is set here as well as in selectedRowsChanged, because JUCE does not report a
    // row that was selected already. Without this, a new list could leave the old row's text
    // standing.
    if (row < 0 || row >= getNumRows())
        return;
    m_List.selectRow(row, false, true);
    m_List.scrollToEnsureRowIsOnscreen(row);
    m_Message.setText(m_Updates[static_cast<size_t>(row)].GetMessageW().GetJuceString(), false);
}

juce::String WUpdateDlg::GetStatusText(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_StatusTexts.size() ? m_StatusTexts[static_cast<size_t>(row)]
                                                                       : juce::String();
}

void WUpdateDlg::SetStatusText(int row, const juce::String& text)
{
    if (row < 0 || static_cast<size_t>(row) >= m_StatusTexts.size())
        return;
    m_StatusTexts[static_cast<size_t>(row)] = text;
    m_List.repaintRow(row);
}

void WUpdateDlg::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll(selected ? juce::Colour(0xffcfe0f5) : juce::Colours::white);
}

void WUpdateDlg::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool)
{
    // JUCE may ask for a row beyond the end of the list, so the number is checked before it is
    // used as an index.
    if (row < 0 || row >= getNumRows())
        return;
    g.setColour(juce::Colours::black);
    g.setFont(13.0f);
    if (column == kUpdateDlgTitleColumn) {
        // In a row 20 high the icon sits at y = (20 - 16) / 2 = 2 and spans x = 2 to 18. The title
        // starts at 22, and width - 24 leaves 2 pixels free on the right.
        DrawKindIcon(g, static_cast<int>(m_Updates[static_cast<size_t>(row)].GetIcon()),
                     juce::Rectangle<float>(2.0f, (height - 16) / 2.0f, 16.0f, 16.0f));
        // DrawKindIcon leaves its own colour set in the graphics context.
        g.setColour(juce::Colours::black);
        g.drawText(m_Updates[static_cast<size_t>(row)].GetMessageTitle().GetJuceString(), 22, 0, width - 24, height,
                   juce::Justification::centredLeft, true);
    } else {
        g.drawText(GetStatusText(row), 2, 0, width - 4, height, juce::Justification::centred, true);
    }
}

void WUpdateDlg::DrawKindIcon(juce::Graphics& g, int kind, juce::Rectangle<float> area)
{
    // A 16 by 16 cell leaves 14 by 14 to draw in, and the offsets below are made for that size. A
    // kind without a case of its own gets the document.
    const juce::Rectangle<float> r = area.reduced(1.0f);
    switch (kind) {
    case kUpdateIconNews: { // a speech bubble
        g.setColour(juce::Colour(0xff2f6fb5));
        g.fillRoundedRectangle(r.withTrimmedBottom(4.0f), 3.0f);
        juce::Path tail;
        // The tail starts 5 above the bottom while the bubble ends 4 above it; the overlap of 1
        // leaves no gap between them.
        tail.addTriangle(r.getX() + 3, r.getBottom() - 5, r.getX() + 8, r.getBottom() - 5, r.getX() + 3, r.getBottom());
        g.fillPath(tail);
        break;
    }
    case kUpdateIconLibrary: // books on a shelf
        g.setColour(juce::Colour(0xff8a4b1c));
        // Books 3.5 wide start at 0, 4.5 and 9, ending at 12.5 of 14. The middle one has the full
        // height, the outer two start 2 lower.
        for (int i = 0; i < 3; ++i)
            g.fillRect(r.getX() + i * 4.5f, r.getY() + (i == 1 ? 0.0f : 2.0f), 3.5f, r.getHeight() - (i == 1 ? 0 : 2));
        break;
    case kUpdateIconPack: // a parcel
        g.setColour(juce::Colour(0xffc79a3a));
        g.fillRect(r);
        g.setColour(juce::Colour(0xff6b4f12));
        g.drawRect(r, 1.0f);
        g.drawLine(r.getCentreX(), r.getY(), r.getCentreX(), r.getBottom(), 1.5f);
        break;
    case kUpdateIconSound: { // a note
        g.setColour(juce::Colour(0xff2e7d32));
        g.fillEllipse(r.getX() + 1, r.getBottom() - 6, 7, 5);
        // The stem covers 6.5 to 8 across, so its right edge meets that of the note head, which
        // covers 1 to 8.
        g.fillRect(r.getX() + 6.5f, r.getY() + 1, 1.5f, r.getHeight() - 4);
        g.fillRect(r.getX() + 6.5f, r.getY() + 1, 6.0f, 2.0f);
        break;
    }
    default: // a document
        g.setColour(juce::Colours::white);
        g.fillRect(r.reduced(2.0f, 0.0f));
        g.setColour(juce::Colour(0xff555555));
        g.drawRect(r.reduced(2.0f, 0.0f), 1.0f);
        for (int i = 0; i < 3; ++i)
            g.drawLine(r.getX() + 4, r.getY() + 4 + i * 3.0f, r.getRight() - 4, r.getY() + 4 + i * 3.0f, 1.0f);
        break;
    }
}

void WUpdateDlg::cellClicked(int row, int, const juce::MouseEvent&)
{
    SelectItem(row);
}

void WUpdateDlg::selectedRowsChanged(int lastRowSelected)
{
    if (lastRowSelected >= 0 && lastRowSelected < getNumRows())
        m_Message.setText(m_Updates[static_cast<size_t>(lastRowSelected)].GetMessageW().GetJuceString(), false);
}

// ---- Progress --------------------------------------------------------------------------------

void WUpdateDlg::SetTitle(const SString& title)
{
    // Before the window exists the title is only kept, for RunModal to use; afterwards the window
    // is renamed at once.
    m_WindowTitle = title.GetJuceString();
    if (m_pWindow)
        m_pWindow->setName(m_WindowTitle);
}

void WUpdateDlg::SetTaskMessage(const SString& message)
{
    // The pump lets the new text be drawn during a long call. It may also run OnCancel, so OnOK
    // tests m_bCanceled right after calling this.
    m_Task.setText(message.GetJuceString(), juce::dontSendNotification);
    Pump();
}

void WUpdateDlg::SetProgressMessage(const SString& message)
{
    m_Progress.setText(message.GetJuceString(), juce::dontSendNotification);
    Pump();
}

void WUpdateDlg::SetMaximumValue(long maximum)
{
    // A new maximum starts the count again at 0.
    m_Maximum = maximum;
    m_Position = 0;
    m_BarValue = 0.0;
    Pump();
}

void WUpdateDlg::SetCurrentValue(long position)
{
    m_Position = position;
    // The bar's value stays within 0 and 1: position 30 of 120 gives 0.25, and 150 of 120 gives 1.
    // A maximum of 0 or less gives an empty bar instead of a division by zero.
    m_BarValue = m_Maximum > 0 ? juce::jlimit(0.0, 1.0, double(position) / double(m_Maximum)) : 0.0;
    Pump();
}

void WUpdateDlg::StepCurrentValue()
{
    // Counts on from the last position set, whether that came from a step or from SetCurrentValue.
    SetCurrentValue(m_Position + 1);
}

void WUpdateDlg::SetBytesTransferred(double bytes)
{
    // With no total known there is no share to work out, so text and bar stay as they are.
    const double total = GetBytesToTransfer();
    if (total <= 0.0)
        return;
    constexpr double kMiB = 1048576.0;
    // 1572864 of 3145728 bytes is passed on as "1.50" and "3.00"; 51200 of 204800 as "50" and
    // "200". A total of exactly 1048576 still takes the second form, as "1024".
    if (total > kMiB)
        m_Bytes.setText(
            Text("TEXT_BYTES_TRANSFERED1", UpdateDlgNumber(bytes / kMiB, 2), UpdateDlgNumber(total / kMiB, 2)),
            juce::dontSendNotification);
    else
        m_Bytes.setText(
            Text("TEXT_BYTES_TRANSFERED2", UpdateDlgNumber(bytes / 1024.0, 0), UpdateDlgNumber(total / 1024.0, 0)),
            juce::dontSendNotification);
    m_Bytes.setVisible(true);
    // Turns the bar to percent, rounded down: two thirds gives 66. The field is set directly
    // because SetMaximumValue would empty the bar and pump at every report. Later steps count
    // against 100 until a new maximum is set.
    m_Maximum = 100;
    SetCurrentValue(static_cast<long>(bytes / total * 100.0));
}

void WUpdateDlg::Finish()
{
    // Hides only the byte count; the bar and the texts stay until EndProgress clears them.
    m_Bytes.setVisible(false);
}
