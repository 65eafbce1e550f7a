// The one way the movie engine writes a media file through a descriptor or
// into memory, and opens a stream's decoder, over FFmpeg's owning pointers.
// Shared by the movie engine and the export's video unit.
#pragma once

#include "FFmpegPointers.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ffmpeg {

// An output context (its I/O is not closed with it) and a custom I/O context
// with its buffer.
struct OutputCloser {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
struct IoCloser {
    void operator()(AVIOContext* c) const
    {
        if (c)
            av_freep(&c->buffer);
        avio_context_free(&c);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;
using IoPtr = std::unique_ptr<AVIOContext, IoCloser>;

// Where an output context writes: a descriptor (written at its current
// offset, seeked for the headers the muxers complete at the end), or memory,
// whose writing position is kept here. failed tells of a refused write.
struct OutputSink {
    int fd = -1;
    std::vector<uint8_t>* memory = nullptr;
    int64_t position = 0;
    bool failed = false;
    // The system error (errno) of the write that failed.
    int error = 0;
};

inline int WriteToSink(void* opaque, uint8_t* data, int size)
{
    auto* sink = static_cast<OutputSink*>(opaque);
    if (sink->memory) {
        std::vector<uint8_t>& memory = *sink->memory;
        if (memory.size() < size_t(sink->position + size))
            memory.resize(size_t(sink->position + size));
        std::memcpy(memory.data() + sink->position, data, size_t(size));
        sink->position += size;
        return size;
    }
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(sink->fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->error = n < 0 ? errno : EIO;
            sink->failed = true;
            return AVERROR(EIO);
        }
        done += int(n);
    }
    return size;
}

inline int64_t SeekInSink(void* opaque, int64_t offset, int whence)
{
    auto* sink = static_cast<OutputSink*>(opaque);
    if (sink->memory) {
        const int64_t size = int64_t(sink->memory->size());
        if (whence & AVSEEK_SIZE)
            return size;
        const int from = whence & ~AVSEEK_FORCE;
        const int64_t at = from == SEEK_SET ? offset : from == SEEK_CUR ? sink->position + offset : size + offset;
        if (at < 0)
            return AVERROR(EINVAL);
        sink->position = at;
        return at;
    }
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return fstat(sink->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(sink->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// The I/O of an output context on the sink (the context then needs
// AVFMT_FLAG_CUSTOM_IO); null without memory.
inline IoPtr MakeSinkIO(OutputSink& sink)
{
    constexpr int kIoBuffer = 65536;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
    IoPtr io(buffer ? avio_alloc_context(buffer, kIoBuffer, 1, &sink, nullptr, WriteToSink, SeekInSink) : nullptr);
    if (!io)
        av_free(buffer);
    return io;
}

// A decoder opened for a stream; null when there is none.
inline CodecPtr OpenDecoder(const AVStream& stream)
{
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    CodecPtr codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

} // namespace ffmpeg
