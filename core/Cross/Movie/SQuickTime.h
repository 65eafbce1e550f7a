// The movie engine's platform for the whole process, as static members
// only: starting and stopping it, whether it is available, its version and
// components, the count of movies the engine holds, the progress box that
// long movie operations report to, and small conversions.
//
// The platform here is FFmpeg (libavformat, libavcodec, libswresample) with
// the engine's own reader and writer of QuickTime boxes and atom containers.
// Its version is libavformat's, packed as major, minor and micro in the three
// high bytes. Export components are FFmpeg's muxers and encoders, named by
// the classic four-character subtypes ('WAVE', 'AIFF', 'MooV', 'mpg4',
// 'OggS', and 'snd ' for the sound exporter, raw 16-bit sound).
//
// UI thread only; the static state is unguarded.
#pragma once

#include "SMovieMedia.h"
#include "SString.h"

#include <cstdint>

class SAtomContainer;
class SFileSpec;
class SMovieEdit;
class SProgressBoxBase;
class SQTExportComponent;
class SSoundDesc;
struct SQTExporterInstance;

class SQuickTime {
public:
    static constexpr uint32_t kExportComponentType = 0x73706974; // 'spit'
    static constexpr uint32_t kSoundManufacturer = 0x736F756E;   // 'soun'

    // Progress messages of CustomProgressProc.
    enum : short { kProgressOpen = 0, kProgressUpdate = 1, kProgressClose = 2 };

    SQuickTime() = delete;

    // Starts the platform. Errors (201 "NoQT", 202 "OLQT", 203 "QTNE") are
    // shown only when asked for. True when the platform is available.
    static bool Initialize_QuickTime(bool showErrors, long minimumVersion, bool thirdFlag);
    // Forgets the progress box; stops the platform when it was started.
    static void Terminate_QuickTime();
    static bool IsQuickTimeAvailable() { return s_bInitialized; }
    static long QuickTimeVersion();
    // A WAVE exporter and a sound exporter are both there.
    static bool NecessaryComponentsAreAvailable();
    // The first component of that type, subtype and manufacturer whose
    // registered flags hold all of `flags`; null when there is none.
    static const void* IsComponentAvailable(uint32_t type, uint32_t subtype, uint32_t manufacturer, long flags);

    // The registered flags of an export component: 8 for the sound exporter
    // 'snd ', 16 (a movie exporter) | 32 (it has a settings box) for the
    // others; 0 for an unknown subtype.
    static long GetExporterFlags(uint32_t subtype);

    static void IncrementMovieCount() { ++s_nMovieCreateCount; }
    static void DecrementMovieCount() { --s_nMovieCreateCount; }
    static long GetMovieCount() { return s_nMovieCreateCount; }

    // A null box unregisters. The box is not owned.
    static void RegisterProgressBox(SProgressBoxBase* box);
    static SProgressBoxBase* GetRegisteredProgressBox() { return s_pProgressBox; }
    static SProgressBoxBase* SGetQTExportBox() { return s_pProgressBox; }
    static bool HasProgressProc() { return s_bProgressProcInstalled; }
    // Lets the registered box (if any) offer Cancel or not for the next operation.
    static void UseProgressBox(Movie movie, bool canCancel);
    static void SetProgressString(const SString& text) { s_sProgressString = text; }
    static const SString& GetProgressString() { return s_sProgressString; }
    static bool GetUseQTExportBox() { return s_bUseQTExportBox; }
    static void SetUseQTExportBox(bool use) { s_bUseQTExportBox = use; }

    // What a long movie operation reports: open, update (percentDone a 16.16
    // fraction) and close. kUserCanceledErr when the user cancelled in the box, else 0.
    static short CustomProgressProc(Movie movie, short message, short operation, int32_t percentDone, long refCon);

    // The shared sound exporter: opened (afresh) on subtype 'snd ' with desc
    // as its sound description; null when it cannot be opened or refuses
    // desc. It stays open until CloseSoundExporter or Terminate_QuickTime.
    static SQTExporterInstance* GetSoundExporter(const SSoundDesc& desc);
    static void CloseSoundExporter();

    // The preset conversions. An MP4 preview (AAC sound, the picture copied
    // or re-encoded) through the 'mpg4' exporter, its settings box shown when
    // GetUseQTExportBox() is true; the settings of the first successful run
    // are kept for the rest of the process and start every later one. An Ogg
    // Vorbis single at Vorbis quality 50 through the 'OggS' exporter, without
    // a box. Both report to the progress box without Cancel. The result is
    // SMovieEdit::Export's.
    static short BA_Compress_MP4_Previews(SMovieEdit& movie, SFileSpec& dest);
    static short BA_Compress_OGG_Singles(SMovieEdit& movie, SFileSpec& dest);
    // The settings kept by the MP4 previews; null before the first success.
    static const SAtomContainer* GetMP4PreviewSettings();

    // A new memory handle (SMemoryHandle, owned by the caller) holding the
    // text's 8-bit form and a terminating zero.
    static char** CopyCStringHandle(const SString& text);
    // Whether the movie engine can open the file as a movie.
    static bool IsQuickTimeSupportedFile(const SFileSpec& file);

    // Sets spec to the file that an alias record (SAliasRecord, the bytes of
    // a memory handle) names by its stored path. 0 when that file exists;
    // kFileNotFoundErr when it does not, spec then naming the stored path
    // (or, without one, the recorded file name) so that a search can go on
    // from it; kParamErr, spec unchanged, for a null handle or a damaged
    // record. Nothing is searched for here: the callers' locators do that.
    static long SetAlias(SFileSpec& spec, char** alias);

private:
    static bool s_bInitialized;
    static long s_nVersion;
    static long s_nMovieCreateCount;
    static SProgressBoxBase* s_pProgressBox;
    static bool s_bProgressProcInstalled;
    static SString s_sProgressString;
    static bool s_bUseQTExportBox;
    static SQTExportComponent s_SoundExport;
};

// Sets whether exports use the platform's own settings dialog for the
// length of a scope and puts the previous value back at its end.
class StUseQTExportBoxGuard {
public:
    explicit StUseQTExportBoxGuard(bool use) : m_Saved(SQuickTime::GetUseQTExportBox())
    {
        SQuickTime::SetUseQTExportBox(use);
    }
    StUseQTExportBoxGuard(const StUseQTExportBoxGuard& other) = default;
    StUseQTExportBoxGuard& operator=(const StUseQTExportBoxGuard&) = delete;
    ~StUseQTExportBoxGuard() { SQuickTime::SetUseQTExportBox(m_Saved); }

private:
    bool m_Saved;
};
