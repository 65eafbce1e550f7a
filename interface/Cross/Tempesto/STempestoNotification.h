// STempestoNotification: what the music-search controller (STempestoController)
// tells the one window that shows it, and the two questions it asks that
// window.
//
// The window implements it and hands itself to the controller with
// SetNotification; the controller never owns it and calls nothing while none
// is set. Every call comes on the user-interface thread, often from inside a
// broadcast delivery: an implementation must not destroy the controller from
// a notification.
#pragma once

#include "SString.h"
#include "STime.h"

class STempestoNotification {
public:
    virtual ~STempestoNotification() = default;

    // The application switched between its modes.
    virtual void AppModeChanged() = 0;
    // The library changed; previewReloaded: the previewed cue was loaded again.
    virtual void LibrariesChanged(bool previewReloaded) = 0;
    // Records of single cues changed.
    virtual void LibraryCuesChanged(bool previewReloaded) = 0;
    virtual void FramerateChanged() = 0;
    // A project (file or host project) was opened into the mode.
    virtual void ProjectOpened() = 0;
    // The main timeline's range starts elsewhere.
    virtual void StartTimeChanged(const STime* start) = 0;
    // A host asked for another start and length.
    virtual void RangeChanged(const STime* start, const STime* length) = 0;
    virtual void PlayheadPosChanged(const STime* time) = 0;
    // The previewed element came or changed: buttons and fields follow it.
    virtual void UpdateControls() = 0;
    // The previewed cue changed.
    virtual void CueChanged() = 0;
    // Select the cue with this id in the result list.
    virtual void ShowCue(long cueId) = 0;
    // Run a search by tempo: bpm and its query text ("T %d-%d, Tap = %d").
    virtual void TempoSearchRequested(long bpm, const SString& queryText, const STime& start, const STime& length) = 0;
    // Jukebox mode: the preview ended by itself, load the next result.
    virtual void NextCueRequested() = 0;
    virtual void PlayStarted() {}
    virtual void PlayStopped() = 0;
    // The time of the main timeline at which the preview's 0 s lies.
    virtual STime GetStartOffset() = 0;
    // The length a newly loaded cue should have.
    virtual STime GetWantedLength() = 0;
    virtual void CartChanged() = 0;
    virtual void LoginChanged() = 0;
};
