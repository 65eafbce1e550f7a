// The command vocabulary of the main window: the table of the 93 commands,
// the rules that make them active or ticked, and what the window does when
// one is performed. Targets that other parts of the window will bring (the
// store, bin and video panels, the control bar's transport, the Studio
// host, the update check and the preferences) are left alone until they
// exist: their commands are handled and do nothing.
#include "SMasterWindow.h"

#include "SApplicationController.h"
#include "SBinComponent.h"
#include "SControlBar.h"
#include "SFileChooser.h"
#include "SFileSpec.h"
#include "SJuceTimelineView.h"
#include "SPluginManagerSubBase.h"
#include "SPrefsDialog.h"
#include "SProjectData.h"
#include "SSoundFileMgr.h"
#include "SStoreComponent.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STempestoController.h"
#include "STempestoDlg.h"
#include "SUpdateMgr.h"
#include "SUserPrefs.h"
#include "SVideoComponent.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// JUCE's commandModifier is Ctrl on Windows and Linux and the Command key on macOS, so the one
// table below gives each platform its usual shortcuts without a second set of rows.
constexpr int kMasterCmdCtrl = juce::ModifierKeys::commandModifier;
constexpr int kMasterCmdShift = juce::ModifierKeys::shiftModifier;
constexpr int kMasterCmdAlt = juce::ModifierKeys::altModifier;

// One default shortcut. The code is a character or one of JUCE's KeyPress constants; the modifiers
// are the flags above joined with |, or 0 for a bare key such as '['.
struct MasterCommandKey {
    int code;
    int modifiers;
};

// One row of the table. The key list may be empty or hold several shortcuts, as Go To Start does
// with Home and Return. An initializer_list only points at its keys, so a copied row still relies
// on the table's own storage.
struct MasterCommandSpec {
    juce::CommandID id;
    const char* name;
    const char* description;
    std::initializer_list<MasterCommandKey> keys;
};

// The high byte of the id picks the category: 0x210A >> 8 is 0x21, which gives "Edit". A new run
// of ids needs its own case here, or its commands are registered under an empty category.
const char* MasterCommandCategory(juce::CommandID id)
{
    switch (id >> 8) {
    case 0x20:
        return "File";
    case 0x21:
        return "Edit";
    case 0x22:
        return "View";
    case 0x23:
        return "Tracks";
    case 0x24:
        return "Timeline";
    case 0x25:
        return "Playback";
    case 0x26:
        return "Tools";
    default:
        return "";
    }
}

