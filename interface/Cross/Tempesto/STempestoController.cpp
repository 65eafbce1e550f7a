// The controller's construction, its searches with their history, and tap tempo.
#include "STempestoController.h"

#include "SBroadcast.h"
#include "SExportSettings.h"
#include "SJuceSoundEngine.h"
#include "SLibraryMgr.h"
#include "SMessageDialog.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "SSoundEngineBase.h"
#include "SStringPak.h"
#include "STempestoNotification.h"
#include "STempestoSearchHistoryMgr.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

STempestoController::STempestoController()
    : m_pProjectData(std::make_unique<SProjectData>(SProjectData::kTempestoProject)),
      m_pSearch(std::make_unique<STempestoSupport>()), m_pSearchHistory(std::make_unique<STempestoSearchHistoryMgr>())
{
    m_pStrings = SText::Get()->GetStringPak("Cross\\Tempesto\\STempestoController");
    m_pProjectData->SetHoldSummary(true);
    // The project controller gets a plain pointer to the project data, so the data must be made
    // before it and outlive it.
    m_pProjectController = std::make_unique<SProjectController>(m_pProjectData.get());
    m_pProjectController->Initialize();

    SUserPrefs* prefs = SUserPrefs::Get();
    m_bPreviewWithTimeline = prefs->GetPreviewWithTimeline();
    m_bJukeboxMode = prefs->GetJukebox();
    // The playback mode is set before the broadcast below, from which the sound controller makes
    // its engine.
    if (m_bPreviewWithTimeline && Sound() != nullptr)
        Sound()->SetPlaybackMode(kPlaybackModeMaster);

    // The mode's project is announced like a document; the sound controller
    // makes its engine from this message.
    SBroadcast::Get()->Broadcast(kMsgDocumentOpened, false, m_pProjectController.get(), nullptr, nullptr);
}

STempestoController::~STempestoController()
{
    // Sent while the project controller still exists, because the message carries its pointer. The
    // preview element then goes before the controller, and the project data is left to member
    // destruction, after everything reset here.
    SBroadcast::Get()->Broadcast(kMsgDocumentClosed, false, m_pProjectController.get(), nullptr, nullptr);
    m_pPreviewElement.reset();
    m_pProjectController.reset();
    m_pSearch.reset();
    m_pSearchHistory.reset();
    m_pExportSettings.reset();
    m_pStrings.reset();
    m_StretchMenuMap.clear();
}

SCommandController* STempestoController::Commands() const
{
    // Null once the destructor has reset the project controller, so callers must check the result;
    // Sound() works the same way.
    return m_pProjectController ? m_pProjectController->GetCommandController() : nullptr;
}

SSoundController* STempestoController::Sound() const
{
    return m_pProjectController ? m_pProjectController->GetSoundController() : nullptr;
}

SMessageDialogBase* STempestoController::MessageReporter() const
{
    // A reporter that was set takes precedence over the shared message dialog.
    return m_pMessageReporter != nullptr ? m_pMessageReporter : SMessageDialog::Get();
}

// The preview setting is read once and kept in m_bRaised. A guard made while previewing was off
// never lowers the count, even if previewing is turned on during its life. Guards can nest: two of
// them raise the count to 2, and it falls back to 0 as they end.
STempestoController::StLocateGuard::StLocateGuard(STempestoController& owner)
    : m_Owner(owner), m_bRaised(owner.m_bPreviewWithTimeline)
{
    if (m_bRaised)
        ++m_Owner.m_lLocateGuard;
}

STempestoController::StLocateGuard::~StLocateGuard()
{
    // SetPreviewWithTimeline may have reset the guard meanwhile.
    if (m_bRaised && m_Owner.m_lLocateGuard > 0)
        --m_Owner.m_lLocateGuard;
}

// ---- Searching ---------------------------------------------------------------------------

