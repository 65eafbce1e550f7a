// CVideoExport: what the sound engine reaches of the export library for its
// video work, without linking it: the extraction of a video's sound (for the
// video soundtrack and the video render's own sound) and the muxing of a
// video render's sound with the picture of its video source.
//
// RegisterWithEngine installs both in the engine (CVideoAudioExtraction,
// CVideoRenderMux); the application calls it once at start-up, before any
// mixer renders or adds a video soundtrack.
//
// An object of the class carries a progress callback, which the unit keeps
// for the whole process (the last object made sets it): the extraction run
// through an object reports its title and its percentage through it. The
// FFmpeg option builders and text utilities of the unit are those of
// CVideoExportOptions.h.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

class CAudioRenderInfo;

class CVideoExport {
public:
    // Receives texts such as "Extracting Video's Audio... 40%", on the
    // thread that runs the operation, with the context given.
    using ProgressCallback = void (*)(const juce::String& text, void* context);

    CVideoExport(ProgressCallback callback, void* context);
    virtual ~CVideoExport() = default;
    CVideoExport(const CVideoExport&) = delete;
    CVideoExport& operator=(const CVideoExport&) = delete;

    // Writes the sound of the video into destination as a 16-bit stereo WAV
    // at sampleRate, reporting through the progress callback; true when the
    // whole sound was written, else error (when given) holds the code of
    // VideoSoundExtractor and no file is left.
    bool ExtractAudioFromVideoFile(const std::wstring& video, const std::wstring& destination, int sampleRate,
                                   int* error);

    // Writes a movie at info.destination(): the picture of info.videoSource()
    // with the sound of audioPath (a WAV file), in the container the
    // destination's extension names. False with error 7 when it cannot be
    // made (no movie is left then; an earlier one stays as it was).
    static bool RenderVideoFile(const std::wstring& audioPath, const CAudioRenderInfo& info, int& error);
    static void RegisterWithEngine();

private:
    juce::String m_Reserved1, m_Reserved2, m_Reserved3;
};
