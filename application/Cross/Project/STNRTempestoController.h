// STNRTempestoController: the music-search mode of the program, with preview
// on the timeline.
//
// With the user setting preview_with_timeline off it is the services' mode
// unchanged. With it on, the auditioned cue is put on the active document's
// preview track (a track of usage 64 that the project keeps apart from the
// user's tracks) and played by the document, so that it is heard with the
// video and the rest of the timeline: every change of length, version or mix
// made in the search panel is applied to that element too, a preview starts
// at the document's playhead and gives the playhead back when it stops or
// plays to its end, and a switch of document tabs moves the preview track
// to the newly current document.
//
// The store panel creates one controller and is its notification target.
// Without an active document every timeline step is skipped; the mode's own
// operation still runs. Threads: the interface thread.
#pragma once

#include "STempestoController.h"

class SProjectController;
class SSeqElementVantrel;

class STNRTempestoController : public STempestoController {
public:
    STNRTempestoController();

    // A new search result became the auditioned cue: the active document's
    // preview track follows it.
    void UpdatePreviewTrack();

    bool SetCueInfo(const SCueInfo& cue, const STime& length) override;
    void SetLength(const STime& length) override;
    bool SetVariation(long index) override;
    bool SetVariationUsingBlockNumber(long block) override;
    void SetMixInfo(unsigned long mixId) override;
    void SetCustomMixInfo(const SLayerMix& mix) override;
    void SetPreviewWithTimeline(bool on) override;
    void StartPlaying() override;
    void StopPlaying() override;
    STime GetPlayTime() override;
    void LocatePlayPos(float fraction) override;
    void OnPeriodicalAction() override;

    bool IsPlayingInTimeline() const { return m_bPlayingInTimeline; }
    STime GetSavedPlayPosition() const { return m_SavedPlayPosition; }

protected:
    bool OnDocumentChanged(SProjectController* controller, const SBitFlags& flags) override;
    bool OnDocumentSwitchCurrent(SProjectController* controller) override;
    bool InsertCueTempesto(const SStretchSettings& stretch, const STime& length, bool allowPreview) override;

private:
    bool PreviewingOnTimeline() const;
    static SProjectController* ActiveDocument();
    // The first element of the active document's preview track when it is
    // an arranged cue; null otherwise.
    static SElementPtr PreviewElement();
    // The mode's own cue track while a cue is chosen and loaded; null otherwise.
    SSeqTrack* PreviewSourceTrack() const;
    // After a change of version or mix while the document is stopped.
    static void LocateToPreviewStart(bool wasPlaying);

    STime m_SavedPlayPosition;
    bool m_bPlayingInTimeline = false;
};
