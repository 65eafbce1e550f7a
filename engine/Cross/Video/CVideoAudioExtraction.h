// How the sound engine extracts the sound of a video into a WAV file (for the
// video soundtrack of a render). The extractor itself lives in the export
// library, which the engine does not link: that library registers it here
// when the application starts, and the engine calls it through this class.
//
// Paths are wide strings as the engine holds them. The registered function
// runs on the caller's thread; registering and calling may happen on any
// thread (a lock guards the function, not the extraction).
#pragma once

#include <functional>
#include <string>

class CVideoAudioExtraction {
public:
    // Writes the video's sound into wavPath as 16-bit stereo at sampleRate;
    // true when the whole sound was written. On failure error holds a code.
    using Extractor =
        std::function<bool(const std::wstring& videoPath, const std::wstring& wavPath, int sampleRate, int& error)>;

    // Code given when no extractor is registered.
    static constexpr int kNoExtractor = 7;

    // Installs the extractor (an empty function removes it).
    static void setExtractor(Extractor extractor);
    static bool hasExtractor();

    static bool extractAudioFromVideoFile(const std::wstring& videoPath, const std::wstring& wavPath, int sampleRate,
                                          int& error);
};
