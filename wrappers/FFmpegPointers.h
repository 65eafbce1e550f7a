// Owning pointers for FFmpeg's objects and the one way a media file is opened
// for reading. Header-only and below every library, so that the movie code
// and the video engine, which links no other library of ours, share them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace ffmpeg {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFreer {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct SwsFreer {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// Opens a media file with its stream information; null when no reader
// accepts it (failure 1) or its streams cannot be read (failure 2). A file
// is read from itself only: playlists and other indirect formats in a file
// never make the reader fetch from the network.
inline FormatPtr OpenFormat(const std::string& path, int& failure)
{
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&context, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    failure = 1;
    if (opened < 0)
        return nullptr;
    FormatPtr format(context);
    failure = 2;
    if (avformat_find_stream_info(context, nullptr) < 0)
        return nullptr;
    failure = 0;
    return format;
}

inline FormatPtr OpenFormat(const std::string& path)
{
    int failure = 0;
    return OpenFormat(path, failure);
}

} // namespace ffmpeg
