// VideoSoundExtractor: writes the sound of a video file into a 16-bit stereo
// WAV file at a chosen sample rate. FFmpeg decodes the first best audio stream
// and libswresample mixes its channels down to stereo and converts the rate.
//
// One extractor serves one extraction, on the caller's thread (the interface
// thread when a progress box shows a window: its updates pump the message
// loop). Progress goes to the box as a percentage of the expected length; the
// box's cancel stops the extraction before the next packet.
//
// The WAV file is saved through SSafeFileWriter: an extraction that fails or is
// cancelled leaves the destination as it was (no file, or the old one); one
// that succeeds replaces it whole. Only the end of the file ends the reading:
// a read error fails the extraction. At the end the decoder and the converter
// are drained, so the last samples are written too.
//
// Paths are UTF-8. Results are the system's codes (SErrorCodes.h): kNoErr,
// kFileNotFoundErr a video that does not exist, kCantFindHandlerErr a file
// FFmpeg cannot open, kInvalidTrackErr no sound in it (or a length of 0),
// kNoCodecErr no decoder for its sound, kParamErr a rate out of range, kIOErr
// a failed read or write, kUserCanceledErr cancelled.
#pragma once

#include "SFFmpegSupport.h"

#include <cstdint>
#include <string>
#include <vector>

class SProgressBoxBase;
class SSafeFileWriter;

class VideoSoundExtractor {
public:
    static constexpr int kChannels = 2;
    static constexpr int kMinSampleRate = 8000;
    static constexpr int kMaxSampleRate = 192000;
    // Asks Run for the sound's own rate (48000 when that is out of range).
    static constexpr int kSourceRate = -1;
    static constexpr int kFallbackSampleRate = 48000;

    VideoSoundExtractor() = default;
    VideoSoundExtractor(const VideoSoundExtractor&) = delete;
    VideoSoundExtractor& operator=(const VideoSoundExtractor&) = delete;

    // Checks that the video can be opened and holds sound of a positive length;
    // shows nothing. 0 or a code.
    static short CheckVideo(const std::string& videoPath);

    // Extracts the sound of videoPath into destinationPath at sampleRate, or
    // at the sound's own rate for kSourceRate. The video is
    // checked before the progress box (which may be null) is begun, so a video
    // without sound fails before any window shows.
    short Run(const std::string& videoPath, const std::string& destinationPath, int sampleRate,
              SProgressBoxBase* progress);

    // The exporter's entry point, wide paths: true when the whole sound was
    // written; error receives the code otherwise.
    static bool ExtractAudioFromVideoFile(const std::wstring& videoPath, const std::wstring& destinationPath,
                                          int sampleRate, int& error, SProgressBoxBase* progress = nullptr);

    // Lets the sound engine reach ExtractAudioFromVideoFile (without a
    // progress box) for the video soundtracks of its renders.
    static void RegisterWithEngine();

private:
    short Open(const std::string& videoPath, int sampleRate);
    short Extract(SSafeFileWriter& writer, SProgressBoxBase* progress);
    // Converts the frames the decoder has ready and writes them. 0 or a code.
    short ReceiveFrames(SSafeFileWriter& writer);
    // Converts input frames (null: flushes the converter) into the pending
    // output. Returns the frames produced, or a negative FFmpeg error.
    int Convert(const uint8_t** input, int inputFrames);
    short Flush(SSafeFileWriter& writer, bool all);

    ffmpeg::FormatPtr m_Input;
    ffmpeg::CodecPtr m_Decoder;
    ffmpeg::SwrPtr m_Resampler;
    ffmpeg::FramePtr m_Frame;
    ffmpeg::PacketPtr m_Packet;
    int m_AudioStream = -1;
    int m_SampleRate = 0;
    int64_t m_ExpectedFrames = 0;
    int64_t m_FramesWritten = 0;
    // Converted samples (interleaved 16-bit, little-endian host) not yet written.
    std::vector<int16_t> m_Pending;
    size_t m_PendingFrames = 0;
};
