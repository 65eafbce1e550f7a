#include "SVideoFileCheck.h"

#include "SFFmpegSupport.h"
#include "SFileSpec.h"
#include "SString.h"

#include <filesystem>
#include <system_error>

SVideoFileCheck::Result SVideoFileCheck::Check(const SFileSpec& file)
{
    std::error_code ec;
    const std::filesystem::path path(file.GetPath().ToUTF8());
    if (!file.IsValid() || file.IsRemote() || !std::filesystem::is_regular_file(path, ec))
        return kMissing;
    const ffmpeg::FormatPtr format = ffmpeg::OpenFormat(path.string());
    if (!format)
        return kNotMedia;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return kNoPicture;
    // A picture that is only a cover image of a sound file is no video.
    if ((format->streams[stream]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
        return kNoPicture;
    return avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) != nullptr ? kVideo : kNoDecoder;
}
