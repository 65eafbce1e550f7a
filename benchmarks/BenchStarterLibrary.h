// A fresh user over the starter library (made at build time beside the
// programs), for the benchmarks of the music-search mode and the store
// panel: the home and XDG folders inside the given folder, JACK's server
// from TF_JACK_SERVER when set (else ALSA's null device), the program's
// strings and settings, the data folders under common and the starter
// library installed through the library manager.
#pragma once

#include "BenchFiles.h"

#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLibraryVolumes.h"
#include "SLocation.h"
#include "SStarterLibrary.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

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
inline bool InstallStarterBenchLibrary(const std::filesystem::path& home)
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
    const SFileSpec shipped = SStarterLibrary::Folder();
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
    // False, with the benchmark's error, when the library did not install.
    bool Install(benchmark::State& state)
    {
        if (InstallStarterBenchLibrary(m_Home.path()))
            return true;
        state.SkipWithError("the starter library did not install (the build makes it beside the programs)");
        return false;
    }
    // The JACK server's name, or null on ALSA's null device.
    const char* JackServer() const { return m_JackServer; }

private:
    TempFolder m_Home;
    const char* m_JackServer;
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

} // namespace bench