bool STempestoController::GetCues(const SCueIdList& scopes, eQueryCueType type1, long value1, eQueryCueType type2,
                                  long value2) const
{
    // A search without a second criterion keeps the keyword category as its
    // second one, so that the panel's second list stays on it.
    const eQueryCueType storedType2 = type2 == kQueryNone ? kQueryKeyword : type2;
    // The criteria are recorded before the library is asked, so they stay in the state even when
    // the search reports failure.
    m_pSearch->SetSelectedScopes(scopes);
    m_pSearch->SetSelectedSearch1Type(type1);
    m_pSearch->SetSelectedSearch1Value(value1);
    m_pSearch->SetSelectedSearch2Type(storedType2);
    m_pSearch->SetSelectedSearch2Value(value2);
    // Gets the real type2, not the stored one, so that kQueryNone still means a search with one
    // criterion.
    const bool ran = SLibraryMgr::Get()->GetCues(*m_pSearch, scopes, type1, value1, type2, value2);
    // The library's state form writes the types it was given back into the state.
    m_pSearch->SetSelectedSearch2Type(storedType2);
    return ran;
}

bool STempestoController::GetCuesFromString(const SString& text, const SCueIdList& scopes) const
{
    // Unlike GetCues, nothing is recorded here first; the library receives the state along with
    // the text.
    return SLibraryMgr::Get()->GetCuesFromString(*m_pSearch, text, scopes);
}

bool STempestoController::GetSearch1Values(eQueryCueType type, SNameIdList& values) const
{
    return SLibraryMgr::Get()->GetSearch1Values(*m_pSearch, type, values);
}

bool STempestoController::GetSearch2Values(eQueryCueType type1, long value1, eQueryCueType type2,
                                           SNameIdList& values) const
{
    return SLibraryMgr::Get()->GetSearch2Values(*m_pSearch, type1, value1, type2, values);
}

const SCueIdList* STempestoController::GetCueSubList() const
{
    return m_pSearch->GetCueSubList();
}

bool STempestoController::IsCueSubChanged() const
{
    return m_pSearch->IsCueSubChanged();
}

const SCueIdList& STempestoController::GetCurrentScopeList() const
{
    return m_pSearch->GetSelectedScopes();
}

eQueryCueType STempestoController::GetCurrentSearch1Type() const
{
    return m_pSearch->GetSelectedSearch1Type();
}

eQueryCueType STempestoController::GetCurrentSearch2Type() const
{
    return m_pSearch->GetSelectedSearch2Type();
}

long STempestoController::GetCurrentSearch1Value() const
{
    return m_pSearch->GetSeletedSearch1Value();
}

long STempestoController::GetCurrentSearch2Value() const
{
    return m_pSearch->GetSeletedSearch2Value();
}

long STempestoController::GetCurrentSearchSelectedCueID() const
{
    return m_pSearch->GetSelectedCueID();
}

SString STempestoController::GetCurrentSearchText() const
{
    return m_pSearch->GetSearchText();
}

// ---- History -----------------------------------------------------------------------------

void STempestoController::SaveSearch()
{
    m_pSearchHistory->AddSearch(*m_pSearch);
}

bool STempestoController::PreviousSearch()
{
    // Checked before anything is saved, so a call with nothing to go back to leaves the history as
    // it was.
    if (!m_pSearchHistory->IsPreviousAvailable())
        return false;
    if (!m_pSearchHistory->IsNextAvailable()) {
        // Leaving the live search: remember it first, so that forward brings
        // it back.
        SaveSearch();
        // This step only passes over the entry just saved; the next one reaches the search before
        // it. With A and B in the history and C live, C is saved, the first step lands on C and
        // the second returns B.
        m_pSearchHistory->PreviousSearch();
    }
    const STempestoSearch* item = m_pSearchHistory->PreviousSearch();
    if (item == nullptr)
        return false;
    *m_pSearch = item->GetSearchData();
    // Set after the copy, which would otherwise overwrite it with the saved state. IsCueSubChanged
    // then tells the panel to refresh its cue list.
    m_pSearch->SetCueSubChanged(true);
    return true;
}

bool STempestoController::NextSearch()
{
    if (!m_pSearchHistory->IsNextAvailable())
        return false;
    // The newest entry leaves the history when it is stepped on; it is ours
    // then, and goes at the end of this call.
    std::unique_ptr<STempestoSearch> takenOff;
    // The item may be the very entry handed over in takenOff, so its data must be copied before
    // this function returns.
    const STempestoSearch* item = m_pSearchHistory->NextSearch(takenOff);
    if (item == nullptr)
        return false;
    *m_pSearch = item->GetSearchData();
    m_pSearch->SetCueSubChanged(true);
    return true;
}

