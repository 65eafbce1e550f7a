#include "CVideoExportOptions.h"

#include "CAudioRenderInfo.h"

#include <juce_core/juce_core.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// One option with the value for each index; indices past the list add nothing.
void CVideoExportAddChoice(std::vector<std::string>& options, const char* option, int index,
                           std::initializer_list<const char*> values)
{
    if (index < 0 || size_t(index) >= values.size())
        return;
    options.emplace_back(option);
    options.emplace_back(*(values.begin() + index));
}

wchar_t CVideoExportUpper(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
}

} // namespace

std::vector<std::string> GetVideoRenderOptions(const CAudioRenderInfo& info)
{
    std::vector<std::string> options;
    CVideoExportAddChoice(options, "-f", info.videoRenderFileType(), {"avi", "vob", "mov", "mp4", "mpeg"});
    CVideoExportAddChoice(options, "-vcodec", info.codec(),
                          {"dvvideo", "mpeg1video", "mpeg2video", "xvid", "h264", "copy"});
    if (info.codec() != 0)
        CVideoExportAddChoice(options, "-vb", info.dataRate(), {"128k", "192k", "256k", "384k", "640k", "768k"});
    return options;
}

std::vector<std::string> GetAudioRenderOptions(const CAudioRenderInfo& info)
{
    std::vector<std::string> options;
    const int format = info.audioFormat();
    CVideoExportAddChoice(options, "-acodec", format, {"pcm_s16le", "ac3", "aac", "mp2"});
    if (format != 4) {
        if (info.sampleRate() == 44100 || info.sampleRate() == 48000) {
            options.emplace_back("-ar");
            options.emplace_back(std::to_string(info.sampleRate()));
        }
    }
    if (format != 0 && format != 4)
        CVideoExportAddChoice(options, "-ab", info.audioBitRate(), {"64k", "128k", "192k", "256k", "384k", "640k"});
    return options;
}

namespace {

std::atomic<bool> s_CodecsChecked{false};

} // namespace

bool CodecsChecked()
{
    return s_CodecsChecked.load();
}

bool RegisterAllCodecs(std::vector<std::string>* missing)
{
    static std::once_flag once;
    static std::vector<std::string> absent;
    std::call_once(once, [] {
        s_CodecsChecked.store(true);
        for (const char* muxer : {"mov", "mp4", "avi"})
            if (av_guess_format(muxer, nullptr, nullptr) == nullptr)
                absent.push_back(std::string("muxer ") + muxer);
        for (const auto id : {AV_CODEC_ID_AAC, AV_CODEC_ID_PCM_S16LE})
            if (avcodec_find_encoder(id) == nullptr)
                absent.push_back(std::string("encoder ") + avcodec_get_name(id));
        for (const auto id : {AV_CODEC_ID_AAC, AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_MP3, AV_CODEC_ID_AC3})
            if (avcodec_find_decoder(id) == nullptr)
                absent.push_back(std::string("decoder ") + avcodec_get_name(id));
    });
    if (missing != nullptr)
        *missing = absent;
    return absent.empty();
}

std::string WideToNarrow(const std::wstring& text)
{
    return juce::String(text.c_str()).toStdString();
}

int WideToNarrow(const std::wstring& text, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return -1;
    const juce::String converted(text.c_str());
    // copyToUTF8 cuts at a whole character and terminates the text.
    const size_t written = converted.copyToUTF8(buffer, size);
    return int(written > 0 ? written - 1 : 0);
}

std::wstring NarrowToWide(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), int(text.size())).toWideCharPointer();
}

std::wstring WideToUpper(const std::wstring& text)
{
    std::wstring upper(text);
    for (auto& c : upper)
        c = CVideoExportUpper(c);
    return upper;
}

std::string WideToUpperNarrow(const std::wstring& text)
{
    return WideToNarrow(WideToUpper(text));
}

std::vector<std::wstring> SplitAtDelimiters(const std::wstring& text, const std::wstring& delimiters)
{
    std::vector<std::wstring> fields;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find_first_of(delimiters, start);
        const size_t stop = end == std::wstring::npos ? text.size() : end;
        if (stop > start)
            fields.push_back(text.substr(start, stop - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return fields;
}

std::vector<std::wstring> SplitAtSeparator(const std::wstring& text, const std::wstring& separator)
{
    if (separator.empty())
        return {text};
    std::vector<std::wstring> fields;
    size_t start = 0;
    while (true) {
        if (start < text.size() && text[start] == L'"') {
            const size_t close = text.find(L'"', start + 1);
            const size_t stop = close == std::wstring::npos ? text.size() : close;
            fields.push_back(text.substr(start + 1, stop - start - 1));
            if (close == std::wstring::npos)
                break;
            const size_t next = text.find(separator, close + 1);
            if (next == std::wstring::npos)
                break;
            start = next + separator.size();
            continue;
        }
        const size_t next = text.find(separator, start);
        if (next == std::wstring::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, next - start));
        start = next + separator.size();
    }
    return fields;
}

const char* MediaTypeName(int type)
{
    switch (type) {
    case -1:
        return "Unknown";
    case 0:
        return "Video";
    case 1:
        return "Audio";
    case 2:
        return "Data";
    case 3:
        return "Subtitle";
    case 4:
        return "Attachment";
    case 5:
        return "NB";
    default:
        return "";
    }
}

void ReportOptionParseFailure()
{
    std::fputs("ffmpeg_parse_options FAILED\n", stdout);
    std::fflush(stdout);
}
