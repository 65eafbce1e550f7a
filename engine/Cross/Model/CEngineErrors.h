// The error codes that sound-engine operations write into their int& error
// argument. 0 is success; the engine reports every failure as a bool result
// plus one of these codes, and the interface thread turns them into messages.
#pragma once

namespace CEngineError {
enum : int {
    kNone = 0,
    kNoReader = 1,       // no reader can read the file (or it is empty); no audio writer (render)
    kEmptyPath = 2,      // an empty file path; a render destination that cannot be opened
    kBadXml = 3,         // XML text that does not parse
    kBadSampleRate = 4,  // a sample rate that is not supported or cannot be played
    kNoOutputDevice = 5, // no audio output device
    kMuxFailed = 7       // muxing into a video failed
};
} // namespace CEngineError
