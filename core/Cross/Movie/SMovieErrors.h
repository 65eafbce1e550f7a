// The result codes of the movie layer: the system's codes (SErrorCodes.h)
// under the names the movie classes use, as shorts. 0 is success; every
// failure is negative, except where a caller documents its own positive code.
#pragma once

#include "SErrorCodes.h"

namespace SMovieErrors {

enum : short {
    kNoErr = ::kNoErr,
    kWritErr = ::kWriteErr,
    kIOErr = ::kIOErr,
    kFileNotFoundErr = ::kFileNotFoundErr,
    kParamErr = ::kParamErr,
    kMemFullErr = ::kMemoryFullErr,
    kUserCanceledErr = ::kUserCanceledErr,
    kResNotFoundErr = ::kResourceMissingErr,
    kBadPublicMovieAtomErr = ::kBadPublicMovieAtomErr,
    kCantFindHandlerErr = ::kCantFindHandlerErr,
    kInvalidTrackErr = ::kInvalidTrackErr,
    kInvalidMovieErr = ::kInvalidMovieErr,
    kInvalidAtomErr = ::kInvalidAtomErr,
    kInvalidAtomContainerErr = ::kInvalidAtomContainerErr,
    kNoCodecErr = ::kNoCodecErr,
};

} // namespace SMovieErrors
