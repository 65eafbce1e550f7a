/*
 * Copies the base's settings into a WUpdateDlg, runs it and carries its outcome back into the
 * fields, with the broadcast hold and the codec's progress box put back afterwards.
 */
#include "SUpdateDlg.h"

#include "SBroadcast.h"
#include "SOggCodec.h"
#include "WUpdateDlg.h"

bool SUpdateDlg::Show(juce::Component* parent)
{
    SBroadcast* broadcast = SBroadcast::Get();
    // Kept so that a hold already set by a caller outlives this dialog.
    const bool held = broadcast->GetHoldDeferredFlag();
    broadcast->HoldDeferredMessaages(true);
    SProgressBoxBase* previousOgg = SOggCodec::GetProgressBox();

    bool ok = false;
    {
        WUpdateDlg dialog;
        SOggCodec::SetProgressBox(&dialog);
        dialog.SetCheckInternet(m_bCheckInternet);
        dialog.SetStartImmediately(m_bStartImmediately);
        dialog.SetDisplayOnly(m_bDisplayOnly);
        dialog.SetDialogTitle(m_Title);
        dialog.SetDialogInfoText(m_InfoText);
        const int result = dialog.RunModal(parent != nullptr ? parent : m_pParent);
        m_bFailedToConnect = dialog.FailedToConnect();
        m_Choice = m_bStartImmediately ? EChoiceStartImmediately : dialog.GetUserChoice();
        ok = result == WUpdateDlg::kResultOK && !dialog.UpdateFailed();
        // Must come before the scope ends, as the codec points at the dialog.
        SOggCodec::SetProgressBox(previousOgg);
    }
    broadcast->HoldDeferredMessaages(held);
    return ok;
}
