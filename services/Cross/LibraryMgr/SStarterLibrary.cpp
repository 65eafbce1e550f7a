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
        9001,
        "Tenorfield Starter Library",
        "TFStarter",
        "TFStarter",
        "2026-01-01",
        "TFSTARTER",
        "The Tenorfield Starter Library was made by the Tenorfield Pro program itself from sine tones and noise. "
        "It is free software: you may use, copy, change and share it under the terms of the GNU General Public "
        "License, version 3 or later, as the program itself."};
    return library;
}

const std::vector<SStarterCue>& SStarterLibrary::Cues()
{
    // Distinct tempos from 64 to 170 beats per minute, intensities in every bucket, 11 to 55 seconds.
    static const std::vector<SStarterCue> cues = {
        {9001001, "Harbour at Dawn", "Soft piano chords over a calm harbour", 64, 250, 44100, -9, 4, 5, true, "Piano",
         "Ambient", "Calm"},
        {9001002, "Slow Tide", "Slow strings that rise and fall like the sea", 72, 350, 48000, -7, 4, 4, false,
         "Strings", "Ambient", "Calm"},
        {9001003, "Lantern Walk", "A hopeful evening stroll with piano and bass", 84, 420, 44100, -5, 4, 8, true,
         "Piano", "Folk", "Hopeful"},
        {9001004, "Copper Fields", "Warm strings over open country", 90, 500, 48000, -4, 8, 6, false, "Strings", "Folk",
         "Hopeful"},
        {9001005, "Glass Circuit", "Electronic pulses building tension", 96, 560, 44100, -2, 8, 9, true, "Synth",
         "Electronic", "Tension"},
        {9001006, "Quiet Machines", "Dark synthesizer hum of machines at rest", 104, 480, 48000, 0, 8, 4, false,
         "Synth", "Electronic", "Dark"},
        {9001007, "Night Avenue", "A dark bass line through city streets at night", 112, 640, 44100, 2, 8, 12, false,
         "Bass", "Electronic", "Dark"},
        {9001008, "Open Road", "Driving drums for a journey on the open road", 120, 700, 48000, 3, 8, 7, true, "Drums",
         "Cinematic", "Hopeful"},
        {9001009, "Signal Fire", "Cinematic drums that signal danger", 128, 740, 44100, -9, 8, 14, false, "Drums",
         "Cinematic", "Tension"},
        {9001010, "Rooftop Chase", "A fast chase across the rooftops", 136, 820, 48000, -7, 8, 16, false, "Drums",
         "Cinematic", "Chase"},
        {9001011, "Storm Front", "Urgent strings as the storm arrives", 150, 900, 44100, -5, 8, 10, false, "Strings",
         "Cinematic", "Chase"},
        {9001012, "Last Lap", "A racing synthesizer sprint to the finish", 170, 960, 48000, -2, 8, 5, false, "Synth",
         "Electronic", "Chase"},
    };
    return cues;
}

SFileSpec SStarterLibrary::Folder()
{
    const SFileSpec program = SLocation::Get()->GetFolder(kFolderApplication);
    return SFileSpec(program.GetPath() + SString::FromUTF8(std::string(kFolderName) + "/"), true);
}
