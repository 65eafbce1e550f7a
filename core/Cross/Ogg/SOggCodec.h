// Converts whole audio files between Ogg Vorbis and 16-bit PCM WAV.
//
// Decoding turns an Ogg Vorbis file (the music of update packages) into a WAV
// file with the source's channel count, optionally halving 44.1 kHz to
// 22.05 kHz or doubling 22.05 kHz to 44.1 kHz. Encoding turns an 8- or 16-bit
// PCM WAV file into Ogg Vorbis at quality 0.5 (unless set otherwise) with the
// source's channels and rate.
//
// Both run on the calling thread and report progress to an optional progress box,
// whose cancel button is polled after each block. The output is written to a
// temporary file beside the destination and renamed over it only when the
// conversion succeeded: a failed or cancelled conversion leaves no output and any
// earlier file at the destination untouched.
//
// Results are the system's codes (SErrorCodes.h): kNoErr success, kWriteErr a
// write failed, kFileNotFoundErr a file cannot be opened or the WAV source is
// unusable, kUserCanceledErr cancelled, kBadSoundFileErr the Ogg data cannot be
// decoded further, kBadCompressionErr libvorbis refused the stream or the
// encoder settings. Nothing leaves these calls as an exception.
#pragma once

#include "SErrorCodes.h"

#include <cstdint>
#include <cstdio>

class SFileSpec;
class SProgressBoxBase;

class SOggCodec {
public:
    // Output rate of a decoding. Only 22,050 Hz and 44,100 Hz sources are
    // converted; every other value of the quality keeps the source's rate.
    enum eOutputQuality : int {
        kOutputQuality22k = 1,
        kOutputQuality44k = 2,
        kOutputQualitySource = 3,
    };

    SOggCodec() = default;

    // The quality is consulted by decoding only: the encoder uses the Vorbis
    // quality set below (0.5 unless set) and the source's channels and rate.
    // Local files only: a URL gives kFileNotFoundErr.
    short DecodeFile(eOutputQuality quality, const SFileSpec& source, const SFileSpec& destination,
                     SProgressBoxBase* progress);
    short EncodeFile(eOutputQuality quality, const SFileSpec& source, const SFileSpec& destination,
                     SProgressBoxBase* progress);

    // Vorbis quality of encodings, -0.1 to 1.0 (clamped).
    void SetVorbisQuality(float quality)
    {
        m_fVorbisQuality = quality < -0.1f ? -0.1f : quality > 1.0f ? 1.0f : quality;
    }
    float GetVorbisQuality() const { return m_fVorbisQuality; }

    // What callers use: a codec object and the progress box (the one passed, else
    // the default one) prepared with the task text "saving <file name>", then the
    // conversion and Finish.
    static short OGG_Decompress_Helper(eOutputQuality quality, const SFileSpec& source, const SFileSpec& destination,
                                       SProgressBoxBase* progress);
    static short OGG_Compress_Helper(eOutputQuality quality, const SFileSpec& source, const SFileSpec& destination,
                                     SProgressBoxBase* progress);

    // The process-wide default progress box, used by the helpers when none is
    // passed. Not owned; set and used on the user-interface thread only.
    static void SetProgressBox(SProgressBoxBase* progress) { s_pProgressBox = progress; }
    static SProgressBoxBase* GetProgressBox() { return s_pProgressBox; }

    // Lengths in the header written before the sample count is known.
    static constexpr uint32_t kPrelimRiffLength = 2147483647u - 8;
    static constexpr uint32_t kPrelimDataLength = 2147483647u - 44;

private:
    static short RunWithProgress(bool encoding, eOutputQuality quality, const SFileSpec& source,
                                 const SFileSpec& destination, SProgressBoxBase* progress);
    short Decode(int quality, const char* sourcePath, const char* destinationPath, SProgressBoxBase* progress);
    short Encode(const char* sourcePath, const char* destinationPath, SProgressBoxBase* progress);

    short WritePrelimHeader(std::FILE* file, int32_t sampleRate, int channels);
    short RewriteHeader(std::FILE* file, uint32_t dataBytes);

    unsigned char m_Header[44] = {};
    float m_fVorbisQuality = 0.5f;

    static inline SProgressBoxBase* s_pProgressBox = nullptr;
};
