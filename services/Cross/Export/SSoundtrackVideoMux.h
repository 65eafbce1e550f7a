// SSoundtrackVideoMux: puts a rendered soundtrack (a WAV file) beside the
// picture of the reference video in a new movie file, the media step of the
// soundtrack-with-video export.
//
// A reference video whose extension is "avi" or "wmv" (in any letter case)
// takes the WAV file as it is. Any other video takes AAC: the soundtrack is
// first encoded (CMFAudioEncoder) into an MPEG-4 file made with mkstemps in a
// private folder (mkdtemp, mode 0700) under the temporary folder, which is
// removed again whatever happens. Then CVideoMuxer joins sound and picture.
//
// Every step is checked (encoder, open, copy, close); the movie appears only
// when all of them succeeded, so a failure leaves no movie and no temporary
// file behind (an earlier movie of that name stays as it was). One thread at
// a time; any thread. A stop flag, when given, is looked at between the chunks
// of the encoding and the packets of the join: once raised, the join gives up
// as a failure would.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class SProgressBoxBase;

class SSoundtrackVideoMux {
public:
    // True when the movie was made. With writeErrno, the system error of the
    // movie's write that failed comes along (0 when the failure was another).
    static bool Join(const juce::File& soundtrack, const juce::File& video, const juce::File& movie,
                     int* writeErrno = nullptr, const std::atomic<bool>* stop = nullptr);
    // Join, asked for on the message thread, run on a worker (SWorkerTask) while
    // the message loop goes on; a cancel in the box (null: none) stops it, and
    // cancelled says so.
    static bool JoinAway(const juce::File& soundtrack, const juce::File& video, const juce::File& movie,
                         SProgressBoxBase* box, int* writeErrno = nullptr, bool* cancelled = nullptr);
    // Whether the video takes the soundtrack without encoding.
    static bool TakesPCM(const juce::File& video);
};
