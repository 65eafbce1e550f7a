#include "SStarterLibrary.h"

#include "SLocation.h"

#include <cstdio>

std::string SStarterCue::FileName(int layer) const
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "TFS%03ld", id);
    std::string name = prefix;
    if (layer >= 0)
        name += std::string("_") + LayerName(layer);
    return name + ".kds";
}

const char* SStarterCue::LayerName(int layer)
{
    static const char* const kNames[kMaxLayers] = {"Pad", "Bass", "Pulse", "Lead"};
    return layer >= 0 && layer < kMaxLayers ? kNames[layer] : "";
}

const SStarterLibrary& SStarterLibrary::Library()
{
    static const SStarterLibrary library{
        9001, "Tenorfield Starter Library", "TFStarter", "TFStarter", "2026-01-01", "TFSTARTER",
        "The Tenorfield Starter Library was made by the Tenorfield Pro program itself from sine tones and noise. "
        "It is free software: you may use, copy, change and share it under the terms of the GNU General Public "
        "License, version 3 or later, as the program itself.",
        // The cues blocked to end on their Ending at every length, and the words "More Like This" reads.
        "2026-12-15"};
    return library;
}

const std::vector<SStarterCue>& SStarterLibrary::Cues()
{
    // Distinct tempos from 64 to 170 beats per minute, intensities in every bucket, 11 to 55 seconds of audio.
    // Besides its instrument, style and main keyword each cue has the words of its moods and uses; alike cues
    // share more than five of them, which is what "More Like This" looks for.
    // clang-format off
    static const std::vector<SStarterCue> cues = {
        {9001001, "Harbour at Dawn", "Soft piano chords over a calm harbour", 64, 250, 44100, -9, 4, 2, true,
         "Piano", "Ambient", "Calm", SStarterCue::kLayers,
         {"Peaceful", "Reflective", "Gentle", "Relaxing", "Nature", "Morning"}},
        {9001002, "Slow Tide", "Slow strings that rise and fall like the sea", 72, 350, 48000, -7, 4, 1, false,
         "Strings", "Ambient", "Calm", SStarterCue::kLayers,
         {"Peaceful", "Reflective", "Gentle", "Relaxing", "Nature", "Morning"}},
        {9001003, "Lantern Walk", "A hopeful evening stroll with piano and bass", 84, 420, 44100, -5, 4, 5, true,
         "Piano", "Folk", "Hopeful", SStarterCue::kLayers,
         {"Warm", "Uplifting", "Optimistic", "Journey", "Gentle", "Reflective", "Evening"}},
        {9001004, "Copper Fields", "Warm strings over open country", 90, 500, 48000, -4, 8, 3, false,
         "Strings", "Folk", "Hopeful", SStarterCue::kLayers,
         {"Warm", "Uplifting", "Optimistic", "Journey", "Countryside", "Positive"}},
        {9001005, "Glass Circuit", "Electronic pulses building tension", 96, 560, 44100, -2, 8, 6, true,
         "Synth", "Electronic", "Tension", SStarterCue::kLayers,
         {"Technology", "Modern", "Pulsing", "Futuristic", "Minimal", "Suspense", "Mysterious"}},
        {9001006, "Quiet Machines", "Dark synthesizer hum of machines at rest", 104, 480, 48000, 0, 8, 1, false,
         "Synth", "Electronic", "Dark", SStarterCue::kLayers,
         {"Technology", "Modern", "Pulsing", "Futuristic", "Suspense", "Mysterious", "Brooding"}},
        {9001007, "Night Avenue", "A dark bass line through city streets at night", 112, 640, 44100, 2, 8, 9, false,
         "Bass", "Electronic", "Dark", SStarterCue::kLayers,
         {"Suspense", "Mysterious", "Brooding", "Urban", "Thriller", "Modern", "Pulsing"}},
        {9001008, "Open Road", "Driving drums for a journey on the open road", 120, 700, 48000, 3, 8, 4, true,
         "Drums", "Cinematic", "Hopeful", SStarterCue::kLayers,
         {"Warm", "Uplifting", "Optimistic", "Journey", "Positive", "Driving", "Energetic"}},
        {9001009, "Signal Fire", "Cinematic drums that signal danger", 128, 740, 44100, -9, 8, 11, false,
         "Drums", "Cinematic", "Tension", SStarterCue::kLayers,
         {"Suspense", "Brooding", "Thriller", "Action", "Powerful", "Urgent", "Dramatic"}},
        {9001010, "Rooftop Chase", "A fast chase across the rooftops", 136, 820, 48000, -7, 8, 13, false,
         "Drums", "Cinematic", "Chase", SStarterCue::kLayers,
         {"Action", "Energetic", "Driving", "Powerful", "Sport", "Urgent", "Thriller"}},
        {9001011, "Storm Front", "Urgent strings as the storm arrives", 150, 900, 44100, -5, 8, 7, false,
         "Strings", "Cinematic", "Chase", SStarterCue::kLayers,
         {"Action", "Powerful", "Urgent", "Dramatic", "Energetic"}},
        {9001012, "Last Lap", "A racing synthesizer sprint to the finish", 170, 960, 48000, -2, 8, 2, false,
         "Synth", "Electronic", "Chase", SStarterCue::kLayers,
         {"Technology", "Modern", "Futuristic", "Pulsing", "Energetic", "Driving", "Sport"}},
    };
    // clang-format on
    return cues;
}

std::vector<SStarterBlock> SStarterCue::Blocks() const
{
    // The themes play in turn; after any of them the music may turn (two beats) or break (three beats), both of
    // which lead back into the first theme, or end. The intro leads into the first theme, a turn, a break or
    // straight into the ending. A version begins on the intro or on the first theme.
    const int first = 2;
    const int turn = TurnBlock();
    const int pause = BreakBlock();
    const int ending = EndingBlock();
    std::vector<SStarterBlock> blocks;
    blocks.push_back({"Intro", kIntroBeats, true, false, {first, turn, pause, ending}});
    for (int theme = 1; theme <= themes; ++theme) {
        const int block = theme + 1;
        std::vector<int> next;
        if (theme < themes)
            next.push_back(block + 1);
        next.insert(next.end(), {turn, pause, ending});
        blocks.push_back({"Theme " + std::to_string(theme), beatsPerBlock, theme == 1, false, next});
    }
    blocks.push_back({"Turn", kTurnBeats, false, false, {first, turn, pause, ending}});
    blocks.push_back({"Break", kBreakBeats, false, false, {first, turn, pause, ending}});
    blocks.push_back({"Ending", kEndingBeats, false, true, {}});
    return blocks;
}

int SStarterCue::BlockBeats(int block) const
{
    if (block == 1)
        return kIntroBeats;
    if (block > 1 && block < TurnBlock())
        return beatsPerBlock;
    if (block == TurnBlock())
        return kTurnBeats;
    if (block == BreakBlock())
        return kBreakBeats;
    return block == EndingBlock() ? kEndingBeats : 0;
}

double SStarterCue::BlockStart(int block) const
{
    int beats = 0;
    for (int b = 1; b < block; ++b)
        beats += BlockBeats(b);
    return 60.0 / tempo * beats;
}

SFileSpec SStarterLibrary::Folder()
{
    const SFileSpec program = SLocation::Get()->GetFolder(kFolderApplication);
    return SFileSpec(program.GetPath() + SString::FromUTF8(std::string(kFolderName) + "/"), true);
}
