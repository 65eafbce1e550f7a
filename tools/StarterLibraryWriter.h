// StarterLibraryWriter: writes a library folder of cues described as the starter library's are
// (SStarterCue): the cues' audio synthesized from sine tones and noise (a pad, a bass, a pulse and a
// lead layer, as many as the cue has), their block file and the library database that describes them,
// laid out as a library volume:
//
//   FOLDER/Library Enablers/<blocking file name>.ovdb   the library database
//   FOLDER/Library Enablers/<blocking file name>.pwx    the block file
//   FOLDER/Sound Files/*.kds                            the cues' audio (main mix and layers)
//
// The tool make_starter_library writes the starter library with it; a benchmark writes a library of one
// generated cue (its blocking made elsewhere and copied in) so that the library manager installs it as it
// installs the starter library (SLibraryMgr::InstallStarterLibrary).
//
// Header only, so that the tool and the benchmarks include it without a library of their own.
#pragma once

#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"
#include "SLibSQLDatabase.h"
#include "SLibraryBlocking.h"
#include "SStarterLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tf::starter {

// One cue of a library folder: its catalogue row and audio follow from the description; its blocking is
// the given one (copied into the block file; it must carry the description's id and tempo) or, when
// none is given, the starter form of the description (a beginning, themes, a turn and an ending).
struct LibraryCue {
    SStarterCue cue;
    const SCueBlockingInfo* blocking = nullptr;

    // Seconds of audio: the blocks' length.
    double Length() const { return blocking != nullptr ? blocking->GetLength().GetDoubleValue() : cue.Length(); }
};

inline SString Text(const std::string& text)
{
    return SString::FromUTF8(text);
}

inline SFileSpec Spec(const std::filesystem::path& path, bool folder = false)
{
    return SFileSpec(Text(path.string() + (folder ? "/" : "")), folder);
}

// The frequency of a note, in semitones from A 440 Hz.
inline double Note(int semitones)
{
    return 440.0 * std::pow(2.0, semitones / 12.0);
}

// One layer of a cue, sample by sample, for the given seconds; the chords change with each bar.
inline std::vector<float> Synthesize(const SStarterCue& cue, int layer, double seconds)
{
    constexpr double kPi = 3.14159265358979323846;
    const double rate = cue.sampleRate;
    const double beat = 60.0 / cue.tempo;
    const double bar = beat * 4;
    const size_t count = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<float> out(count, 0.0f);
    // I - vi - IV - V of the cue's key.
    static const int kProgression[4][3] = {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}};
    std::mt19937 noise(static_cast<unsigned>(cue.id));
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    const float level = 0.15f + 0.25f * static_cast<float>(cue.intensity) / 1000.0f;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double inBar = std::fmod(t, bar);
        const double inBeat = std::fmod(t, beat);
        const int* chord = kProgression[static_cast<int>(t / bar) % 4];
        double value = 0.0;
        switch (layer) {
        case 0: // pad: the chord, swelling in each bar
            for (int n = 0; n < 3; ++n)
                value += std::sin(2 * kPi * Note(cue.key + chord[n] - 12) * t) / 3.0;
            value *= std::min(1.0, inBar / 0.3) * (0.85 + 0.15 * std::sin(2 * kPi * t / bar));
            break;
        case 1: // bass: the root, plucked on each beat
            value = std::sin(2 * kPi * Note(cue.key + chord[0] - 24) * t) * std::exp(-inBeat * 4.0);
            break;
        case 2: // pulse: a short noise burst on each beat, louder on the first of the bar
            value = white(noise) * std::exp(-inBeat * 40.0) * (inBar < beat ? 1.0 : 0.6);
            break;
        default: // lead: the chord's notes in turn, an octave up, one a beat
            value = std::sin(2 * kPi * Note(cue.key + chord[static_cast<int>(inBar / beat) % 3] + 12) * t) *
                    std::exp(-inBeat * 2.0) * 0.5;
            break;
        }
        out[i] = static_cast<float>(value) * level;
    }
    // The end of the cue fades, as a recorded ending would.
    const size_t tail = std::min(count, static_cast<size_t>(rate));
    for (size_t i = 0; i < tail; ++i)
        out[count - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
    return out;
}

// A 16-bit mono WAVE file whose first four bytes say "KDSS": the form of library audio.
inline bool WriteCueAudio(const std::filesystem::path& path, const std::vector<float>& samples, double rate)
{
    const juce::File file(path.string());
    file.deleteFile();
    {
        std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 1, 16, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        const float* channels[] = {samples.data()};
        if (!writer->writeFromFloatArrays(channels, 1, static_cast<int>(samples.size())))
            return false;
    }
    std::fstream patch(path, std::ios::in | std::ios::out | std::ios::binary);
    patch.seekp(0);
    patch.write("KDSS", 4);
    return static_cast<bool>(patch);
}

