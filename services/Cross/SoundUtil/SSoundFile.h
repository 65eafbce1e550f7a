// SSoundFile: one open audio file of the system (a cue's main file, one layer
// of a multi-layer cue, a cue preview, a hit file or a file of the user's).
//
// Carries what the rest of the system needs to show, place and play the file:
// its path, length (seconds, from a 64-bit frame count) and sample rate, its
// display name, its usage flags (base SSoundFileFlags), its tempo and pitch
// change (base SStretchSettings), the cue's blocking when it is a cue, its
// child layer files and the count of timeline elements that use it.
//
// Opening probes the file through the sound engine's readers, so a file is
// open here exactly when the engine can play it. The probe's codes are the
// engine's: 1 no reader reads the file (or it holds no audio, or it is no
// regular file), 2 empty path.
//
// Ownership: the sound-file manager creates, registers and closes sound files;
// a layer file is owned by its parent's layer vector. The blocking belongs to
// the blocking manager (a stretched one to the pointer the file keeps) and is
// not deleted here; a blocking that names this file as its own forgets it when
// the file goes. Timeline elements keep plain
// pointers and count themselves with IncrementRefCount/DecrementRefCount.
//
// Threads: the interface thread; the waveform loader reads the path and the
// length and fills the summary while it holds the manager's lock.
#pragma once

#include "SFileSpec.h"
#include "SSoundFileFlags.h"
#include "SStretchSettings.h"
#include "SString.h"
#include "STime.h"
#include "SWaveDataSummary.h"

#include <cstdint>
#include <memory>
#include <vector>

class SCueBlockingInfo;
class SSeqTrackEdit;
class SSoundFile;

using SSoundFilePtr = std::shared_ptr<SSoundFile>;
using SSoundFileVector = std::vector<SSoundFilePtr>;

class SSoundFile : public SStretchSettings, public SSoundFileFlags {
public:
    // What the engine's probe found; all zero for a file it cannot read.
    struct ProbeResult {
        int32_t sampleRate = 0;
        int64_t numFrames = 0;
        uint32_t numChannels = 0;
        uint32_t bitsPerSample = 0;
    };

    SSoundFile();
    ~SSoundFile() override;
    SSoundFile(const SSoundFile&) = delete;
    SSoundFile& operator=(const SSoundFile&) = delete;

    // The probe's codes.
    static constexpr int16_t kProbeUnreadable = 1;
    static constexpr int16_t kProbeEmptyPath = 2;

    // Sets the path and probes the file; 0 when the engine can play it, else
    // the probe's code (1 or 2). Rate and length are stored either way.
    int16_t Open(const SFileSpec& file);
    // Probes a file without touching this object: 0, 1 or 2 as for Open.
    static int16_t Probe(const SFileSpec& file, ProbeResult& result);

    // Sets the path; names the file after it while it has no name.
    void SetFile(const SFileSpec& file);
    const SFileSpec& GetFile() const { return m_File; }
    // For placeholders of missing files.
    void SetFileLength(const STime& length) { m_FileLength = length; }
    // The file is gone: it is a placeholder of its length from now on (Open
    // takes it up again).
    void SetMissing() { m_bOpen = false; }
    const STime& GetFileLength() const { return m_FileLength; }
    // Length in frames at the file's own rate, as the probe found it.
    int64_t GetNumFrames() const { return m_NumFrames; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    uint32_t GetNumChannels() const { return m_NumChannels; }
    bool IsFileOpen() const { return m_bOpen; }

    // The name; for a stretched or pitched file followed by a blank and the
    // description of the change at the cue's tempo (0 without blocking).
    SString GetDisplayName() const;
    void SetDisplayName(const SString& name);
    // The name as set, without the stretch description.
    const SString& GetName() const { return m_DisplayName; }

    // Layers: the display name of the n-th (1-based) layer, empty when out of range.
    SString GetLayerName(unsigned long n) const;
    unsigned long NumberOfChildLayers() const { return m_pLayers ? m_pLayers->size() : 0; }
    // The layer vector, created empty on first call.
    SSoundFileVector* GetCreateFileVector();
    const SSoundFileVector* GetFileVector() const { return m_pLayers.get(); }
    bool IsMultiLayerParentFile() const { return m_pLayers && !m_pLayers->empty(); }
    bool IsLayerFile() const { return m_LayerNumber > 0; }
    uint32_t GetLayerNumber() const { return m_LayerNumber; }
    void SetLayerNumber(uint32_t number) { m_LayerNumber = number; }

    // The cue's blocking (not owned); a non-null blocking names the file.
    void SetBlocking(SCueBlockingInfo* blocking);
    // The same for a blocking handed out by the blocking manager: the file keeps
    // the pointer, so that a stretched blocking (owned by it) lives as long as
    // the file, and records itself as the blocking's sound file.
    void SetBlocking(const std::shared_ptr<SCueBlockingInfo>& blocking);
    SCueBlockingInfo* GetBlocking() const { return m_pBlocking; }
    bool HasBlocking() const;

    int32_t GetCueID() const { return m_CueID; }
    void SetCueID(int32_t id) { m_CueID = id; }
    uint32_t GetIconNum() const { return m_IconNum; }
    void SetIconNum(uint32_t icon) { m_IconNum = icon; }

    // Whether a waveform summary was asked for; true only for an open file.
    bool GetShouldLoadWaveData() const { return m_bWaveData && m_bOpen; }
    void SetShouldLoadWaveData(bool on) { m_bWaveData = on; }
    // The waveform summary (441 frames per second) in its current state.
    SWaveDataSummary& GetWaveData() { return m_WaveData; }
    const SWaveDataSummary& GetWaveData() const { return m_WaveData; }
    // The same; the first call asks for the summary to be computed (queues
    // every file that wants one). Views redraw on message 27.
    SWaveDataSummary& GetWaveDataOrQueueFile();

    // The file's own element track (the bin window's elements), named like the file.
    SSeqTrackEdit* GetTrack() const { return m_pTrack.get(); }
    // Fill the element track with one block element per block of the cue
    // (only for a file whose blocking holds blocks), or with one element over
    // the whole file. The elements of the file's own track never count as
    // references: the reference count is where it was before.
    void MakeElementsFromCueBlocking();
    void MakeElementsFromFile();

    // Timeline elements that use the file; no bound check.
    void IncrementRefCount() { ++m_RefCount; }
    void DecrementRefCount() { --m_RefCount; }
    int32_t RefCount() const { return m_RefCount; }

protected:
    // Probes and stores rate and length only (no path, name or open flag).
    int16_t OpenForSoundEngine(const SFileSpec& file);

private:
    void StoreProbe(const ProbeResult& probe);

    std::unique_ptr<SSeqTrackEdit> m_pTrack;
    SCueBlockingInfo* m_pBlocking = nullptr;
    std::shared_ptr<SCueBlockingInfo> m_BlockingHold;
    SString m_DisplayName;
    SFileSpec m_File;
    uint32_t m_IconNum = 0;
    std::unique_ptr<SSoundFileVector> m_pLayers;
    uint32_t m_LayerNumber = 0;
    int32_t m_CueID = 0;
    bool m_bOpen = false;
    STime m_FileLength;
    int64_t m_NumFrames = 0;
    uint32_t m_SampleRate = 0;
    uint32_t m_NumChannels = 0;
    bool m_bWaveData = false;
    SWaveDataSummary m_WaveData{SWaveDataSummary::kDefaultFramesPerSecond};
    int32_t m_RefCount = 0;
};
