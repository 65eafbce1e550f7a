// A generated catalogue of cues for the library database's search tests and benchmark: libraries, cues
// with names, descriptions, tempos and intensities, words (instruments, styles, keywords), composers and
// publishers (some with one name only), written into a database that has the library schema.
//
// Every value follows from the cue's number, so a test can work out what a search must find from the
// model that Generate returns.
#pragma once

#include "SSQLDatabase.h"

#include <array>
#include <string>
#include <vector>

namespace tf::test {

struct GeneratedCue {
    long id = 0;
    long library = 0;
    std::string name;
    std::string description;
    double tempo = 0.0;
    long intensity = 0;
    bool multiLayer = false;
    bool soundEffect = false;
    std::vector<long> words; // word ids
    long composer = 0;       // contributor ids
    long publisher = 0;
};

struct GeneratedCatalogue {
    std::vector<GeneratedCue> cues;
    long libraries = 0;
};

inline constexpr std::array<const char*, 12> kMoods = {"Dark",   "Bright", "Calm",   "Epic",  "Tense",  "Happy",
                                                       "Sombre", "Urgent", "Dreamy", "Noble", "Quirky", "Stormy"};
inline constexpr std::array<const char*, 16> kThings = {"Piano",  "Strings", "Drums", "Horizon", "Chase",  "River",
                                                        "Garden", "Engine",  "Waltz", "Anthem",  "Shadow", "Harbour",
                                                        "Signal", "Meadow",  "Pulse", "Voyage"};
// Word ids: instruments 1-20, styles 21-40, keywords 41-100.
inline constexpr long kInstrumentWords = 20;
inline constexpr long kStyleWords = 20;
inline constexpr long kKeywordWords = 60;
// Contributor ids: composers 1-100 (every tenth with a last name only), publishers 101-110 (one name only).
inline constexpr long kComposers = 100;
inline constexpr long kPublishers = 10;

inline std::string WordText(long id)
{
    if (id <= kInstrumentWords)
        return "Instrument" + std::to_string(id);
    if (id <= kInstrumentWords + kStyleWords)
        return "Style" + std::to_string(id - kInstrumentWords);
    return "Keyword" + std::to_string(id - kInstrumentWords - kStyleWords);
}

inline GeneratedCue MakeCue(long id, long libraries)
{
    GeneratedCue cue;
    cue.id = id;
    cue.library = (id % libraries) + 1;
    const char* mood = kMoods[static_cast<size_t>(id % kMoods.size())];
    const char* thing = kThings[static_cast<size_t>((id / 7) % kThings.size())];
    cue.name = std::string(mood) + " " + thing + " " + std::to_string(id);
    cue.description = std::string("A ") + kMoods[static_cast<size_t>((id / 3) % kMoods.size())] + " piece for " +
                      kThings[static_cast<size_t>((id / 5) % kThings.size())];
    // 20 to 259.5 beats per minute in half steps.
    cue.tempo = 20.0 + static_cast<double>((id * 37) % 480) / 2.0;
    cue.intensity = (id * 131) % 1000 + 1;
    cue.multiLayer = id % 2 == 0;
    cue.soundEffect = id % 10 == 9;
    cue.words = {1 + id % kInstrumentWords,
                 1 + (id / 3) % kInstrumentWords,
                 kInstrumentWords + 1 + id % kStyleWords,
                 kInstrumentWords + kStyleWords + 1 + id % kKeywordWords,
                 kInstrumentWords + kStyleWords + 1 + (id / 2) % kKeywordWords,
                 kInstrumentWords + kStyleWords + 1 + (id / 4) % kKeywordWords,
                 kInstrumentWords + kStyleWords + 1 + (id / 8) % kKeywordWords,
                 kInstrumentWords + kStyleWords + 1 + (id / 16) % kKeywordWords};
    cue.composer = 1 + id % kComposers;
    cue.publisher = kComposers + 1 + id % kPublishers;
    return cue;
}

// Writes the catalogue into the open database in one transaction; false (with a gtest failure left to the
// caller) when a statement fails.
inline bool WriteCatalogue(const SSQLDatabase& db, const GeneratedCatalogue& catalogue)
{
    bool ok = db.BeginTransaction() == 0;
    const auto run = [&](const char* sql, const SSQLParams& params) {
        if (ok)
            ok = db.Execute(sql, params) == 0;
    };
    for (long lib = 1; lib <= catalogue.libraries; ++lib)
        run("INSERT INTO Libs(LibID, LibName, Hidden, LicAgree, ReleaseDate) VALUES(?, ?, 0, 'L', '2020-01-01')",
            {lib, "Library " + std::to_string(lib)});
    for (long word = 1; word <= kInstrumentWords + kStyleWords + kKeywordWords; ++word)
        run("INSERT INTO Words(WordID, Word, Type) VALUES(?, ?, ?)",
            {word, WordText(word),
             word <= kInstrumentWords ? "Instrument"
                                      : (word <= kInstrumentWords + kStyleWords ? "Style" : "KeyMusic")});
    for (long c = 1; c <= kComposers; ++c) {
        if (c % 10 == 0)
            run("INSERT INTO Contribs(ContribID, FirstName, LastName, Type) VALUES(?, NULL, ?, 'Composer')",
                {c, "Solo" + std::to_string(c)});
        else
            run("INSERT INTO Contribs(ContribID, FirstName, LastName, Type) VALUES(?, ?, ?, 'Composer')",
                {c, "First" + std::to_string(c), "Last" + std::to_string(c)});
    }
    for (long p = 1; p <= kPublishers; ++p)
        run("INSERT INTO Contribs(ContribID, FirstName, LastName, Type) VALUES(?, ?, NULL, 'Publisher')",
            {kComposers + p, "Publisher" + std::to_string(p)});
    for (const GeneratedCue& cue : catalogue.cues) {
        run("INSERT INTO Cues(CueID, CueName, Type, Description, Description2, Tempo, Tempo2, Intensity, IsMLM, "
            "IsConsumer) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
            {cue.id, cue.name, cue.soundEffect ? "SFX" : "Music", cue.description, cue.description, cue.tempo,
             cue.tempo, cue.intensity, cue.multiLayer ? 1 : 0});
        run("INSERT INTO Links(LinkCueID, LinkLibID) VALUES(?, ?)", {cue.id, cue.library});
        for (const long word : cue.words)
            run("INSERT OR IGNORE INTO WordLinks(LinkCueID, LinkWordID) VALUES(?, ?)", {cue.id, word});
        run("INSERT INTO ContribLinks(LinkCueID, LinkContribID, Afil, Percent, IsArranger) VALUES(?, ?, 'A', 100, 0)",
            {cue.id, cue.composer});
        run("INSERT INTO ContribLinks(LinkCueID, LinkContribID, Afil, Percent, IsArranger) VALUES(?, ?, 'A', 100, 0)",
            {cue.id, cue.publisher});
        run("INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) VALUES(?, 'Disc', "
            "?, ?, NULL, NULL, 48)",
            {cue.id, "Cue" + std::to_string(cue.id) + ".kds", "cue" + std::to_string(cue.id) + ".kds"});
    }
    // The purchase tables hold at least one row in every catalogue.
    run("INSERT INTO Purchase(CueID, LibID, Description, SKU, URL, Price) VALUES(1, NULL, 'Cue', 'SKU1', '', 1.5)", {});
    run("INSERT INTO Purchase2(CueID, LibID, Description, SKU, URL, Price) VALUES(1, NULL, 'Cue', 'SKU1', '', 1.5)",
        {});
    if (ok)
        ok = db.EndTransaction() == 0;
    else
        db.RollbackTransaction();
    return ok;
}

inline GeneratedCatalogue GenerateCatalogue(long cues, long libraries)
{
    GeneratedCatalogue catalogue;
    catalogue.libraries = libraries;
    catalogue.cues.reserve(static_cast<size_t>(cues));
    for (long id = 1; id <= cues; ++id)
        catalogue.cues.push_back(MakeCue(id, libraries));
    return catalogue;
}

} // namespace tf::test
