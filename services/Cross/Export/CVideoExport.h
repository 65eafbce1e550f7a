// CVideoExport: what the sound engine reaches of the export library for its
// video work, without linking it: the extraction of a video's sound (for the
// video soundtrack and the video render's own sound) and the muxing of a
// video render's sound with the picture of its video source.
//
// RegisterWithEngine installs both in the engine (CVideoAudioExtraction,
// CVideoRenderMux); the application calls it once at start-up, before any
// mixer renders or adds a video soundtrack.
#pragma once

#include <string>

class CAudioRenderInfo;

class CVideoExport {
public:
    // Writes a movie at info.destination(): the picture of info.videoSource()
    // with the sound of audioPath (a WAV file), in the container the
    // destination's extension names. False with error 7 when it cannot be
    // made (no movie is left then; an earlier one stays as it was).
    static bool RenderVideoFile(const std::wstring& audioPath, const CAudioRenderInfo& info, int& error);
    static void RegisterWithEngine();
};
