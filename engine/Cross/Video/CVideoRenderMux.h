// How the sound engine turns the audio of a video render (render type 4)
// into a movie: the rendered soundtrack is joined with the picture of the
// render's video source into the render's destination. The muxing lives in
// the export library, which the engine does not link: that library registers
// it here when the application starts, and the render thread calls it through
// this class.
//
// The registered function runs on the caller's thread (the render thread);
// registering and calling may happen on any thread (a lock guards the
// function, not the muxing).
#pragma once

#include <functional>
#include <string>

class CAudioRenderInfo;

class CVideoRenderMux {
public:
    // Joins the sound of audioPath (a WAV file) with the picture of
    // info.videoSource() into info.destination(); true when the movie is
    // complete. On failure error holds a code and no movie is left.
    using Muxer = std::function<bool(const std::wstring& audioPath, const CAudioRenderInfo& info, int& error)>;

    // Code given when no muxer is registered (muxing into a video failed).
    static constexpr int kNoMuxer = 7;

    // Installs the muxer (an empty function removes it).
    static void setMuxer(Muxer muxer);
    static bool hasMuxer();

    static bool renderVideoFile(const std::wstring& audioPath, const CAudioRenderInfo& info, int& error);
};
