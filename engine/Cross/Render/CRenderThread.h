// Drains the mixer's rings into audio files during an offline render, in the
// place of the device callback: the file-read thread (and, for a mixed
// render, the mixer thread) fill the rings as fast as they can, and this
// thread writes what they hold. Every file holds the render's whole length:
// when the material ends before it, the rest is silence.
//
// Every file is written under a temporary name in its destination folder and
// renamed over the destination only when the whole render succeeded; a
// cancelled or failed render removes its temporary files, so it leaves no
// file behind (an existing destination stays as it was).
//
// Temporaries are named "." + the destination's name + "." + 12 hexadecimal
// digits + ".part" (the name cut short so that the whole stays within the file
// system's 255 bytes). A render holds an exclusive advisory lock (flock) on
// each of its temporaries while it writes them, and the kernel drops it when
// the process dies: a temporary of that naming that can be locked belongs to
// no running render (a render that was killed or crashed left it), and the
// next render into that folder removes it.
//
// The audio of a video render (render type 4) is rendered into one stereo WAV
// file in a temporary folder; the thread then mixes the video's own sound in
// when the render asks for it, hands the result to the registered video
// muxing (CVideoRenderMux), which writes the movie at the render's
// destination, and deletes its temporary files whatever happened.
//
// The mixer opens the files (open) on the message thread before it starts
// the thread; progress, message and result are read from any thread.
#pragma once

#include "CAudioRenderInfo.h"
#include "CAudioSignal.h"
#include "CResampler.h"
#include "RingBuffer.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CRenderThread : public juce::Thread, private CResampler::Source {
public:
    // The result code of a cancelled render.
    static constexpr int kCancelled = -128;

    // One output file: its destination and how many of the ring's channels
    // (taken in order) it receives.
    struct FileSpec {
        juce::File destination;
        int channels = 2;
    };

    // rings: the four rings drained in turn (channels = the sum of the
    // files' channels); dataReady is raised by their writer after each ring
    // written; drained is called after each ring emptied. totalFrames: the
    // frames each file receives, at the render rate. When sessionRate differs
    // from the render rate the rings hold session-rate frames and this
    // thread converts them (renders of separate tracks).
    CRenderThread(const CAudioRenderInfo& info, RingBuffer<float>* const* rings, CAudioSignal& dataReady,
                  std::function<void()> drained, std::int64_t totalFrames, int sessionRate);
    ~CRenderThread() override;

    // Removes the temporaries that earlier renders left in each destination's
    // folder, then creates a writer for every file on a temporary name beside
    // its destination. False with code 1 (no writer for the file type), 8, 9
    // or 10 (the volume is full, the folder may not be written, the volume is
    // read-only) or 2 (any other reason the destination cannot be written);
    // nothing is left on disk then.
    bool open(const std::vector<FileSpec>& files, int& error);
    // Before the start: the rings will hold nothing (no material lies in the
    // range); every file is silence of the whole length.
    void setNoMaterial() { m_MaterialEnded = true; }

    void run() override;
    // Asks the render to stop and wakes it; the thread removes its files.
    void cancel();

    // True with code 0 when finished; false with -128 when cancelled; 8, 9
    // or 10 when a file could not be written or renamed into place because
    // the volume is full, the folder may not be written or the volume is
    // read-only, 2 for any other reason; for a video render the muxing's
    // code (7).
    bool result(int& error) const;
    // Percent, 0 to 100.
    float progress() const { return m_Progress.load(); }
    juce::String message() const;
    const CAudioRenderInfo& renderInfo() const { return m_Info; }
    juce::StringArray destinations() const;

    // Where the file of track `index` of `count` goes: the destination itself
    // for a single file, else "<name> <n> <track name>.<ext>" beside it.
    static juce::File trackFile(const juce::File& destination, int index, int count, const juce::String& trackName);

    // The temporary a render writes for destination (a fresh random part each call).
    static juce::File temporaryFile(const juce::File& destination);
    // Whether a file name is of the temporaries' naming.
    static bool isTemporaryName(const juce::String& name);
    // Removes the temporaries in folder that no running render holds; the
    // number removed.
    static int removeStaleTemporaries(const juce::File& folder);

private:
    class TemporaryStream;
    struct Output {
        Output();
        Output(Output&&) noexcept;
        Output& operator=(Output&&) noexcept;
        ~Output();
        FileSpec spec;
        juce::File temporary;
        // The writer writes through a forwarding stream, so that the file's
        // own stream outlives it and reports whether everything reached disk.
        std::unique_ptr<TemporaryStream> file;
        std::unique_ptr<juce::AudioFormatWriter> writer;
    };

    // Takes up to `frames` frames from the rings in turn into dest, waiting
    // for the writer; fewer only at the end of the material or on exit.
    int take(float* const* dest, int frames);
    void fill(float* const* channels, int frames) override;
    bool writeChunk(const float* const* channels, int frames);
    void setMessage(const juce::String& text);
    void finish(bool ok, int code);
    // Records the outcome: result, code, message and progress.
    void conclude(bool ok, int code);
    void removeTemporaries();
    // The code of the first failed write or rename (its system error), or
    // `otherwise` when none recorded one.
    int failureCode(int otherwise) const;
    // The video step of a video render, after the sound was written.
    void finishVideo();
    // Writes sound + the render's audio-from-video volume × extra into out,
    // as long as the longer of both. False when cancelled or not written.
    bool mixVideoSound(const juce::File& sound, const juce::File& extra, const juce::File& out);

    CAudioRenderInfo m_Info;
    RingBuffer<float>* const* m_Rings;
    CAudioSignal& m_DataReady;
    std::function<void()> m_Drained;
    std::int64_t m_TotalFrames;
    double m_Ratio;
    std::vector<Output> m_Outputs;
    int m_Channels = 0;
    int m_RingIndex = 0;
    bool m_MaterialEnded = false;
    std::vector<float*> m_At;
    CResampler m_Converter;

    std::atomic<float> m_Progress{0.0f};
    std::atomic<bool> m_Ok{true};
    int m_RenameError = 0; // system error of a failed rename into place
    std::atomic<int> m_Code{0};
    juce::CriticalSection m_MessageLock;
    juce::String m_Message;
};
