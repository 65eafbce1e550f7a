// seqprint: prints the track tree of a project file (".seq") or of the
// project embedded in a WAV or AIFF file ("TNR4" chunk), for tests and for
// users' bug reports.
//
//   seqprint <file>
//
// Opens the project as the program does (sound files it lists are opened
// when they are found; missing ones stay place holders) and prints the
// project's settings, then every track, element and point. Exit status: 0
// printed, 1 wrong use, 2 the project did not open (its result code is
// printed to stderr).
#include "REVODatabase.h"
#include "SBroadcast.h"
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
    SBroadcast::Destroy();
    REVODatabase::TerminateXMLFramework();
    return status;
}
