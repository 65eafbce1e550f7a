// make_starter_library: writes the small library that comes with the program, so that a new user has music
// to score with before adding a library of their own.
//
//   make_starter_library OUTPUT_FOLDER
//
// Everything is made here: a dozen cues synthesized from sine tones and noise (a pad, a bass and a pulse
// layer each, at distinct tempos and intensities, 44.1 or 48 kHz, 10 to 60 s long), their block file
// (a beginning, a loop of fadeable blocks and an ending each, so that versions of many lengths exist) and
// the library database that describes them. The folder it writes is laid out as a library volume
// (StarterLibraryWriter.h writes it):
//
//   OUTPUT_FOLDER/Library Enablers/TFStarter.ovdb   the library database
//   OUTPUT_FOLDER/Library Enablers/TFStarter.pwx    the block file
//   OUTPUT_FOLDER/Sound Files/*.kds                 the cues' audio (main mix and layers)
//
// Exit code 0 on success, 2 for bad arguments, 1 when something could not be written.
#include "StarterLibraryWriter.h"

#include <iostream>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_starter_library OUTPUT_FOLDER\n";
        return 2;
    }
    std::vector<tf::starter::LibraryCue> cues;
    for (const SStarterCue& cue : SStarterLibrary::Cues())
        cues.push_back({cue, nullptr});
    return tf::starter::WriteLibraryFolder(argv[1], SStarterLibrary::Library(), cues) ? 0 : 1;
}
