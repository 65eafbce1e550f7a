// SSoundStretch: renders a tempo-, rate- or pitch-changed copy of an audio
// file into a 16-bit stereo WAV file through SoundTouch.
//
// The input is read in segments of 0.1 s (through the engine's reader, or
// FFmpeg for files the engine does not read) and the output drained after
// every segment, so memory stays small whatever the file's length. The copy
// is written to a temporary file beside the output and renamed into place
// only when it is complete: a stretch that fails (an unreadable or empty
// input, a full disk, an unwritable folder, settings outside the range the
// stretch dialog allows) or that the user cancels returns false and leaves
// no output behind, and an older output stays as it was.
//
// Runs on the caller's thread until the file is written; the progress box,
// when given, shows progress and carries the cancel request.
#pragma once

#include "SFileSpec.h"
#include "SRangeTime.h"
#include "SStretchSettings.h"

#include <memory>

class SProgressBoxBase;
class SSoundDataLoader;

class SSoundStretch : public SStretchSettings {
public:
    // Segment length of the walk, as a 32-bit float (0.10000000149 s).
    static constexpr float kSegmentSeconds = 0.1f;
    // Frames taken from SoundTouch per write: 32 KB of 16-bit stereo, so a stretch costs few system calls.
    static constexpr unsigned kOutputBlockFrames = 8192;

    // The whole file (range start -1).
    SSoundStretch();
    SSoundStretch(const SFileSpec& input, const SRangeTime& range, const SFileSpec& output);
    ~SSoundStretch() override;

    void SetInputFile(const SFileSpec& file) { m_Input = file; }
    void SetOutputFile(const SFileSpec& file) { m_Output = file; }
    const SFileSpec& GetInputFile() const { return m_Input; }
    const SFileSpec& GetOutputFile() const { return m_Output; }
    void SetRange(const SRangeTime& range) { m_Range = range; }

    // Renders the changed audio of the range into the output file. Without a
    // progress box it runs quietly. True when the whole copy was written.
    bool Stretch(SProgressBoxBase* progress = nullptr);

    // A loader for the file at its own rate: the engine's reader when it
    // reads the file, else FFmpeg; null when neither finds audio in it.
    static std::unique_ptr<SSoundDataLoader> MakeLoader(const SFileSpec& file);

private:
    SFileSpec m_Input;
    SFileSpec m_Output;
    SRangeTime m_Range;
};
