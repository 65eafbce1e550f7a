// SStarterLibrary: the small library that comes with the program, so that a new user has music before adding
// a library: a dozen cues of our own, synthesized at build time by the tool make_starter_library into the
// folder "StarterLibrary" beside the program, laid out as a library volume ("Library Enablers" with the
// library database and block file, "Sound Files" with the cues' audio).
//
// This file is the one description of that library: the tool writes what it says, the library manager
// installs it (SLibraryMgr::InstallStarterLibrary) and the tests check against it. The tool's writer
// (tools/StarterLibraryWriter.h) also writes other cues described so into a library folder of their own.
#pragma once

#include "SFileSpec.h"

#include <string>
#include <vector>

struct SStarterCue {
    static constexpr int kLayers = 3;    // pad, bass, pulse: the starter cues' layers
    static constexpr int kMaxLayers = 4; // and a lead, for cues made otherwise (a benchmark's)

    long id = 0;
    const char* name = "";
    const char* description = "";
    double tempo = 0.0;      // beats per minute
    long intensity = 0;      // 1 to 1000
    double sampleRate = 0.0; // 44100 or 48000
    int key = 0;             // semitones from A 440 Hz
    int beatsPerBlock = 0;
    int blocks = 0;          // the first a beginning, the last an ending
    bool multiLayer = false; // its layers are files of their own besides the main mix
    const char* instrument = "";
    const char* style = "";
    const char* keyword = "";
    int layers = kLayers; // of a multi-layer cue, at most kMaxLayers

    int TurnBlock() const { return blocks - 1; }
    // Length and start of a block, in seconds.
    double BlockLength(int block) const { return 60.0 / tempo * beatsPerBlock / (block == TurnBlock() ? 2 : 1); }
    double BlockStart(int block) const
    {
        return 60.0 / tempo * beatsPerBlock * ((block - 1) - (block > TurnBlock() ? 0.5 : 0.0));
    }
    double Length() const { return BlockStart(blocks) + BlockLength(blocks); }
    // The audio file of the main mix (layer -1) or of a layer.
    std::string FileName(int layer) const;
    static const char* LayerName(int layer);
};

struct SStarterLibrary {
    long id = 0;
    const char* name = "";
    const char* blockingFileName = "";
    const char* signature = "";
    const char* date = "";
    const char* licenceCode = "";
    const char* licence = "";

    static constexpr const char* kFolderName = "StarterLibrary";
    static constexpr const char* kEnablerFolder = "Library Enablers";
    static constexpr const char* kSoundFolder = "Sound Files";

    static const SStarterLibrary& Library();
    static const std::vector<SStarterCue>& Cues();
    // The folder the program ships it in: "StarterLibrary" in the program's folder.
    static SFileSpec Folder();
};
