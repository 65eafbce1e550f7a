/*
 * Runs audio through a chain: a loader fills the package, the package is interleaved, SoundTouch
 * changes it and the drain step writes the result to the WAV writer. The inherited settings are
 * handed to SoundTouch once at the start, so they must be set before Stretch is called. The loop
 * ends at the last segment, at a read that brings nothing, on cancel or on a write error. Finish
 * on the writer is reached only when there was no cancel, no error and some data.
 */
#include "SSoundStretch.h"

#include "SProgressBoxBase.h"
#include "SSegmentedRange.h"
#include "SSoundDataLoaderFFmpeg.h"
#include "SSoundDataLoaderJuce.h"
#include "SStringPak.h"
#include "SText.h"
#include "WavOutFile.h"

#include <SoundTouch.h>

#include <vector>

// A start of -1 is the mark for the whole file; Stretch compares with exactly this value, and the
// end then plays no part.
SSoundStretch::SSoundStretch() : m_Range(STime(-1.0), STime(0.0)) {}

SSoundStretch::SSoundStretch(const SFileSpec& input, const SRangeTime& range, const SFileSpec& output)
    : m_Input(input), m_Output(output), m_Range(range)
{
}

SSoundStretch::~SSoundStretch() = default;

std::unique_ptr<SSoundDataLoader> SSoundStretch::MakeLoader(const SFileSpec& file)
{
    // A reader counts as usable when it reports a length above 0, so an unreadable file and an
    // empty one both move on to the next reader.
    std::unique_ptr<SSoundDataLoader> loader = std::make_unique<SSoundDataLoaderJuce>(file, 0);
    if (loader->GetLength().GetDoubleValue() > 0.0)
        return loader;
    loader = std::make_unique<SSoundDataLoaderFFmpeg>(file, 0);
    if (loader->GetLength().GetDoubleValue() > 0.0)
        return loader;
    return nullptr;
}

bool SSoundStretch::Stretch(SProgressBoxBase* progress)
{
    // Checked before the writer is created, so a refused request doesn't touch the output.
    if (!m_Input.IsValid() || !m_Output.IsValid() || !IsAllowable())
        return false;
    const std::unique_ptr<SSoundDataLoader> loader = MakeLoader(m_Input);
    if (!loader)
        return false;
    const STime length = loader->GetLength();
    const int32_t rate = loader->GetSampleRate();

    soundtouch::SoundTouch touch;
    touch.setSampleRate(uint32_t(rate));
    touch.setChannels(2);
    // The units differ: setTempo takes a ratio where 1.0 means unchanged, while setRateChange
    // takes a percentage where 0 means unchanged.
    touch.setTempo(GetTempoChange());
    touch.setPitchSemiTones(int(GetPitchChange()));
    touch.setRateChange(GetRateChange());

    SRangeTime range = m_Range;
    if (m_Range.GetStart().GetDoubleValue() == -1.0)
        range = SRangeTime(STime(0.0), length);
    // The negated form also refuses a length that is not a number. Past this point the length can
    // be a divisor in the progress calculation.
    if (!(range.GetLength().GetDoubleValue() > 0.0))
        return false;
    SSegmentedRange segments(range);
    segments.SetSegmentLength(STime(kSegmentSeconds));
    SSoundPackageFloat package;

    if (progress) {
        SString task;
        if (SText* text = SText::Get())
            if (const auto strings = text->GetStringPak("Cross\\SoundUtil\\SSoundStretch"))
                task = strings->GetString("SOUNDSTRETCH_PROGRESS");
        task += m_Input.GetFileName();
        progress->SetTaskMessage(task);
        progress->Begin();
        progress->SetMaximumValue(segments.GetSegmentCount());
    }

    WavOutFile out(m_Output.GetPath().ToUTF8(), rate, 16, 2);
    std::vector<float> block(size_t(kOutputBlockFrames) * 2);
    std::vector<float> interleaved;
    bool canceled = false;
    bool flushed = false;
    bool ended = out.Error() != 0;
    // Empties SoundTouch's output queue into the file. SoundTouch counts frames but the writer
    // counts single samples, hence got * 2: 8192 frames are 16384 values. A failed write sets
    // ended, which stops this loop and the outer one.
    const auto drain = [&] {
        unsigned got = 0;
        while (!ended && (got = touch.receiveSamples(block.data(), kOutputBlockFrames)) > 0)
            ended = out.write(block.data(), int(got * 2)) != 0;
    };
    while (!ended) {
        const SRangeTime& segment = segments.NextSegment();
        const STime read = loader->LoadSegment(package, segment);
        // Not a cancel: the flush after the loop still saves what SoundTouch holds.
        if (read.GetDoubleValue() <= 0.0)
            break;
        if (progress && progress->UserHasCanceled()) {
            canceled = true;
            break;
        }
        // The loader may deliver another length than was asked for, so the walk gets the real one
        // before it is asked whether this was the last segment.
        segments.SetSegmentLength(read);
        package.GetInterleaved(interleaved);
        if (interleaved.empty())
            break;
        touch.putSamples(interleaved.data(), package.GetFrameCount());
        const bool last = segments.IsLastSegment();
        if (last) {
            // SoundTouch holds back samples until it has enough input to process. The flush pushes
            // them out, and it has to precede the drain so that they reach the file.
            touch.flush();
            flushed = true;
        }
        drain();
        if (progress) {
            // Based on the segment's start, so the display stops short of 100: in a 10 s range the
            // segment that starts at 9.9 s shows 99.
            const double done =
                (segment.GetStart() - range.GetStart()).GetDoubleValue() / range.GetLength().GetDoubleValue() * 100.0;
            SString message;
            message.FormatArgs(u"Stretching: %2.0f%% complete", {done});
            progress->SetProgressMessage(message);
            progress->StepCurrentValue();
        }
        if (last)
            break;
    }
    // Audio that ended before the declared length: its last samples still count.
    if (!canceled && !flushed && out.Error() == 0) {
        touch.flush();
        drain();
    }
    // Reached after a cancel or an error as well, so a box that was begun is also finished.
    if (progress)
        progress->Finish();
    if (canceled || out.Error() != 0 || out.DataBytes() == 0)
        return false; // the writer leaves nothing behind
    return out.Finish() == 0;
}
