// seqprint: prints the track tree of a project file (".seq") or of the
// project embedded in a WAV or AIFF file ("TNR4" chunk), for tests and for
// users' bug reports.
//
//   seqprint <file>
//
// Opens the project as the program does (sound files it lists are opened
// when they are found; missing ones stay place holders) and prints the
// project's settings, then every track, element and point. The user's music
// library (the library database and block files in the user's data folder)
// is only read, where it can be: a cue's blocks come from it, so that a cue
// element is fitted as the program fits it. When it cannot be read, that is
// said on stderr, and each cue element shows the name and version the file
// holds. Exit status: 0 printed, 1 wrong use, 2 the project did not open (its
// result code is printed to stderr).
#include "REVODatabase.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SLibraryMgr.h"
#include "SProjectData.h"
#include "SProjectSaveType.h"
#include "SProjectTreePrinter.h"
#include "SRunModeInfo.h"
#include "SSoundFileMgr.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <project.seq | audio.wav | audio.aif>\n", argv[0]);
        return 1;
    }
    if (!REVODatabase::InitializeXMLFramework()) {
        std::fprintf(stderr, "the XML library does not start\n");
        return 2;
    }
    int status = 0;
    SString reason;
    if (!SLibraryMgr::Get()->InitializeReadOnly(reason))
        std::fprintf(stderr,
                     "seqprint: the music library is not read (%s): cue elements show the names and versions the "
                     "file holds\n",
                     reason.ToUTF8().c_str());
    {
        SProjectData project(SProjectData::kTemporaryProject);
        SRunModeInfo runMode;
        runMode.SetSuspendBlockingUI(true);
        eProjectSaveType saveType = kSaveTypeNone;
        const int16_t code = project.Open(SFileSpec(SString::FromUTF8(argv[1])), SBitFlags(0), saveType, &runMode);
        SBroadcast::Get()->BroadcastAllWaiting();
        if (code != 0) {
            std::fprintf(stderr, "%s: the project does not open (%d)\n", argv[1], code);
            status = 2;
        } else {
            std::fputs(SProjectTreePrinter::PrintProject(project).c_str(), stdout);
        }
    }
    SSoundFileMgr::Destroy();
    SBlockingMgr::Destroy();
    SLibraryMgr::Destroy();
    SBroadcast::Destroy();
    REVODatabase::TerminateXMLFramework();
    return status;
}
