// A fresh user over the starter library (made at build time beside the
// programs), for the benchmarks of the music-search mode and the store
// panel: the home and XDG folders inside the given folder, JACK's server
// from TF_JACK_SERVER when set (else ALSA's null device), the program's
// strings and settings, the data folders under common and the starter
// library installed through the library manager. Instead of the starter
// library, a library of one generated cue (the seeded block-file
// generator's blocks, audio synthesized as the starter library's) can be
// written by the starter library's writer and installed the same way.
#pragma once

#include "../testsupport/BlockFileGenerator.h"
#include "../tools/StarterLibraryWriter.h"
#include "BenchFiles.h"

#include "REVODatabase.h"
#include "SCueBlockingInfo.h"

#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLibraryVolumes.h"
#include "SLocation.h"
#include "SStarterLibrary.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline SFileSpec StarterBenchFolder(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string() + "/"), true);
}

// No mounted volumes: the library stays on the user's own disk.
class StarterBenchNoVolumes : public SLibraryVolumes {
public:
    std::vector<SLibraryVolume> GetVolumes() const override { return {}; }
};

// The JACK server's name, or null when the benchmark plays on ALSA's null device.
inline const char* SetUpStarterBenchUser(const std::filesystem::path& home)
{
    for (const char* sub : {".config", ".local/share", ".cache", "common/Libraries", "common/Sound Files"})
        std::filesystem::create_directories(home / sub);
    std::ofstream(home / ".asoundrc") << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    const char* jackServer = std::getenv("TF_JACK_SERVER");
    if (jackServer != nullptr && *jackServer != 0) {
        ::setenv("JACK_DEFAULT_SERVER", jackServer, 1);
        return jackServer;
    }
    ::unsetenv("JACK_DEFAULT_SERVER");
    return nullptr;
}

// After the message manager exists: false when the library did not install.
// The library is the one in the given folder (laid out as the starter
// library's), else the starter library.
inline bool InstallStarterBenchLibrary(const std::filesystem::path& home, const std::filesystem::path* folder = nullptr)
{
    if (!SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")))
        std::abort();
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    const std::filesystem::path common = home / "common";
    SLocation* location = SLocation::Get();
    // The program's own folder (beside this program), where the starter library is made.
    location->SetToDefaultFolder(kFolderApplication);
    location->SetFolder(kFolderCommonData, StarterBenchFolder(common));
    location->SetFolder(kFolderLibraries, StarterBenchFolder(common / "Libraries"));
    location->SetFolder(kFolderSoundFiles, StarterBenchFolder(common / "Sound Files"));
    location->SetFolder(kFolderSoundFilesModified, StarterBenchFolder(common / "Sound Files Modified"));
    location->SetFolder(kFolderEncoding, StarterBenchFolder(common / "Encoding"));
    location->SetFolder(kFolderPreviews, StarterBenchFolder(common / "Previews"));
    SLibraryMgr* library = SLibraryMgr::Get();
    library->SetVolumeList(std::make_shared<StarterBenchNoVolumes>());
    const SFileSpec shipped = folder != nullptr ? StarterBenchFolder(*folder) : SStarterLibrary::Folder();
    return SLibraryMgr::ProvideStarterCatalogue(shipped) && library->Initialize() &&
           library->InstallStarterLibrary(shipped, nullptr);
}

// A fresh user over the starter library for the life of the object, with
// JUCE's interface running.
class StarterBenchUser {
public:
    explicit StarterBenchUser(const std::string& prefix)
        : m_Home(prefix), m_JackServer(SetUpStarterBenchUser(m_Home.path()))
    {
    }
    // False, with the benchmark's error, when the library did not install:
    // the starter library, or the one in the given folder.
    bool Install(benchmark::State& state, const std::filesystem::path* folder = nullptr)
    {
        if (InstallStarterBenchLibrary(m_Home.path(), folder))
            return true;
        state.SkipWithError(folder != nullptr
                                ? "the generated library did not install"
                                : "the starter library did not install (the build makes it beside the programs)");
        return false;
    }
    // The user's home folder.
    const std::filesystem::path& Home() const { return m_Home.path(); }
    // The JACK server's name, or null on ALSA's null device.
    const char* JackServer() const { return m_JackServer; }

private:
    TempFolder m_Home;
    const char* m_JackServer;
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

// A library of one cue from the seeded block-file generator, with the given
// number of blocks and layers: its blocks as generated (the cue's tempo,
// beats per block and id the generator's), its catalogue row and audio
// described as a starter cue's (44.1 kHz, the main mix and one file a layer)
// and written by the starter library's writer.
class GeneratedBenchLibrary {
public:
    static constexpr int32_t kCueId = 9002001;

    GeneratedBenchLibrary(uint64_t seed, int32_t blocks, int layers)
    {
        tf::gen::BlockFileGenerator generator(seed);
        m_Made = generator.MakeCue(kCueId, blocks, blocks);
        m_Made.layers = layers;
        m_Cue.id = kCueId;
        m_Cue.name = m_Made.name.c_str();
        m_Cue.description = "A generated cue of many blocks";
        m_Cue.tempo = m_Made.bpm;
        m_Cue.intensity = 500;
        m_Cue.sampleRate = 44100;
        m_Cue.beatsPerBlock = m_Made.beatsPerBlock;
        m_Cue.multiLayer = layers > 0;
        m_Cue.layers = layers;
        m_Cue.instrument = "Synth";
        m_Cue.style = "Electronic";
        m_Cue.keyword = "Tension";
    }

    // Writes the library into the folder; false when something could not be
    // written (the XML framework must be initialized).
    bool Write(const std::filesystem::path& folder)
    {
        static const SStarterLibrary kLibrary{9002,
                                              "Generated Bench Library",
                                              "TFGenerated",
                                              "TFGenerated",
                                              "2026-01-01",
                                              "TFGENERATED",
                                              "Made for a benchmark from the starter library's synthesis."};
        const std::string xml = tf::gen::BlockFileGenerator::FileXML({m_Made});
        xercesc::DOMNode* node = nullptr;
        if (m_Document.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())))
            node = m_Document.FindOneOf(SString(u"/Libraries/Library/Cue"), m_Document.GetDocument());
        if (node == nullptr)
            return false;
        const SCueBlockingInfo blocking(&m_Document, node, nullptr);
        return tf::starter::WriteLibraryFolder(folder, kLibrary, {{m_Cue, &blocking}});
    }

    const SStarterCue& Cue() const { return m_Cue; }
    const tf::gen::GeneratedCue& Made() const { return m_Made; }

private:
    tf::gen::GeneratedCue m_Made;
    SStarterCue m_Cue;
    REVODatabase m_Document;
};

} // namespace bench
