// The result codes of the movie layer, numbered as the classic media
// platform numbers them so that callers and stored logs keep their meaning.
// 0 is success; every failure is negative, except where a caller documents
// its own positive code.
#pragma once

namespace SMovieErrors {

enum : short {
    kNoErr = 0,
    kWritErr = -20,
    kIOErr = -36, // a read or write that failed
    kFileNotFoundErr = -43,
    kParamErr = -50,
    kMemFullErr = -108,
    kUserCanceledErr = -128,
    kResNotFoundErr = -192,
    kBadPublicMovieAtomErr = -2002, // a movie file whose boxes are damaged
    kCantFindHandlerErr = -2003,    // a file no media reader can open
    kInvalidTrackErr = -2009,
    kInvalidMovieErr = -2010,
    kInvalidAtomErr = -2021,
    kInvalidAtomContainerErr = -2022, // damaged container bytes
    kNoCodecErr = -8961,
};

} // namespace SMovieErrors
