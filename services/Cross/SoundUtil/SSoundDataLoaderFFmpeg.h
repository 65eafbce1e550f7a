// SSoundDataLoaderFFmpeg: a sound-data loader over FFmpeg for the files the
// engine's readers do not read: the sound of movies (MP4, MOV, ...) and
// compressed audio such as MP3 or AAC. It decodes the file's best audio
// stream, and libswresample folds it to two float channels at the loader's
// rate (0 at construction: the stream's own rate).
//
// Reading is sequential: a segment that starts where the last one ended
// continues the decoding; one that starts earlier decodes again from the
// beginning and drops what lies before it. The length is the one the file
// declares; reading ends where the decoder ends. Only the file itself is read
// (no network or other protocols).
//
// One thread (the task's); the loader owns its FFmpeg objects.
#pragma once

#include "SSoundDataLoader.h"

#include <memory>
#include <vector>

class SSoundDataLoaderFFmpeg : public SSoundDataLoader {
public:
    SSoundDataLoaderFFmpeg() = default;
    SSoundDataLoaderFFmpeg(const SFileSpec& file, unsigned long sampleRate);
    ~SSoundDataLoaderFFmpeg() override;

    // Sets the file, then opens it.
    bool OpenMovieFile(const SFileSpec& file);
    // Closes the file and forgets it.
    void ClearMovie();

protected:
    bool LoadSource() override;
    STime LoadSegmentData(SSoundPackageFloat& package, const SRangeTime& range) override;

private:
    struct State;
    // Decodes until at least frames are pending or the stream ends.
    bool Fill(size_t frames);
    // Drops pending frames from the front.
    void Consume(size_t frames);

    std::unique_ptr<State> m_pState;
    int32_t m_RequestedRate = 0;
};
