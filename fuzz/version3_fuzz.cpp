// Version-3 projects from outside: the input is the contents of a movie's
// user data ('udta'), read as a version-3 project. Whatever the outcome, a
// refused project must be left exactly as it was, and a project that opens
// must be one the project file can save.
// Aborts when a refusal changed the project, when an opened project cannot
// be saved, or on any crash, leak or undefined behaviour.
#include "FuzzScratch.h"
#include "FuzzXML.h"
#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SLibraryMgr.h"
#include "SMovieEdit.h"
#include "SProjectData.h"
#include "SProjectTreePrinter.h"
#include "SQuickTime.h"
#include "SResult.h"
#include "SSoundFileMgr.h"
#include "SUserData.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = tf::fuzz::StartXML() && SQuickTime::Initialize_QuickTime(false, 0, false);
    if (!initialized || size > (1u << 20))
        return 0;
    SUserData userData;
    if (!userData.Parse(data, size))
        return 0;
    {
        SMovieEdit movie;
        movie.New();
        *movie.TheUserData() = userData;
        // Moved files are looked for beside this (missing) movie.
        const SFileSpec file(SString::FromUTF8((tf::fuzz::ScratchFolder::Get() / "old.mov").string()));
        SProjectData project;
        const std::string before = SProjectTreePrinter::PrintProject(project);
        SResult result;
        if (project.OpenOldSequenceFromMovie(movie, file, nullptr, &result) != 0) {
            if (SProjectTreePrinter::PrintProject(project) != before)
                std::abort();
        } else {
            REVODatabase document;
            if (project.PrepProjectForSave(document) != 0)
                std::abort();
        }
    }
    SBroadcast::Get()->BroadcastAllWaiting();
    SSoundFileMgr::Destroy();
    SLibraryMgr::Destroy();
    return 0;
}