// In ascending order, run by run.
const MasterCommandSpec kMasterCommands[] = {
    {0x2000, "New", "Create a new file", {{'n', kMasterCmdCtrl}}},
    {0x2001, "Open...", "Open a file", {{'o', kMasterCmdCtrl}}},
    {0x2002, "Open Recent", "Open recent file", {}},
    {0x2008, "Close", "Close current project", {{'w', kMasterCmdCtrl}}},
    {0x2009, "Save", "Save current project", {{'s', kMasterCmdCtrl}}},
    {0x200A, "Save As...", "Save with a different file name", {{'s', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x200B, "Revert To Saved", "Revert to last saved version", {}},
    {0x200C, "Export Soundtrack/Video...", "Export Soundtrack or Video", {{'e', kMasterCmdCtrl}}},
    {0x200D, "Cut-Video-To-Music...", "Cut video to music export", {}},
    {0x200E, "Adobe Premiere", "Export to Adobe Premiere", {}},
    {0x200F, "Adobe After Effects", "Export to Adobe After Effects", {}},
    {0x2010, "Apple Final Cut Pro X", "Export to Apple Final Cut Pro X", {{'f', kMasterCmdCtrl | kMasterCmdAlt}}},
    {0x2011, "Pinnacle Studio", "Export to Pinnacle Studio", {}},
    {0x2012, "VEGAS Pro/Movie Studio", "Export to VEGAS Pro/Movie Studio", {}},
    {0x2013, "Cancel Plug-In Operation", "Cancel plug-in operation", {}},
    {0x2014, "Report...", "Send report to Orvalon", {}},
    {0x2015, "Import Audio...", "Import audio", {{'i', kMasterCmdCtrl}}},
    {0x2016, "Final Cut Pro X XML...", "Import Final Cut Pro X XML", {}},
    {0x2017, "Avid Media Composer Markers...", "Import Avid Media Composer markers", {}},
    {0x2018, "Close File(s)", "Close file(s)", {{'w', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x2019, "Select Unused Files", "Select unused files", {}},
    {0x201A, "Show File", "Show file", {}},
    {0x201B, "Choose Video...", "Chose video", {{'y', kMasterCmdCtrl}}},
    {0x201C, "Close Video", "Close video", {{'y', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x201D, "Import Video's Audio...", "Import audio track from video", {}},
    {0x201E, "Project Settings...", "Change project settings", {}},
    {0x201F, "Exit", "Exit TNR", {{juce::KeyPress::F4Key, kMasterCmdAlt}}},

    {0x2100, "Undo", "Undo last action", {{'z', kMasterCmdCtrl}}},
    {0x2101, "Redo", "Redo last undo", {{'z', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x2102, "Cut", "Cut to clipboard", {{'x', kMasterCmdCtrl}}},
    {0x2103, "Copy", "Copy to clipboard", {{'c', kMasterCmdCtrl}}},
    {0x2104, "Paste", "Paste from clipboard", {{'v', kMasterCmdCtrl}}},
    {0x2105, "Delete", "Delete selection", {{juce::KeyPress::deleteKey, 0}}},
    {0x2106, "Ripple Delete", "Ripple Delete", {{juce::KeyPress::deleteKey, kMasterCmdShift}}},
    {0x2107, "Duplicate", "Duplicate selection", {{'d', kMasterCmdCtrl}}},
    {0x2108, "Close Gaps", "Close gaps", {{'g', kMasterCmdAlt}}},
    {0x2109, "Crossfade", "Crossfade", {{'f', kMasterCmdCtrl}}},
    {0x210A, "Select All", "Select all", {{'a', kMasterCmdCtrl}}},
    {0x210B, "Select To End", "Select to end", {{'a', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x210C, "Deselect All", "Deselect all", {}},

    {0x2200, "Zoom In", "Zoom in", {{'=', kMasterCmdCtrl}}},
    {0x2201, "Zoom Out", "Zoom out", {{'-', kMasterCmdCtrl}}},
    {0x2202, "Zoom Selection", "Zoom in/out to selection", {{'z', kMasterCmdAlt}}},
    {0x2203, "Zoom All", "Zoom to fit all", {{'z', kMasterCmdShift}}},
    {0x2204, "Show Waveforms", "Show sound waveforms", {{'w', kMasterCmdShift}}},
    {0x2205, "Small", "Set track to small height", {}},
    {0x2206, "Normal", "Set track to normal height", {}},
    {0x2207, "Large", "Set track to large height", {}},
    {0x2208, "Collapse Track By Default", "Collapse track by default", {}},
    {0x2209, "Auto Audition", "Audition automatically", {{'a', kMasterCmdShift}}},
    {0x220A, "Snapping", "Enable snapping", {{'s', kMasterCmdShift}}},
    {0x220B, "Scroll During Playback", "Scroll timeline during playback", {{'q', kMasterCmdShift}}},

    {0x2300, "Add Track", "Add track", {{'t', kMasterCmdCtrl}}},
    {0x2301, "Remove Track", "Remove selected track", {{'d', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x2302, "Duplicate Track", "Duplicate selected track", {}},
    {0x2303, "Rename Track...", "Rename selected track", {{'n', kMasterCmdCtrl | kMasterCmdAlt}}},
    {0x2304, "Expand Track", "Expand selected track", {}},
    {0x2305, "Solo Track", "Solo selected track", {}},
    {0x2306, "Mute Track", "Mute selected track", {}},
    {0x2307, "Lock Track", "Lock selected track", {}},
    {0x2308, "Show Layers", "Show layers", {}},

    {0x2400, "Go To Start", "Go to start", {{juce::KeyPress::homeKey, 0}, {juce::KeyPress::returnKey, 0}}},
    {0x2401, "Go To End", "Go to end", {{juce::KeyPress::endKey, 0}}},
    {0x2402, "Repeat Play", "Repeat play", {}},
    {0x2403, "Nudge Back One Frame", "Nudge back one frame", {{'[', 0}}},
    {0x2404, "Nudge Forward One Frame", "Nudge forward one frame", {{']', 0}}},
    {0x2405, "Nudge Back One Second", "Nudge back one second", {{'{', kMasterCmdShift}, {'[', kMasterCmdShift}}},
    {0x2406, "Nudge Forward One Second", "Nudge forward one second", {{'}', kMasterCmdShift}, {']', kMasterCmdShift}}},
    {0x2407, "Back One Frame", "Back one frame", {{juce::KeyPress::leftKey, 0}}},
    {0x2408, "Forward One Frame", "Forward one frame", {{juce::KeyPress::rightKey, 0}}},
    {0x2409, "Back One Second", "Back one second", {{juce::KeyPress::leftKey, kMasterCmdShift}}},
    {0x240A, "Forward One Second", "Forward one second", {{juce::KeyPress::rightKey, kMasterCmdShift}}},
    {0x240B, "Go To Time...", "Go to entered time", {{'g', kMasterCmdCtrl}}},
    {0x240C, "Vantrel Extend", "Vantrel extend", {{'t', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x240D, "Vantrel Razor", "Vantrel razor", {{'r', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x240E, "Trim Start To Locator", "Trim from start to locator", {{juce::KeyPress::upKey, kMasterCmdCtrl}}},
    {0x240F, "Trim End To Locator", "Trim from end to locator", {{juce::KeyPress::downKey, kMasterCmdCtrl}}},
    {0x2410, "Razor At Locator", "Razor selected track at locator", {{'r', kMasterCmdCtrl}}},
    {0x2411, "Add Placeholder", "Add placeholder", {}},
    {0x2412, "Add Marker", "Add marker", {{'k', kMasterCmdCtrl}}},
    {0x2413, "Rename Marker...", "Rename marker", {}},
    {0x2414, "Add Mood", "Add mood", {}},
    {0x2415, "Add Volume Point", "Add volume point", {}},
    {0x2416, "Clear Volume Points", "Clear volume points", {}},
    {0x2417, "Add Hit File", "Add hit file", {{'l', kMasterCmdCtrl | kMasterCmdShift}}},
    {0x2418, "Cycle Hit File", "Cycle hit file", {{'c', kMasterCmdCtrl | kMasterCmdShift}}},

    {0x2500, "Play From Start", "Play from start", {{'\\', 0}}},
    {0x2501, "Play/Stop", "Play or stop", {{juce::KeyPress::spaceKey, 0}}},
    {0x2502, "Stop", "Stop playback", {{'k', 0}}},
    {0x2503, "Skip Back", "Skip backwards", {{juce::KeyPress::leftKey, kMasterCmdAlt}}},
    {0x2504, "Skip Forward", "Skip forwards", {{juce::KeyPress::rightKey, kMasterCmdAlt}}},

    {0x2600, "Library Update Check...", "Check for library updates", {}},
    {0x2601, "Preferences...", "Show preferences", {{';', kMasterCmdCtrl}}},
};

// A binary search, so it finds rows reliably only while the table stays in ascending order of id.
// lower_bound gives the first row not below the id, which need not be a match: 0x2005 lands on the
// row of 0x2008, the ids differ, and the answer is null.
const MasterCommandSpec* MasterCommandFind(juce::CommandID id)
{
    const auto* end = std::end(kMasterCommands);
    const auto* found =
        std::lower_bound(std::begin(kMasterCommands), end, id,
                         [](const MasterCommandSpec& spec, juce::CommandID key) { return spec.id < key; });
    return found != end && found->id == id ? found : nullptr;
}

// The store panel's music search: the application's one search controller.
STempestoController* MasterCommandSearch()
{
    // Both the application controller and its dialog may be absent, so callers must be ready for
    // null.
    SApplicationController* application = SApplicationController::Get();
    STempestoDlg* dialog = application != nullptr ? application->GetTempesto() : nullptr;
    return dialog != nullptr ? dialog->GetTempestoController() : nullptr;
}

// Without a search controller the answer is false, so the export commands that depend on it are
// greyed out while the store is focused instead of failing.
bool MasterCommandSearchExport()
{
    const STempestoController* search = MasterCommandSearch();
    return search != nullptr && search->IsExportEnabled();
}

bool MasterCommandSearchReport()
{
    const STempestoController* search = MasterCommandSearch();
    return search != nullptr && search->IsReportEnabled();
}

// Passes a null view through as a null controller. Callers can therefore test just the controller:
// when it is not null, the view was not null either.
STNRCommandController* MasterCommandController(SJuceTimelineView* view)
{
    return view != nullptr ? view->GetProjectController().GetTNRCommandController() : nullptr;
}

} // namespace

// The table alone decides what belongs to the set. The recent-file ids 0x2003 to 0x2007 have no
// row, so they get false here and perform declines them.
bool SMasterWindow::IsMainWindowCommand(juce::CommandID id)
{
    return MasterCommandFind(id) != nullptr;
}

// A new row is listed here by itself, but its behaviour is not: it also needs a case in perform,
// and one in getCommandInfo unless it may stay active at all times.
void SMasterWindow::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    for (const MasterCommandSpec& spec : kMasterCommands)
        commands.add(spec.id);
}

// Content means that the latest element ends strictly after 0 s. A missing document and one whose
// latest end is exactly 0 s both count as empty, which greys out the document's exports and its
// report.
bool SMasterWindow::CurrentDocumentHasContent() const
{
    SJuceTimelineView* view = GetCurrentTimelineView();
    return view != nullptr && view->GetDocumentData().GetLatestElementEnd() > STime(0.0);
}

void SMasterWindow::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const MasterCommandSpec* spec = MasterCommandFind(id);
    if (spec == nullptr)
        return;
    // The flags of 0 clear any disabled or ticked state left in the record. A command that no rule
    // below touches, such as New (0x2000) or the playback commands, is therefore active and
    // without a tick.
    info.setInfo(spec->name, spec->description, MasterCommandCategory(id), 0);
    for (const MasterCommandKey& key : spec->keys)
        info.addDefaultKeypress(key.code, juce::ModifierKeys(key.modifiers));

    // The state that several rules share is read once here, so they all judge the same moment.
    // Nothing is cached between calls: after a change the manager has to be told to ask again,
    // which perform does at its end.
    SJuceTimelineView* view = GetCurrentTimelineView();
    const bool documentOpen = HasDocuments();
    const bool content = CurrentDocumentHasContent();
    const bool storeFocused = IsStoreFocused();
    SBinComponent* bin = GetBinPanel();
    SPluginManagerSubBase* plugins = SPluginManagerSubBase::GetExistingInstance();
    // Answers kPlugInNone when there is no plug-in manager. The Studio rule leans on this: once
    // activePlugin() equals kPlugInStudio the manager must exist, so the && lets it call
    // plugins->IsRunning() without a null test of its own.
    const auto activePlugin = [plugins] { return plugins != nullptr ? plugins->ActivePlugin() : kPlugInNone; };

    // Host exports to the Adobe applications: the manager must exist; the
    // bin, store and host panels join later.
    const auto adobeExport = [&](std::initializer_list<ePlugInType> kinds) {
        if (plugins == nullptr)
            return false;
        // The focus chooses what would be exported, and with it the test. With the store focused,
        // the plug-in must be active for the search and the search must allow an export; otherwise
        // an active plug-in and a document with content are needed.
        const bool active = storeFocused ? plugins->IsPluginActiveForZV() && MasterCommandSearchExport()
                                         : plugins->IsPluginActive() && content;
        // The connected host must also be one of the listed kinds, so that with After Effects
        // connected 0x200F can be active while 0x200E, which lists the two Premiere hosts, stays
        // grey.
        return active && std::find(kinds.begin(), kinds.end(), plugins->GetPluginType()) != kinds.end();
    };

    switch (id) {
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x201B:
        info.setActive(documentOpen);
        break;
    case 0x200B:
        info.setActive(view != nullptr && view->HasUnsavedChanges());
        break;
    // Follows the same split as perform: the store's cue while the store is focused, else the
    // document. An open but empty document leaves the command grey, and so does a focused store
    // without an exportable cue, even if a document has content.
    case 0x200C:
        info.setActive(storeFocused ? MasterCommandSearchExport() : content);
        break;
    case 0x200D:
        info.setActive(content);
        break;
    case 0x200E:
        info.setActive(adobeExport({kPlugInPremierePro, kPlugInPremiereElements}));
        break;
    case 0x200F:
        info.setActive(adobeExport({kPlugInAfterEffects}));
        break;
    case 0x2010:
        info.setActive(activePlugin() == kPlugInFinalCutProX &&
                       (IsStoreOrFcpxFocused() ? MasterCommandSearchExport() : content));
        break;
    case 0x2011:
        info.setActive(activePlugin() == kPlugInStudio && plugins->IsRunning() && (storeFocused || documentOpen));
        break;
    // Unlike the Adobe rule, an open document is enough here when the store is not focused; it
    // need not have content.
    case 0x2012:
        info.setActive(activePlugin() == kPlugInVegas && (storeFocused ? MasterCommandSearchExport() : documentOpen));
        break;
    case 0x2013:
        info.setActive(plugins != nullptr && plugins->IsPluginActive());
        break;
    case 0x2014:
        info.setActive(storeFocused ? MasterCommandSearchReport() : content);
        break;
    case 0x2018:
        info.setActive(bin != nullptr && bin->GetTable().HasSelectedRows());
        break;
    case 0x2019:
        info.setActive(bin != nullptr && bin->GetTable().GetNumFiles() > 0);
        break;
    case 0x201A:
        info.setActive(bin != nullptr && bin->GetTable().GetNumSelectedRows() == 1);
        break;
    case 0x201C:
    case 0x201D:
        info.setActive(view != nullptr && view->GetDocumentData().GetRefVideo().IsValid());
        break;
    case 0x201E:
        info.setActive(view != nullptr);
        break;
    case 0x2600:
        // One update run at a time.
        info.setActive(!SUpdateMgr::IsLocked());
        break;
    // The test of the bin's focus must match the one in SelectAll, because both decide whether the
    // bin's files or the document's elements are meant. If they parted, the menu could offer the
    // command for one and run it on the other.
    case 0x210A:
        info.setActive(IsBinFocused() ? bin != nullptr && bin->GetTable().HasFiles() : documentOpen);
        break;
    case 0x2204:
        info.setActive(SApplicationController::Get() != nullptr &&
                       SApplicationController::Get()->IsEnabledHideWaveForms());
        info.setTicked(SApplicationController::Get() != nullptr &&
                       SApplicationController::Get()->GetHideWaveformsState());
        break;
    // This preference and the next set only the tick, so both commands stay active without a
    // document. perform flips the same stored value that is read here.
    case 0x2208:
        info.setTicked(SUserPrefs::Get()->GetCollapseTrackByDefault());
        break;
    case 0x2209:
        info.setTicked(SUserPrefs::Get()->GetAutoAudition());
        break;
    case 0x220A:
        info.setTicked(SApplicationController::Get() != nullptr && SApplicationController::Get()->IsAutoSnap());
        break;
    case 0x220B:
        info.setTicked(SApplicationController::Get() != nullptr && SApplicationController::Get()->IsAutoScroll());
        break;
    // Only ids without a case above arrive here. Select All (0x210A) lies inside the first range
    // but has been answered already, and 0x2204 and 0x2208 to 0x220B are left out of the View
    // ranges because this window handles them itself.
    default:
        // The timeline's own commands are the document view's to answer.
        if ((id >= 0x2100 && id <= 0x210C) || (id >= 0x2200 && id <= 0x2203) || (id >= 0x2205 && id <= 0x2207) ||
            (id >= 0x2300 && id <= 0x2418))
            info.setActive(false);
        break;
    }
}

namespace {

// Takes the keys typed between a key's command and the moment that the
// command runs from its own message: it holds the keyboard focus meanwhile,
// in the window that had it (the mouse goes on as ever). The keys go on once
// the command has begun, so that a box it opens gets the keys typed right
// after the command's key (a time typed straight after Ctrl+G), and the
// component that had the keyboard gets them back otherwise.
class SKeyCommandHold : public juce::Component {
public:
    // Without this flag JUCE would not give the component the keyboard, and Take would catch no
    // keys.
    SKeyCommandHold() { setWantsKeyboardFocus(true); }

    // Takes the keyboard from the component that has it, if any.
    void Take()
    {
        // When nothing has the keyboard, or its window is not showing, the hold is never attached.
        // Release then finds no parent and no keys, and does nothing.
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        juce::Component* window = focused != nullptr ? focused->getTopLevelComponent() : nullptr;
        if (window == nullptr || !window->isShowing())
            return;
        // Noted before the grab, which changes the focused component. The steps after it also need
        // their order: the hold has to be a visible child of a showing window before it can take
        // the keyboard, and one pixel is enough for that.
        m_Previous = focused;
        window->addChildComponent(this);
        setBounds(0, 0, 1, 1);
        setVisible(true);
        grabKeyboardFocus();
    }

    // Returning true marks the key as used, so it goes no further up the window and cannot start
    // another command meanwhile. The keys are kept in the order typed for the replay.
    bool keyPressed(const juce::KeyPress& key) override
    {
        m_Keys.add(key);
        return true;
    }

    // Gives the keyboard back; the keys taken go on from a message that comes after the command's.
    void Release()
    {
        // Read before the hold is removed, since removal takes the focus from it. If the user has
        // clicked elsewhere in the meantime this is false, and the keyboard stays where the user
        // put it.
        const bool focused = hasKeyboardFocus(false);
        if (auto* parent = getParentComponent())
            parent->removeChildComponent(this);
        if (focused && m_Previous != nullptr && m_Previous->isShowing())
            m_Previous->grabKeyboardFocus();
        if (m_Keys.isEmpty())
            return;
        // The keys are copied into the callback because the hold may be destroyed before it runs.
        // The command's message is already in the queue, so this one comes after it; if the
        // command opens a box with a message loop of its own, that loop delivers the keys to the
        // box.
        juce::MessageManager::callAsync([keys = m_Keys] {
            // The target is looked up again for each key, as one key can close a box or move the
            // focus and so change where the next one belongs.
            for (const juce::KeyPress& key : keys)
                if (juce::ComponentPeer* peer = TargetPeer())
                    peer->handleKeyPress(key);
        });
    }

private:
    // The window that a key typed now would reach: the box that is up, else the one with the keyboard.
    static juce::ComponentPeer* TargetPeer()
    {
        // A modal box comes first even if the focus has not reached it yet, then the window with
        // the keyboard, then the first window on the desktop. With none of these the result is
        // null and that key is dropped.
        if (juce::Component* modal = juce::Component::getCurrentlyModalComponent())
            if (juce::ComponentPeer* peer = modal->getPeer())
                return peer;
        if (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent())
            if (juce::ComponentPeer* peer = focused->getPeer())
                return peer;
        auto& desktop = juce::Desktop::getInstance();
        return desktop.getNumComponents() > 0 ? desktop.getComponent(0)->getPeer() : nullptr;
    }

    // A weak reference, because the component can be deleted while the hold has the keyboard. It
    // then reads as null, and Release gives the focus to nobody.
    juce::WeakReference<juce::Component> m_Previous;
    juce::Array<juce::KeyPress> m_Keys;
};

} // namespace

bool SMasterWindow::PostIfFromKey(juce::ApplicationCommandManager& commands, const InvocationInfo& info)
{
    // This test also ends the round trip. The copy posted below is marked direct, so when it
    // reaches perform it gets false here and the command really runs; with the key mark left on,
    // it would be posted again and again.
    if (info.invocationMethod != InvocationInfo::fromKeyPress)
        return false;
    // Messages come in the order posted: the hold ends right before the command runs.
    auto hold = std::make_shared<SKeyCommandHold>();
    // Release is posted first and the command second, and neither can run until control returns to
    // the message loop, so Take below still comes before both. The lambda's shared pointer keeps
    // the hold alive until Release has finished.
    juce::MessageManager::callAsync([hold] { hold->Release(); });
    InvocationInfo later(info);
    later.invocationMethod = InvocationInfo::direct;
    // The component may be gone by the time the message comes.
    later.originatingComponent = nullptr;
    // The command's target is found now, from the component with the keyboard, before the hold takes it.
    commands.invoke(later, true);
    hold->Take();
    return true;
}

bool SMasterWindow::perform(const InvocationInfo& invocation)
{
    const juce::CommandID id = invocation.commandID;
    // False tells the command system that this window did not handle the id. The test comes before
    // the posting below, so a key for a foreign command is not swallowed.
    if (!IsMainWindowCommand(id))
        return false;
    if (PostIfFromKey(m_CommandManager, invocation))
        return true;
    // Looked up only after the posting step, so a command started by a key works on the document
    // that is current when it runs, not on the one that was current when the key went down.
    SJuceTimelineView* view = GetCurrentTimelineView();
    STNRCommandController* commands = MasterCommandController(view);
    SApplicationController* application = SApplicationController::Get();

    switch (id) {
    case 0x2000:
        NewDocument(nullptr);
        break;
    case 0x2001:
        OpenDocumentWithChooser();
        break;
    case 0x2008:
        CloseCurrentDocument(false);
        break;
    case 0x2009:
        if (view != nullptr)
            view->Save();
        break;
    case 0x200A:
        if (view != nullptr)
            view->SaveAs();
        break;
    case 0x200B:
        if (view != nullptr)
            view->RevertToSaved();
        break;
    case 0x200C:
        if (IsStoreFocused()) {
            if (SStoreComponent* store = GetStorePanel())
                store->ExportCue();
        } else if (commands != nullptr) {
            commands->ExportProject(0, 0);
        }
        break;
    case 0x200D:
        if (commands != nullptr)
            commands->ExportCutVideo(0, 0);
        break;
    case 0x2011:
        SendToStudioHost();
        break;
    case 0x2014:
        ShowReport();
        break;
    // The Bin tab comes forward only when the import reports success; otherwise the user stays on
    // the tab that was open.
    case 0x2015:
        if (SSoundFileMgr* files = SSoundFileMgr::Get())
            if (files->ImportWithDialog(nullptr))
                ShowBinTab();
        break;
    case 0x2018:
        if (SBinComponent* bin = GetBinPanel())
            bin->GetTable().RemoveSelectedFiles();
        break;
    case 0x2019:
        if (SBinComponent* bin = GetBinPanel())
            bin->GetTable().SelectUnusedFiles();
        break;
    case 0x201A:
        if (SBinComponent* bin = GetBinPanel())
            bin->GetTable().ShowSelectedFileInFolder();
        break;
    // The file is chosen before the document is made, so a chooser that yields no valid file
    // leaves no empty tab behind.
    case 0x2017: {
        SFileChooser chooser;
        const SFileSpec file = chooser.ChooseTextFile(nullptr);
        if (file.IsValid())
            if (SJuceTimelineView* made = NewDocument(nullptr))
                made->OpenTextProject(file);
        break;
    }
    // Unless the video is popped out into its own window, the control bar is asked to show it
    // before a file is added. This order has the panel in view by the time AddVideo runs.
    case 0x201B:
        if (SVideoComponent* video = GetVideoPanel()) {
            if (!video->IsPoppedOut())
                if (SControlBar* bar = GetControlBar())
                    bar->ShowVideo();
            video->AddVideo();
        }
        break;
    case 0x201C:
        if (SVideoComponent* video = GetVideoPanel())
            video->RemoveVideo();
        break;
    case 0x201D:
        if (SVideoComponent* video = GetVideoPanel())
            video->ImportVideoAudio();
        break;
    case 0x201E:
        EditProjectSettings();
        break;
    // Quit saves the state and ends the message loop but leaves deleting the window to the
    // shutdown. That matters here, because the code after the switch still uses the window's
    // command manager.
    case 0x201F:
        Quit();
        break;
    case 0x210A:
        SelectAll();
        break;
    case 0x2204:
        if (application != nullptr)
            application->HideWaveForms();
        break;
    case 0x2208:
        SUserPrefs::Get()->SetCollapseTrackByDefault(!SUserPrefs::Get()->GetCollapseTrackByDefault());
        break;
    case 0x2209:
        SUserPrefs::Get()->SetAutoAudition(!SUserPrefs::Get()->GetAutoAudition());
        break;
    case 0x220A:
        if (application != nullptr)
            application->OnAutoSnap();
        break;
    case 0x220B:
        if (application != nullptr)
            application->OnAutoScroll();
        break;
    // The five playback commands share one null test of the control bar. The inner default stands
    // for 0x2504, so an id added to this group needs an inner case or it will skip forward.
    case 0x2500:
    case 0x2501:
    case 0x2502:
    case 0x2503:
    case 0x2504:
        if (SControlBar* bar = GetControlBar()) {
            switch (id) {
            case 0x2500:
                bar->PlayFromStart();
                break;
            case 0x2501:
                bar->PlayStop();
                break;
            case 0x2502:
                bar->Stop();
                break;
            case 0x2503:
                bar->SkipBack();
                break;
            default:
                bar->SkipForward();
                break;
            }
        }
        break;
    // Both ids make the same call and the chosen host is not passed on. Which of the two can be
    // picked depends on the connected plug-in's type, tested in getCommandInfo.
    case 0x200E:
    case 0x200F:
        SendToAdobeHost();
        break;
    case 0x2012:
        SendToVegasHost();
        break;
    case 0x2013:
        BroadcastPluginHostStates();
        break;
    case 0x2600:
        SUpdateMgr::Get()->PerformUpdate(this);
        break;
    case 0x2601:
        if (m_pPrefsDialog)
            m_pPrefsDialog->Show();
        break;
    default:
        // Open Recent is the menu's; the timeline's commands are the view's.
        break;
    }
    // The answers of the menu and of the keys may have changed.
    m_CommandManager.commandStatusChanged();
    return true;
}

void SMasterWindow::ShowReport()
{
    if (IsStoreFocused()) {
        if (STempestoController* search = MasterCommandSearch())
            search->Report(SString());
        // Returns even when there is no search controller, so a focused store never falls through
        // to the document's cue sheet.
        return;
    }
    SJuceTimelineView* view = GetCurrentTimelineView();
    // The view needs no test of its own: a controller is found only for a view that is not null.
    if (STNRCommandController* commands = MasterCommandController(view))
        commands->ShowReport(SString(view->GetTabTitle()));
}

void SMasterWindow::SelectAll()
{
    if (IsBinFocused()) {
        if (SBinComponent* bin = GetBinPanel())
            bin->GetTable().SelectAllOrShow();
        // With the bin focused the document's selection is left alone, even when the bin panel is
        // missing.
        return;
    }
    if (STNRCommandController* commands = MasterCommandController(GetCurrentTimelineView()))
        commands->SelectAllElementsOnly();
}

// The call fills start through its reference. When it returns false, start is set back to 0 s
// whatever the call left in it, so a caller cannot tell "nothing changed" from a new start of
// exactly 0 s.
STime SMasterWindow::EditProjectSettings()
{
    STime start(0.0);
    if (STNRCommandController* commands = MasterCommandController(GetCurrentTimelineView()))
        if (!commands->EditProjectSettings(start))
            start = STime(0.0);
    return start;
}
