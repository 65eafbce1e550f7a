// SErrorCodes: the result codes of the whole system, in one place.
//
// Operations that report more than success or failure return one of these
// (0 success, negative values failures). The negative values are the classic
// Mac OS numbers, the 200s and 300s the system's own; stored files, logs and
// peers see the numbers, so none of them may change. The message box turns
// each code into the text the user reads; kUserCanceledErr is never shown.
//
// Codes of other numberings keep their own names where they live: SQLite's
// results, the registry layer's system errors (WReg), HTTP status codes.
#pragma once

#include <cerrno>
#include <cstdint>

enum EErrorCode : int32_t {
    kNoErr = 0,
    // A request the callee refused (bad state, a move that did not happen).
    kRefusedErr = -1,
    kWriteErr = -20,                  // a file could not be written
    kDiskFullErr = -34,               // no room left on the volume
    kVolumeNotFoundErr = -35,         // no such volume
    kIOErr = -36,                     // the device failed to read or write
    kEndOfFileErr = -39,              // the data ended before it should have
    kFileNotFoundErr = -43,           // no such file, or not one that can be opened
    kFileLockedErr = -45,             // the file is locked or read-only
    kVolumeLockedErr = -46,           // the volume is read-only
    kFileBusyErr = -47,               // the file is in use
    kFileExistsErr = -48,             // a file of that name exists already
    kFileOpenForWriteErr = -49,       // the file is open for writing elsewhere
    kParamErr = -50,                  // a bad argument
    kWritePermissionErr = -61,        // no permission to write the file or into its folder
    kMemoryFullErr = -108,            // out of memory
    kUserCanceledErr = -128,          // the user cancelled: never reported
    kResourceMissingErr = -192,       // a resource of the program is missing
    kBadSoundFileErr = -208,          // sound data that cannot be decoded
    kBadCompressionErr = -223,        // a codec refused the data or its settings
    kBadPublicMovieAtomErr = -2002,   // a movie file whose boxes are damaged
    kCantFindHandlerErr = -2003,      // a file no media reader can open
    kCantOpenHandlerErr = -2004,      // no handler could open the media
    kInvalidMediaErr = -2008,         // media of a kind that cannot be used
    kInvalidTrackErr = -2009,         // no such track, or not one of this movie
    kInvalidMovieErr = -2010,         // no movie is open
    kInvalidAtomErr = -2021,          // no such atom
    kInvalidAtomContainerErr = -2022, // damaged atom container bytes
    kNoMovieDataErr = -2048,          // the file holds no movie data
    kNoCodecErr = -8961,              // no codec for the media's format

    // The system's own codes.
    kNotAnAudioFileErr = 200,
    kQuickTimeNotInstalledErr = 201,
    kQuickTimeNeedsUpdatingErr = 202,
    kQuickTimeInstalledIncorrectlyErr = 203,
    kActiveMovieCantOpenFileErr = 204,
    kActiveMovieCantSaveErr = 205,
    kActiveMovieCantCombineAudioErr = 206,
    kCantOpenOnlineHelpErr = 207,
    kSystemTooOldErr = 209,
    kMissingPurchaseComponentsErr = 210,
    kExportFailedErr = 211,
    kProtectedMediaTypeErr = 212,
    kCantOpenFileErr = 213,
    // Codes without a text of their own: the user sees only the code and the
    // caller's tag.
    kTagOnly1Err = 300,
    kTagOnly2Err = 301,
    kTagOnly3Err = 302,
};

// The code of a write that failed with the system error errnoValue when the
// reason is one the user can act on: a full disk (or a file larger than the
// volume or the process allows), no permission, a read-only volume; any
// other error gives otherwise.
inline int32_t ErrorCodeFromErrno(int errnoValue, int32_t otherwise)
{
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kDiskFullErr;
    case EACCES:
    case EPERM:
        return kWritePermissionErr;
    case EROFS:
        return kVolumeLockedErr;
    default:
        return otherwise;
    }
}
