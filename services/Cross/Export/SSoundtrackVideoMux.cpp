/*
 * Joins a soundtrack and the picture of a video into a movie, encoding the sound to AAC first
 * unless the video's extension lets it go in as it is. Join does the work on the calling thread,
 * with Mux as its last step on either path. JoinAway wraps Join in a worker task and turns its
 * stop flag into a cancelled result.
 */
#include "SSoundtrackVideoMux.h"

#include "CMFAudioEncoder.h"
#include "CVideoMuxer.h"
#include "SPrivateTempFolder.h"
#include "SWorkerTask.h"

#include <string>

namespace {

bool Mux(const juce::File& audio, const juce::File& video, const juce::File& movie, int* writeErrno,
         const std::atomic<bool>* stop)
{
    CVideoMuxer muxer;
    muxer.SetStopFlag(stop);
    const bool opened =
        muxer.Open(audio.getFullPathName(), video.getFullPathName(), movie.getFullPathName()) == CVideoMuxer::kOpenOK;
    const bool copied = opened && muxer.CopyAll();
    // Close runs even after a failed open or copy, and its own result counts too. The error number
    // is read after it, so that a write failing during Close can be included.
    const bool closed = muxer.Close();
    muxer.ClearOutputName();
    if (writeErrno)
        *writeErrno = muxer.WriteErrno();
    return opened && copied && closed;
}

} // namespace

bool SSoundtrackVideoMux::TakesPCM(const juce::File& video)
{
    // JUCE returns the extension with its leading dot, hence the dots in the comparison.
    const juce::String extension = video.getFileExtension();
    return extension.equalsIgnoreCase(".avi") || extension.equalsIgnoreCase(".wmv");
}

bool SSoundtrackVideoMux::Join(const juce::File& soundtrack, const juce::File& video, const juce::File& movie,
                               int* writeErrno, const std::atomic<bool>* stop)
{
    // Cleared first, so that the returns before Mux, a failed encoding among them, report 0.
    if (writeErrno)
        *writeErrno = 0;
    if (!soundtrack.existsAsFile() || !video.existsAsFile())
        return false;
    if (TakesPCM(video))
        return Mux(soundtrack, video, movie, writeErrno, stop);
    // Folders that joins which were killed left behind go first.
    SPrivateTempFolder::RemoveStale("tf-mux");
    // The encoded file lies in this folder, so the object must live until Mux has read it.
    const SPrivateTempFolder folder("tf-mux");
    const std::string encoded = folder.MakeFile("soundtrack-", ".mp4");
    if (encoded.empty())
        return false;
    const juce::File aac(encoded);
    CMFAudioEncoder encoder;
    encoder.SetStopFlag(stop);
    // A failed or stopped encoding skips the join.
    return encoder.EncodeToAAC(soundtrack, aac, 0) && Mux(aac, video, movie, writeErrno, stop);
}

bool SSoundtrackVideoMux::JoinAway(const juce::File& soundtrack, const juce::File& video, const juce::File& movie,
                                   SProgressBoxBase* box, int* writeErrno, bool* cancelled)
{
    // The job writes to these locals by reference, so Run must not return before the job has
    // ended.
    std::atomic<bool> stopped{false};
    int error = 0;
    const bool joined = SWorkerTask::Run(
        [&](const std::atomic<bool>& stop) {
            const bool made = Join(soundtrack, video, movie, &error, &stop);
            stopped = stop.load();
            return made;
        },
        box);
    if (writeErrno)
        *writeErrno = error;
    // A stop raised too late to prevent the movie does not count as a cancel.
    if (cancelled)
        *cancelled = !joined && stopped;
    return joined;
}