bool STempestoController::IsPreviousSearchAvailable() const
{
    return m_pSearchHistory->IsPreviousAvailable();
}

bool STempestoController::IsNextSearchAvailable() const
{
    return m_pSearchHistory->IsNextAvailable();
}

void STempestoController::ClearSearches()
{
    // Only the history is emptied; the live search stays as it is.
    m_pSearchHistory->ClearHistory();
}

// ---- Tempo -------------------------------------------------------------------------------

bool STempestoController::TapButtonPressed()
{
    // Until Tap() reports success, m_lTapTempo keeps its previous value.
    if (!m_TapTempo.Tap())
        return false;
    // 60 in single precision over the mean beat, rounded in double precision.
    const double bpm = std::floor(static_cast<double>(60.0f / m_TapTempo.GetAverage()) + 0.5);
    // Written as a negated comparison so that NaN fails too, along with the infinity from an
    // average of 0. The limit is 2 to the power 31, since converting a larger value to a 32-bit
    // long is undefined. An average of 0.5 gives 120, and 0.7 gives 85.71, rounded to 86.
    if (!(std::fabs(bpm) < 2147483648.0))
        return false;
    m_lTapTempo = static_cast<long>(bpm);
    return true;
}

SString STempestoController::GetTempoSearchString(long bpm) const
{
    // No usable tempo gives an empty string, which is also the result for the 0 that
    // SelectSearchUsingTempo puts in place of an out-of-range value.
    if (bpm < 1)
        return SString();
    // The range is 5 either way with a lower end of at least 1: 120 gives "T 115-125, Tap = 120"
    // and 3 gives "T 1-8, Tap = 3". The casts match %d, as long may be wider than int.
    return SString::Formatted(u"T %d-%d, Tap = %d", static_cast<int>(std::max(1L, bpm - 5)), static_cast<int>(bpm + 5),
                              static_cast<int>(bpm));
}

SString STempestoController::GetTapTempoSearchString() const
{
    return GetTempoSearchString(m_lTapTempo);
}

void STempestoController::SelectSearchUsingTempo(float bpm, const STime& start, const STime& length)
{
    if (m_pNotification != nullptr) {
        // The fraction is cut off here, not rounded as for a tapped tempo: 120.9 becomes 120. NaN
        // and values too large for a 32-bit long become 0.
        const long whole = std::fabs(bpm) < 2147483648.0f ? static_cast<long>(bpm) : 0;
        m_pNotification->TempoSearchRequested(whole, GetTempoSearchString(whole), start, length);
    }
    // The engine gets the new offset whether or not the timeline is previewed, and before the
    // timeline is told to locate.
    if (Sound() != nullptr)
        if (SSoundEngineBase* engine = Sound()->GetSoundEngine())
            engine->SetSlaveOffset(start);
    if (m_bPreviewWithTimeline) {
        // The message takes a non-const pointer, hence the copy. It lives only until the end of
        // this block, so receivers must not keep the pointer.
        STime at = start;
        SBroadcast::Get()->BroadcastWithCurId(kMsgSequencePlaybackAction,
                                              reinterpret_cast<void*>(static_cast<uintptr_t>(kSequenceLocate)), &at);
    }
}

// ---- Messages passed on to the window ----------------------------------------------------------

bool STempestoController::OnAppModeChange()
{
    // The window is optional: the result is true with or without one, here and in the three
    // handlers below.
    if (m_pNotification != nullptr)
        m_pNotification->AppModeChanged();
    return true;
}

bool STempestoController::OnFramerateChanged()
{
    if (m_pNotification != nullptr)
        m_pNotification->FramerateChanged();
    return true;
}

bool STempestoController::OnCartChanged()
{
    if (m_pNotification != nullptr)
        m_pNotification->CartChanged();
    return true;
}

bool STempestoController::OnLoginChanged()
{
    if (m_pNotification != nullptr)
        m_pNotification->LoginChanged();
    return true;
}
