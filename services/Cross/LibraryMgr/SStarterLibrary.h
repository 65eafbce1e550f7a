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

// One block of a starter cue, as its composer blocked it: its name, its length in beats, whether a version may
// begin or end on it, and the blocks (numbered from 1) that may follow it.
struct SStarterBlock {
    std::string name;
    int beats = 0;
    bool beginning = false;
    bool ending = false;
    std::vector<int> next;
};

struct SStarterCue {
    static constexpr int kLayers = 3;    // pad, bass, pulse: the starter cues' layers
    static constexpr int kMaxLayers = 4; // and a lead, for cues made otherwise (a benchmark's)
    // The short blocks around the themes, in beats: a one-bar intro, a two-beat turn and a three-beat break
    // that lead back into the first theme or on to the ending, and an ending of a bar and its held last chord.
    // Their mix of two, three and four beats gives every whole number of beats from a few bars on, so that
    // every length (at the starter tempos a beat is under a second) has a version that ends on the Ending.
    static constexpr int kIntroBeats = 4;
    static constexpr int kTurnBeats = 2;
    static constexpr int kBreakBeats = 3;
    static constexpr int kEndingBeats = 5;

    long id = 0;
    const char* name = "";
    const char* description = "";
    double tempo = 0.0;      // beats per minute
    long intensity = 0;      // 1 to 1000
    double sampleRate = 0.0; // 44100 or 48000
    int key = 0;             // semitones from A 440 Hz
    int beatsPerBlock = 0;   // of a theme
    int themes = 0;          // between the intro and the turn
    bool multiLayer = false; // its layers are files of their own besides the main mix
    const char* instrument = "";
    const char* style = "";
    const char* keyword = "";
    int layers = kLayers; // of a multi-layer cue, at most kMaxLayers
    // Further words of the catalogue (moods, uses, tempo feel) that the search and "More Like This" read.
    std::vector<std::string> words = {};

    // The blocks in the order of the recording: Intro, Theme 1 .. Theme n, Turn, Break, Ending.
    std::vector<SStarterBlock> Blocks() const;
    int BlockCount() const { return themes + 4; }
    int TurnBlock() const { return themes + 2; }
    int BreakBlock() const { return themes + 3; }
    int EndingBlock() const { return themes + 4; }
    int BlockBeats(int block) const;
    // Length and start of a block (numbered from 1), in seconds.
    double BlockLength(int block) const { return 60.0 / tempo * BlockBeats(block); }
    double BlockStart(int block) const;
    double Length() const { return BlockStart(BlockCount()) + BlockLength(BlockCount()); }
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
    // The date of this form of the catalogue (the library's release date when empty): a user's starter library
    // of an older form is replaced by this one at start.
    const char* catalogueDate = "";

    static constexpr const char* kFolderName = "StarterLibrary";
    static constexpr const char* kEnablerFolder = "Library Enablers";
    static constexpr const char* kSoundFolder = "Sound Files";

    static const SStarterLibrary& Library();
    static const std::vector<SStarterCue>& Cues();
    // The folder the program ships it in: "StarterLibrary" in the program's folder.
    static SFileSpec Folder();
};
