// The error codes that sound-engine operations write into their int& error
// argument. 0 is success; the engine reports every failure as a bool result
// plus one of these codes, and the interface thread turns them into messages.
#pragma once

#include <cerrno>

namespace CEngineError {
enum : int {
    kNone = 0,
    kNoReader = 1,       // no reader can read the file (or it is empty); no audio writer (render)
    kEmptyPath = 2,      // an empty file path; a render destination that cannot be opened
    kBadXml = 3,         // XML text that does not parse
    kBadSampleRate = 4,  // a sample rate that is not supported or cannot be played
    kNoOutputDevice = 5, // no audio output device
    kMuxFailed = 7,      // muxing into a video failed
    kDiskFull = 8,       // a render ran out of room on the destination's volume
    kNoPermission = 9,   // a render may not write into the destination's folder
    kReadOnlyVolume = 10, // the destination's volume is mounted read-only
    kDeviceLost = 11      // the output device closed or stopped taking buffers under a play
};

// The code of a write that failed with the system error `errnoValue`:
// kDiskFull, kNoPermission or kReadOnlyVolume where the reason is one of
// those, else `otherwise`.
inline int fromErrno(int errnoValue, int otherwise)
{
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // the file passed the largest size the volume or the process allows
        return kDiskFull;
    case EACCES:
    case EPERM:
        return kNoPermission;
    case EROFS:
        return kReadOnlyVolume;
    default:
        return otherwise;
    }
}
} // namespace CEngineError
