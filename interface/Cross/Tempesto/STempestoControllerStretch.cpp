// The tempo menu of the previewed cue: a new tempo, the original one, the
// stored stretched versions, and deleting stretched files.
#include "STempestoController.h"

#include "SMessageDialogBase.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "SSoundStretchDlg.h"
#include "SStringPak.h"

namespace {

// The length the new-tempo form measures ratios against.
constexpr double kTempestoStretchReferenceSeconds = 60.0;

SMenuItemInfo TempestoMenuItem(const SString& text, long id, bool checked)
{
    SMenuItemInfo item;
    item.m_Text = text;
    item.m_ID = static_cast<int32_t>(id);
    item.m_bChecked = checked;
    return item;
}

// The item is disabled, and PerformStretchAction also answers false for its id.
SMenuItemInfo TempestoMenuSeparator()
{
    SMenuItemInfo item;
    item.m_ID = STempestoController::kMenuSeparator;
    item.m_bSeparator = true;
    item.m_bEnabled = false;
    return item;
}

} // namespace

// Although const, this rebuilds the id map and the selected id that PerformStretchAction reads, so
// an id is valid only for the menu built last. Without an online cue and a loaded sound, the menu
// holds just the item that deletes all tempos.
void STempestoController::GetStretchMenuItems(std::vector<SMenuItemInfo>& items) const
{
    items.clear();
    m_StretchMenuMap.clear();
    std::vector<SStretchSettings> stored;
    m_CueInfo.GetStretchedSettings(stored);

    const SSoundFile* sound = m_pPreviewElement ? m_pPreviewElement->GetSourceFile() : nullptr;
    if (sound != nullptr && m_CueInfo.IsOnline()) {
        const bool stretched = sound->IsStretchedOrPitched();
        // The original tempo is assumed until a stored version matches. Its id is given no map
        // entry here, so deleting the current tempo then finds nothing to delete.
        m_lSelectedStretchId = kMenuOriginalTempo;
        const float tempo = m_CueInfo.GetTempoHigh();
        items.push_back(TempestoMenuItem(m_pStrings->GetString("MENU_NEW_TEMPO"), kMenuNewTempo, false));
        if (stretched)
            items.push_back(TempestoMenuItem(m_pStrings->GetString("MENU_DELETE_TEMPO"), kMenuDeleteTempo, false));
        items.push_back(TempestoMenuSeparator());
        items.push_back(
            TempestoMenuItem(SStretchSettings().GetDescriptionGivenTempo(tempo), kMenuOriginalTempo, !stretched));
        // Stored versions get consecutive ids in list order. With two of them and the second in
        // use, the second has id kMenuFirstStoredTempo + 1, is checked and becomes the selected
        // id.
        long id = kMenuFirstStoredTempo;
        for (const SStretchSettings& settings : stored) {
            m_StretchMenuMap[id] = settings;
            // The cast limits the comparison to the stretch settings within the sound file.
            const bool inUse = settings == static_cast<const SStretchSettings&>(*sound);
            if (inUse)
                m_lSelectedStretchId = id;
            items.push_back(TempestoMenuItem(settings.GetDescriptionComputeTempo(tempo), id, inUse));
            ++id;
        }
        items.push_back(TempestoMenuSeparator());
        items.push_back(TempestoMenuItem(m_pStrings->GetString("MENU_DELETE_TEMPOS"), kMenuDeleteTempos, false));
    }
    items.push_back(TempestoMenuItem(m_pStrings->GetString("MENU_DELETE_ALL_TEMPOS"), kMenuDeleteAllTempos, false));
}

bool STempestoController::PerformStretchAction(long id, const STime& length)
{
    switch (id) {
    case kMenuSeparator:
        return false;
    case kMenuNewTempo: {
        // Playback ends before the form opens, and stays ended if the form is cancelled.
        StopPlayAndNotify();
        SSoundStretchDlg dialog(nullptr);
        dialog.SetTitle(m_CueInfo.GetName());
        dialog.SetTempoOriginal(m_CueInfo.GetTempoHigh());
        dialog.SetLengthOriginal(STime(kTempestoStretchReferenceSeconds));
        if (!dialog.Show())
            return false;
        return InsertCueTempesto(dialog.GetStretchSettings(), length, false);
    }
    case kMenuDeleteTempo: {
        const auto found = m_StretchMenuMap.find(m_lSelectedStretchId);
        if (found == m_StretchMenuMap.end())
            return false;
        // Back to the original before the files it played go.
        const SStretchSettings settings = found->second;
        // The settings were copied out of the map because a menu rebuilt during the insert would
        // clear it and invalidate the iterator.
        InsertCueTempesto(SStretchSettings(), length, false);
        m_CueInfo.DeleteStretchedFiles(settings);
        return true;
    }
    case kMenuDeleteTempos:
        // As with a single tempo, the original is loaded first so that the preview no longer plays
        // a file about to be deleted.
        InsertCueTempesto(SStretchSettings(), length, false);
        m_CueInfo.DeleteStretchedFiles();
        return true;
    case kMenuDeleteAllTempos:
        // The question comes before any change, so a refusal leaves the preview and the files as
        // they were.
        if (!MessageReporter()->ShowMessage("TEMPESTO_DELETE_ALL_TEMPOS", kErrTypeQuestion))
            return false;
        InsertCueTempesto(SStretchSettings(), length, false);
        SCueInfo::DeleteALLStretchedFiles();
        return true;
    case kMenuOriginalTempo:
        // In jukebox mode, changing tempo during playback must replay this cue; otherwise
        // ContinueJukebox would ask for the next one.
        if (m_bPlaying && m_bJukeboxMode)
            m_bReplayPending = true;
        return InsertCueTempesto(SStretchSettings(), length, false);
    // Any other id has to be a stored version from the last menu; an unknown one changes nothing
    // and answers false.
    default: {
        const auto found = m_StretchMenuMap.find(id);
        if (found == m_StretchMenuMap.end())
            return false;
        if (m_bPlaying && m_bJukeboxMode)
            m_bReplayPending = true;
        const SStretchSettings settings = found->second;
        return InsertCueTempesto(settings, length, false);
    }
    }
}
