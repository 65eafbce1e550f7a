// The movie engine's export components: one per output format, named by its
// four-character subtype ('WAVE', 'AIFF', 'MooV', 'mpg4', 'OggS', and 'snd '
// for the general sound exporter), each standing for an FFmpeg muxer and
// encoder. SQTExportComponent finds one, opens an instance of it, gives it a
// sound format (by description or by one of the quality presets), keeps its
// settings as an atom container and can show its settings box.
//
// An instance holds what an export through it writes: the sound description
// (data format 'twos', 'sowt' or 'ima4', rate, channels) and, for 'OggS', the
// Vorbis quality (0 to 100, 50 by default). Copies share the instance; only
// the object that opened it closes it (a copy then sees it closed).
//
// Settings containers hold a 'soun' atom with 'fmt ', 'rate' and 'chan' longs
// (big-endian) and, for 'OggS', a 'Vrbs' atom with a 'QUAL' long.
// UI thread only.
#pragma once

#include "SAtomContainer.h"
#include "SString.h"

#include <cstdint>
#include <functional>
#include <memory>

class SSoundDesc;

// What an open export component holds.
struct SQTExporterInstance {
    uint32_t subtype = 0;
    uint32_t dataFormat = 0;
    long sampleRate = 0;
    short channels = 0;
    short sampleSize = 0;
    long vorbisQuality = 50;
    bool open = true;
};

class SQTComponent {
public:
    // The registered flags of the components: a movie exporter, the general
    // sound exporter, and one that has a settings box of its own.
    enum : long { kSoundExporterFlag = 8, kMovieExporterFlag = 16, kHasUserBoxFlag = 32 };

    SQTComponent() = default;
    SQTComponent(const SQTComponent& other);
    SQTComponent& operator=(const SQTComponent& other);
    virtual ~SQTComponent();

    virtual bool IsOpen() const { return m_Instance && m_Instance->open; }
    virtual void Close();
    virtual long GetComponentFlags() const;

    SQTExporterInstance* GetInstance() const { return IsOpen() ? m_Instance.get() : nullptr; }

protected:
    const void* m_Component = nullptr;
    uint32_t m_ComponentSubtype = 0;
    std::shared_ptr<SQTExporterInstance> m_Instance;
    bool m_OwnsInstance = false;
};

class SQTExportComponent : public SQTComponent {
public:
    // The settings box: shown with the instance to change (the movie's name
    // for its title); returns false when the user cancelled. The interface
    // installs it; without one the settings stay as they are.
    using UserBox = std::function<bool(SQTExporterInstance&, const SString& title)>;

    SQTExportComponent() = default;
    explicit SQTExportComponent(uint32_t subtype) { Open(subtype); }
    SQTExportComponent(const SQTExportComponent& other) = default;
    SQTExportComponent& operator=(const SQTExportComponent& other) = default;
    ~SQTExportComponent() override = default;

    // Finds the component of that subtype (flags 8 for 'snd ', 16 for the
    // others) and opens an instance holding the default sound description
    // (16-bit stereo 'sowt' at 44,100 Hz). False for subtype 0, an unknown
    // subtype or a component FFmpeg lacks.
    bool Open(uint32_t subtype);
    uint32_t GetSubtype() const { return m_Subtype; }

    // 0; -50 without an instance or for a description no exporter takes
    // (a data format other than 'twos', 'sowt', 'ima4'; 'mpg4' and 'OggS'
    // take any of them and write AAC or Vorbis at its rate and channels).
    short SetSoundDescription(const SSoundDesc& desc);
    // Fills desc (made new) from the instance. False without an instance.
    bool GetSoundDescription(SSoundDesc& desc) const;
    // The quality presets: 1 'twos' 22,050 Hz, 2 'twos' 44,100 Hz, 3 'twos'
    // 48,000 Hz, 4 'ima4' 22,050 Hz, any other 'twos' 44,100 Hz; all stereo
    // and 16 bits.
    short SetQuality(long quality);
    static bool MakeQualityDescription(long quality, SSoundDesc& desc);

    std::unique_ptr<SAtomContainer> GetSettings() const;
    // 0; -50 without an instance; -2021 when the container lacks the atoms or
    // holds values no exporter takes (the instance is then unchanged).
    short SetSettings(const SAtomContainer& settings);

    bool HasUserBox() const { return (GetComponentFlags() & kHasUserBoxFlag) != 0; }
    // Shows the settings box for the movie named title; false when the user
    // cancelled it. True at once without an instance, without a settings box
    // or when no box is installed.
    bool ShowUserBox(const SString& title);
    static void SetUserBox(UserBox box) { UserBoxFunction() = std::move(box); }

private:
    static UserBox& UserBoxFunction();

    uint32_t m_Subtype = 0;
};
