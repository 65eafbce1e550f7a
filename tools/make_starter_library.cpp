// make_starter_library: writes the small library that comes with the program, so that a new user has music
// to score with before adding a library of their own.
//
//   make_starter_library OUTPUT_FOLDER
//
// Everything is made here: a dozen cues synthesized from sine tones and noise (a pad, a bass and a pulse
// layer each, at distinct tempos and intensities, 44.1 or 48 kHz, 10 to 60 s long), their block file
// (a beginning, a loop of fadeable blocks and an ending each, so that versions of many lengths exist) and
// the library database that describes them. The folder it writes is laid out as a library volume:
//
//   OUTPUT_FOLDER/Library Enablers/TFStarter.ovdb   the library database
//   OUTPUT_FOLDER/Library Enablers/TFStarter.pwx    the block file
//   OUTPUT_FOLDER/Sound Files/*.kds                 the cues' audio (main mix and layers)
//
// Exit code 0 on success, 2 for bad arguments, 1 when something could not be written.
#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"
#include "SLibSQLDatabase.h"
#include "SLibraryBlocking.h"
#include "SStarterLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

SString Text(const std::string& text)
{
    return SString::FromUTF8(text);
}

SFileSpec Spec(const fs::path& path, bool folder = false)
{
    return SFileSpec(Text(path.string() + (folder ? "/" : "")), folder);
}

// The frequency of a note, in semitones from A 440 Hz.
double Note(int semitones)
{
    return 440.0 * std::pow(2.0, semitones / 12.0);
}