// A cue's main mix and, for a multi-layer cue, each layer in a file of its own, into the folder.
inline bool WriteCueAudioFiles(const std::filesystem::path& sounds, const LibraryCue& entry)
{
    const SStarterCue& cue = entry.cue;
    const double seconds = entry.Length();
    const int layers = cue.multiLayer ? cue.layers : SStarterCue::kLayers;
    std::vector<std::vector<float>> made;
    for (int layer = 0; layer < layers; ++layer)
        made.push_back(Synthesize(cue, layer, seconds));
    std::vector<float> mix(made.front().size(), 0.0f);
    for (const auto& layer : made)
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += layer[i];
    if (!WriteCueAudio(sounds / cue.FileName(-1), mix, cue.sampleRate))
        return false;
    if (cue.multiLayer)
        for (int layer = 0; layer < layers; ++layer)
            if (!WriteCueAudio(sounds / cue.FileName(layer), made[static_cast<size_t>(layer)], cue.sampleRate))
                return false;
    return true;
}

inline bool RunStatement(const SSQLDatabase& db, const char* sql, const SSQLParams& params = {})
{
    if (db.Execute(sql, params) == 0)
        return true;
    std::cerr << "library writer: " << sql << ": " << db.GetLastError().ToUTF8() << "\n";
    return false;
}

// The library database: the library, its cues with their words, contributors and files.
inline bool WriteCatalogue(const std::filesystem::path& path, const SStarterLibrary& lib,
                           const std::vector<LibraryCue>& cues)
{
    std::filesystem::remove(path);
    {
        SLibSQLDatabase schema;
        bool rebuild = false;
        if (!schema.OpenAndCheckStructure(Spec(path), rebuild))
            return false;
    }
    SSQLDatabase db;
    if (db.Open(Spec(path)) != 0)
        return false;
    const auto run = [&db](const char* sql, const SSQLParams& params = {}) { return RunStatement(db, sql, params); };
    bool ok = db.BeginTransaction() == 0;
    // A catalogue of its own: no storage locations, its signature and date.
    ok = ok && run("DELETE FROM Misc WHERE Code = 'DefaultLocation'") && run("DELETE FROM Locations");
    ok = ok && run("INSERT OR REPLACE INTO Misc(Code, Data) VALUES('Signature', ?)", {lib.signature});
    const char* catalogueDate = *lib.catalogueDate != '\0' ? lib.catalogueDate : lib.date;
    ok = ok && run("INSERT OR REPLACE INTO Misc(Code, Data) VALUES(?, ?)",
                   {std::string(lib.signature) + "-Date", catalogueDate});
    ok = ok && run("INSERT OR REPLACE INTO Misc(Code, Data) VALUES(?, ?)",
                   {std::string("Lic-") + lib.licenceCode, lib.licence});
    ok = ok && run("INSERT INTO Libs(LibID, LibName, VolName, BlockingFilename, Hidden, LicAgree, ReleaseDate) "
                   "VALUES(?, ?, '', ?, 0, ?, ?)",
                   {lib.id, lib.name, lib.blockingFileName, lib.licenceCode, lib.date});
    long wordId = 0;
    std::vector<std::pair<std::string, long>> words;
    const auto word = [&](const std::string& text, const char* type) -> long {
        for (const auto& [known, id] : words)
            if (known == text + "|" + type)
                return id;
        ++wordId;
        words.emplace_back(text + "|" + type, wordId);
        ok = ok && run("INSERT INTO Words(WordID, Word, Type) VALUES(?, ?, ?)", {wordId, text, type});
        return wordId;
    };
    ok = ok && run("INSERT INTO Contribs(ContribID, FirstName, LastName, Type) VALUES(1, 'Tenorfield', "
                   "'Pro', 'Composer')");
    ok = ok && run("INSERT INTO Contribs(ContribID, FirstName, LastName, Type) VALUES(2, 'Tenorfield Pro', NULL, "
                   "'Publisher')");
    for (const LibraryCue& entry : cues) {
        const SStarterCue& cue = entry.cue;
        ok = ok && run("INSERT INTO Cues(CueID, CueName, Type, Description, Description2, Tempo, Tempo2, Intensity, "
                       "IsMLM, IsConsumer) VALUES(?, ?, 'Music', ?, ?, ?, ?, ?, ?, 0)",
                       {cue.id, cue.name, cue.description, cue.description, cue.tempo, cue.tempo, cue.intensity,
                        cue.multiLayer ? 1 : 0});
        ok = ok && run("INSERT INTO Links(LinkCueID, LinkLibID) VALUES(?, ?)", {cue.id, lib.id});
        std::vector<std::pair<std::string, const char*>> cueWords = {
            {cue.instrument, "Instrument"}, {cue.style, "Style"}, {cue.keyword, "KeyMusic"}};
        for (const std::string& text : cue.words)
            cueWords.emplace_back(text, "KeyMusic");
        for (const auto& [text, type] : cueWords)
            ok = ok &&
                 run("INSERT OR IGNORE INTO WordLinks(LinkCueID, LinkWordID) VALUES(?, ?)", {cue.id, word(text, type)});
        for (long contributor : {1L, 2L})
            ok = ok && run("INSERT INTO ContribLinks(LinkCueID, LinkContribID, Afil, Percent, IsArranger) VALUES(?, ?, "
                           "'GPL', 100, 0)",
                           {cue.id, contributor});
        const long rate = cue.sampleRate == 48000 ? 48 : 44;
        // The main mix has no order number (the library finds a cue by its main file's name so); a layer's is
        // its place among the layers.
        ok = ok && run("INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) "
                       "VALUES(?, '', ?, ?, NULL, NULL, ?)",
                       {cue.id, cue.FileName(-1), juce::String(cue.FileName(-1)).toLowerCase().toStdString(), rate});
        if (cue.multiLayer)
            for (int layer = 0; layer < cue.layers; ++layer)
                ok = ok &&
                     run("INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) "
                         "VALUES(?, '', ?, ?, ?, ?, ?)",
                         {cue.id, cue.FileName(layer), juce::String(cue.FileName(layer)).toLowerCase().toStdString(),
                          SStarterCue::LayerName(layer), layer + 1, rate});
    }
    // Every catalogue holds a purchase row; nothing of this one is for sale.
    ok = ok && run("INSERT INTO Purchase(CueID, LibID, Description, SKU, URL, Price) VALUES(NULL, ?, 'Library', "
                   "'', '', 0)",
                   {lib.id});
    ok = ok && run("INSERT INTO Purchase2(CueID, LibID, Description, SKU, URL, Price) VALUES(NULL, ?, 'Library', "
                   "'', '', 0)",
                   {lib.id});
    if (ok)
        ok = db.EndTransaction() == 0;
    else
        db.RollbackTransaction();
    db.Close();
    return ok;
}

