// What opening a document produced, and so how the project may be saved.
#pragma once

#include <cstdint>

enum eProjectSaveType : int32_t {
    kSaveTypeNone = -1,    // nothing was opened
    kSaveTypeProject = 0,  // a project file of this format
    kSaveTypeMovie = 1,    // a version-3 project kept in a movie
    kSaveTypeImported = 2, // a document imported from another format
    kSaveTypeEmbedded = 3  // a project read from a chunk of an audio file; no project file of its own
};
