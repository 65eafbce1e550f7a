// SVideoFileCheck: whether a file can be the reference video of a project,
// asked before the program puts it beside the timeline or asks about its sound.
//
// The check opens the file through FFmpeg's readers only (a file is read from
// itself, never from the network) and looks for a picture stream with a
// decoder: it reads the file's head, not the whole file. Any thread; it holds
// nothing between calls.
#pragma once

class SFileSpec;

class SVideoFileCheck {
public:
    enum Result {
        kVideo = 0,     // a picture stream that can be decoded
        kMissing = 1,   // no regular file at the path
        kNotMedia = 2,  // no reader accepts the file, or its streams cannot be read
        kNoPicture = 3, // media, but without a picture (sound only, for one)
        kNoDecoder = 4, // a picture in a coding no decoder here reads
    };

    static Result Check(const SFileSpec& file);
};