// The starter form of a cue's blocks (SStarterCue::Blocks): an intro and the first theme to begin on, themes,
// a turn and a break that lead back, and an ending. No block fades: from ten seconds on every length has a
// version that closes on the Ending, which is the close the music was written with; a cut and fade-out there
// would only ever replace it.
inline bool AddStarterBlocking(SLibraryBlocking& file, const SStarterCue& cue)
{
    std::unique_ptr<SCueBlockingInfo> blocking = file.CreateBlocking(true);
    if (!blocking)
        return false;
    blocking->SetID(Text(std::to_string(cue.id)));
    blocking->SetName(Text(cue.name));
    blocking->SetBPM(cue.tempo);
    blocking->SetBeatsPerBar(4);
    blocking->SetBeatsPerBlock(cue.beatsPerBlock);
    const std::vector<SStarterBlock> blocks = cue.Blocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const SStarterBlock& spec = blocks[i];
        SBlockInfo* block =
            blocking->AddNextBlock(Text(spec.name), STime(cue.BlockStart(number)), STime(cue.BlockLength(number)));
        if (block == nullptr)
            return false;
        block->SetBeginning(spec.beginning);
        block->SetEnding(spec.ending);
        block->SetFadeable(false);
        if (spec.beats != cue.beatsPerBlock)
            block->SetBeatsPerBlock(spec.beats);
        for (const int next : spec.next)
            block->SetCompatible(next, true);
    }
    return true;
}

// The whole folder: the cues' audio, the block file and the library database. False (with a message on
// the error stream) when something could not be written.
inline bool WriteLibraryFolder(const std::filesystem::path& out, const SStarterLibrary& lib,
                               const std::vector<LibraryCue>& cues)
{
    const std::filesystem::path enablers = out / SStarterLibrary::kEnablerFolder;
    const std::filesystem::path sounds = out / SStarterLibrary::kSoundFolder;
    std::error_code error;
    std::filesystem::create_directories(enablers, error);
    std::filesystem::create_directories(sounds, error);
    if (error) {
        std::cerr << "library writer: cannot make " << out << "\n";
        return false;
    }
    for (const LibraryCue& entry : cues)
        if (!WriteCueAudioFiles(sounds, entry)) {
            std::cerr << "library writer: cannot write the audio of " << entry.cue.name << "\n";
            return false;
        }

    SLibraryBlocking blockFile;
    if (!blockFile.Open())
        return false;
    blockFile.CreateBlocking(false);
    blockFile.SetLibraryName(Text(lib.name));
    for (const LibraryCue& entry : cues) {
        const bool added = entry.blocking != nullptr ? blockFile.AddBlocking(*entry.blocking) != nullptr
                                                     : AddStarterBlocking(blockFile, entry.cue);
        if (!added) {
            std::cerr << "library writer: cannot add the blocks of " << entry.cue.name << "\n";
            return false;
        }
    }
    blockFile.PrepareLibraryForRelease();
    const SFileSpec pwx = Spec(enablers / (std::string(lib.blockingFileName) + ".pwx"));
    if (!blockFile.Save(&pwx, false)) {
        std::cerr << "library writer: cannot write the block file\n";
        return false;
    }
    return WriteCatalogue(enablers / (std::string(lib.blockingFileName) + ".ovdb"), lib, cues);
}

} // namespace tf::starter