// One layer of a cue, sample by sample; the chords change with each bar.
std::vector<float> Synthesize(const SStarterCue& cue, int layer)
{
    const double rate = cue.sampleRate;
    const double beat = 60.0 / cue.tempo;
    const double bar = beat * 4;
    const size_t count = static_cast<size_t>(std::llround(cue.Length() * rate));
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
        default: // pulse: a short noise burst on each beat, louder on the first of the bar
            value = white(noise) * std::exp(-inBeat * 40.0) * (inBar < beat ? 1.0 : 0.6);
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
bool WriteCueAudio(const fs::path& path, const std::vector<float>& samples, double rate)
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

bool Run(const SSQLDatabase& db, const char* sql, const SSQLParams& params = {})
{
    if (db.Execute(sql, params) == 0)
        return true;
    std::cerr << "make_starter_library: " << sql << ": " << db.GetLastError().ToUTF8() << "\n";
    return false;
}

bool WriteDatabase(const fs::path& path, const std::vector<SStarterCue>& cues)
{
    fs::remove(path);
    {
        SLibSQLDatabase schema;
        bool rebuild = false;
        if (!schema.OpenAndCheckStructure(Spec(path), rebuild))
            return false;
    }
    SSQLDatabase db;
    if (db.Open(Spec(path)) != 0)
        return false;
    const SStarterLibrary& lib = SStarterLibrary::Library();
    bool ok = db.BeginTransaction() == 0;
    // A catalogue of its own: no storage locations, its signature and date.
    ok = ok && Run(db, "DELETE FROM Misc WHERE Code = 'DefaultLocation'") && Run(db, "DELETE FROM Locations");
    ok = ok && Run(db, "INSERT OR REPLACE INTO Misc(Code, Data) VALUES('Signature', ?)", {lib.signature});
    ok = ok && Run(db, "INSERT OR REPLACE INTO Misc(Code, Data) VALUES(?, ?)",
                   {std::string(lib.signature) + "-Date", lib.date});
    ok = ok && Run(db, "INSERT OR REPLACE INTO Misc(Code, Data) VALUES(?, ?)",
                   {std::string("Lic-") + lib.licenceCode, lib.licence});
    ok = ok && Run(db,
                   "INSERT INTO Libs(LibID, LibName, VolName, BlockingFilename, Hidden, LicAgree, ReleaseDate) "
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
        ok = ok && Run(db, "INSERT INTO Words(WordID, Word, Type) VALUES(?, ?, ?)", {wordId, text, type});
        return wordId;
    };
    ok = ok && Run(db, "INSERT INTO Contribs(ContribID, FirstName, LastName, Type) VALUES(1, 'Tenorfield', "
                       "'Pro', 'Composer')");
    ok = ok && Run(db, "INSERT INTO Contribs(ContribID, FirstName, LastName, Type) VALUES(2, 'Tenorfield Pro', NULL, "
                       "'Publisher')");
    for (const SStarterCue& cue : cues) {
        ok = ok && Run(db,
                       "INSERT INTO Cues(CueID, CueName, Type, Description, Description2, Tempo, Tempo2, Intensity, "
                       "IsMLM, IsConsumer) VALUES(?, ?, 'Music', ?, ?, ?, ?, ?, ?, 0)",
                       {cue.id, cue.name, cue.description, cue.description, cue.tempo, cue.tempo, cue.intensity,
                        cue.multiLayer ? 1 : 0});
        ok = ok && Run(db, "INSERT INTO Links(LinkCueID, LinkLibID) VALUES(?, ?)", {cue.id, lib.id});
        for (const auto& [text, type] : {std::pair{cue.instrument, "Instrument"}, std::pair{cue.style, "Style"},
                                         std::pair{cue.keyword, "KeyMusic"}})
            ok = ok && Run(db, "INSERT OR IGNORE INTO WordLinks(LinkCueID, LinkWordID) VALUES(?, ?)",
                           {cue.id, word(text, type)});
        for (long contributor : {1L, 2L})
            ok = ok && Run(db,
                           "INSERT INTO ContribLinks(LinkCueID, LinkContribID, Afil, Percent, IsArranger) VALUES(?, ?, "
                           "'GPL', 100, 0)",
                           {cue.id, contributor});
        const long rate = cue.sampleRate == 48000 ? 48 : 44;
        ok = ok && Run(db,
                       "INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) "
                       "VALUES(?, '', ?, ?, NULL, 1, ?)",
                       {cue.id, cue.FileName(-1), juce::String(cue.FileName(-1)).toLowerCase().toStdString(), rate});
        if (cue.multiLayer)
            for (int layer = 0; layer < SStarterCue::kLayers; ++layer)
                ok = ok &&
                     Run(db,
                         "INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) "
                         "VALUES(?, '', ?, ?, ?, ?, ?)",
                         {cue.id, cue.FileName(layer), juce::String(cue.FileName(layer)).toLowerCase().toStdString(),
                          SStarterCue::LayerName(layer), layer + 2, rate});
    }
    // Every catalogue holds a purchase row; nothing of this one is for sale.
    ok = ok && Run(db,
                   "INSERT INTO Purchase(CueID, LibID, Description, SKU, URL, Price) VALUES(NULL, ?, 'Library', "
                   "'', '', 0)",
                   {lib.id});
    ok = ok && Run(db,
                   "INSERT INTO Purchase2(CueID, LibID, Description, SKU, URL, Price) VALUES(NULL, ?, 'Library', "
                   "'', '', 0)",
                   {lib.id});
    if (ok)
        ok = db.EndTransaction() == 0;
    else
        db.RollbackTransaction();
    db.Close();
    return ok;
}

// The blocks of a cue: a beginning, fadeable blocks that lead on and loop back, and an ending.
bool AddBlocking(SLibraryBlocking& file, const SStarterCue& cue)
{
    std::unique_ptr<SCueBlockingInfo> blocking = file.CreateBlocking(true);
    if (!blocking)
        return false;
    blocking->SetID(Text(std::to_string(cue.id)));
    blocking->SetName(Text(cue.name));
    blocking->SetBPM(cue.tempo);
    blocking->SetBeatsPerBar(4);
    blocking->SetBeatsPerBlock(cue.beatsPerBlock);
    const int last = cue.blocks;
    const int turn = cue.TurnBlock();
    for (int b = 1; b <= last; ++b) {
        const std::string name =
            b == 1 ? "Intro" : (b == last ? "Ending" : (b == turn ? "Turn" : "Theme " + std::to_string(b - 1)));
        SBlockInfo* block = blocking->AddNextBlock(Text(name), STime(cue.BlockStart(b)), STime(cue.BlockLength(b)));
        if (block == nullptr)
            return false;
        block->SetBeginning(b == 1 || b == 2);
        block->SetEnding(b == last);
        block->SetFadeable(b > 1 && b < last);
        if (b == turn)
            block->SetBeatsPerBlock(cue.beatsPerBlock / 2);
        if (b == 1) {
            block->SetCompatible(2, true);
        } else if (b < turn) {
            // A theme leads on, or into the turn; the last theme also to the ending.
            if (b + 1 < turn)
                block->SetCompatible(b + 1, true);
            block->SetCompatible(turn, true);
            if (b + 1 == turn)
                block->SetCompatible(last, true);
        } else if (b == turn) {
            // The turn goes back to the first theme, so the middle repeats for longer versions, or ends.
            block->SetCompatible(2, true);
            block->SetCompatible(last, true);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_starter_library OUTPUT_FOLDER\n";
        return 2;
    }
    const fs::path out(argv[1]);
    const fs::path enablers = out / SStarterLibrary::kEnablerFolder;
    const fs::path sounds = out / SStarterLibrary::kSoundFolder;
    std::error_code error;
    fs::create_directories(enablers, error);
    fs::create_directories(sounds, error);
    if (error) {
        std::cerr << "make_starter_library: cannot make " << out << "\n";
        return 1;
    }

    const std::vector<SStarterCue>& cues = SStarterLibrary::Cues();
    for (const SStarterCue& cue : cues) {
        std::vector<std::vector<float>> layers;
        for (int layer = 0; layer < SStarterCue::kLayers; ++layer)
            layers.push_back(Synthesize(cue, layer));
        std::vector<float> mix(layers.front().size(), 0.0f);
        for (const auto& layer : layers)
            for (size_t i = 0; i < mix.size(); ++i)
                mix[i] += layer[i];
        if (!WriteCueAudio(sounds / cue.FileName(-1), mix, cue.sampleRate))
            return 1;
        if (cue.multiLayer)
            for (int layer = 0; layer < SStarterCue::kLayers; ++layer)
                if (!WriteCueAudio(sounds / cue.FileName(layer), layers[static_cast<size_t>(layer)], cue.sampleRate))
                    return 1;
    }

    SLibraryBlocking blockFile;
    if (!blockFile.Open())
        return 1;
    blockFile.CreateBlocking(false);
    blockFile.SetLibraryName(Text(SStarterLibrary::Library().name));
    for (const SStarterCue& cue : cues)
        if (!AddBlocking(blockFile, cue))
            return 1;
    blockFile.PrepareLibraryForRelease();
    const SFileSpec pwx = Spec(enablers / (std::string(SStarterLibrary::Library().blockingFileName) + ".pwx"));
    if (!blockFile.Save(&pwx, false))
        return 1;

    if (!WriteDatabase(enablers / (std::string(SStarterLibrary::Library().blockingFileName) + ".ovdb"), cues))
        return 1;
    return 0;
}
