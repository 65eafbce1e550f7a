// CVideoMuxer: joins the picture of a video file with the sound of an audio
// file into a new movie without decoding either. The best video stream of the
// video and the best audio stream of the audio are copied packet by packet
// into a container whose format follows from the output file's name: output
// stream 0 is the picture, stream 1 the sound. All picture packets go first,
// then the sound, which ends at the end of the audio file or where it would
// reach the length of the video (the packet that reaches it is left out).
//
// Use: construct, Open; when it gives 0, CopyAll, then Close; then
// ClearOutputName. Close may follow any result of Open and releases what is
// open.
//
// The movie is written through SSafeFileWriter: it takes the output's name
// only when Close finds every step done (header, every packet, trailer);
// otherwise nothing is left of it and an earlier file of that name stays as
// it was. The temporaries of movies that writers which were killed left in the
// output's folder (no running writer holds them) are removed first. Inputs are
// read from local files only. One thread at a time. With a stop flag set, the
// copy looks at it before every packet and, once it is raised, ends as a read
// failure would: no movie.
#pragma once

#include "SFFmpegSupport.h"
#include "SSafeFileWriter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

class CVideoMuxer {
public:
    // Results of Open. 1 to 5 follow the steps of opening; the others tell
    // why the output could not be begun.
    enum : int {
        kOpenOK = 0,
        kVideoNotOpened = -1,
        kVideoUnreadable = -2,
        kAudioNotOpened = -3,
        kAudioUnreadable = -4,
        kNoOutputFormat = -5, // no container for the output name, or one that writes no single file
        kMissingStream = -6,  // a video without picture or an audio file without sound
        kOutputStreamFailed = -7,
        kOutputNotOpened = -8,
        kHeaderNotWritten = -9,
    };
    // Results of the copy steps.
    enum : int { kVideoDone = 1, kAudioDone = 2, kAudioReachedVideoEnd = 3, kPacketCopied = 4 };

    CVideoMuxer() = default;
    ~CVideoMuxer();
    CVideoMuxer(const CVideoMuxer&) = delete;
    CVideoMuxer& operator=(const CVideoMuxer&) = delete;

    int Open(juce::String audioPath, juce::String videoPath, juce::String outputPath);
    // The flag stays the caller's; null: none.
    void SetStopFlag(const std::atomic<bool>* stop) { m_pStop = stop; }
    // kVideoDone at the end of the video (or after a failure), else kPacketCopied.
    int CopyVideoPacket();
    // kAudioDone at the end of the audio (or after a failure),
    // kAudioReachedVideoEnd for the first packet that starts at or after the
    // picture's end (the one that crosses it is cut there), else
    // kPacketCopied.
    int CopyAudioPacket();
    // Copies every picture packet, then the sound; false when a read or a
    // write failed.
    bool CopyAll();
    // Writes the trailer and puts the movie in place; true when the movie is
    // complete. Releases everything.
    bool Close();
    void ClearOutputName() { m_OutputName.clear(); }

    // The system error (errno) of the movie's write that failed (its
    // temporary not made, a write, the rename); 0 when none failed since Open.
    int WriteErrno() const { return m_WriteErrno; }

    // Where the sound copied so far ends, in seconds.
    double AudioTimeCopied() const { return m_AudioTimeCopied; }
    double VideoDuration() const { return m_VideoDuration; }

private:
    enum { kNoPacket, kOtherStream, kStreamPacket };

    int OpenOutput();
    // Reads the next packet of the input into m_Packet: kStreamPacket for one
    // of the stream, kOtherStream for another's (released), kNoPacket at the
    // end, after a failure or before the header.
    int ReadPacket(AVFormatContext& input, int stream);
    int WritePacket(AVPacket& packet, int inputStream, const AVFormatContext& input, int outputStream);
    // Shortens m_Packet, of the sound input's stream, to the first length
    // seconds.
    void EndPacketAt(double length, const AVStream& input);

    const AVOutputFormat* m_OutputFormat = nullptr;
    ffmpeg::FormatPtr m_VideoInput;
    ffmpeg::FormatPtr m_AudioInput;
    ffmpeg::OutputPtr m_Output;
    int m_VideoStream = -1;
    int m_AudioStream = -1;
    double m_VideoDuration = 0.0;
    double m_AudioTimeCopied = 0.0;
    std::string m_OutputName;

    SSafeFileWriter m_Writer;
    ffmpeg::OutputSink m_Sink;
    ffmpeg::IoPtr m_Io;
    ffmpeg::PacketPtr m_Packet;
    bool m_HeaderWritten = false;
    bool m_Failed = false;
    int m_WriteErrno = 0;
    const std::atomic<bool>* m_pStop = nullptr;
};
