// The FFmpeg glue shared by the engine's and the export library's video work:
// the command-line option lists that describe a video render, the few text
// conversions that glue needs, and the start-up of FFmpeg's codecs.
//
// Texts handed to FFmpeg are UTF-8, whatever the process's locale; wide texts
// are the engine's std::wstring. Everything here is stateless except
// RegisterAllCodecs, which remembers its answer; any thread.
#pragma once

#include <string>
#include <vector>

class CAudioRenderInfo;

// FFmpeg's options for the picture of a render, options and values
// alternating: the container ("-f"), the video codec ("-vcodec") and, unless
// the codec is DV, the data rate ("-vb"). Indices outside a list add nothing.
std::vector<std::string> GetVideoRenderOptions(const CAudioRenderInfo& info);
// FFmpeg's options for the sound of a render: the codec ("-acodec"), the rate
// ("-ar", 44100 and 48000 only) unless the format is 4, and the bit rate
// ("-ab") for compressed formats.
std::vector<std::string> GetAudioRenderOptions(const CAudioRenderInfo& info);

// FFmpeg 4 and later register their codecs and containers themselves, so the
// registration this call once made is gone. What it still does: it checks,
// once per process, that this FFmpeg has what the video export needs (the
// MOV, MP4 and AVI muxers, the AAC and 16-bit PCM encoders and the decoders
// of a video's sound) and answers whether it does; later calls answer the
// same without looking again. missing, when given, receives the names of
// what is not there.
bool RegisterAllCodecs(std::vector<std::string>* missing = nullptr);
// Whether RegisterAllCodecs has looked in this process (the video work that
// calls it first has run).
bool CodecsChecked();

// UTF-8 and the engine's wide texts. Invalid UTF-8 sequences are replaced.
std::string WideToNarrow(const std::wstring& text);
// Into a caller's buffer of size bytes, cut at a whole character and always
// terminated; returns the bytes written without the terminator, or -1 when
// the buffer has no room at all.
int WideToNarrow(const std::wstring& text, char* buffer, size_t size);
std::wstring NarrowToWide(const std::string& text);
// Upper-case copies: ASCII letters only, as the C locale has it, so that the
// result never depends on the process's locale.
std::wstring WideToUpper(const std::wstring& text);
std::string WideToUpperNarrow(const std::wstring& text);
// The fields between any of the delimiter characters; empty fields (two
// delimiters in a row, or one at either end) are left out.
std::vector<std::wstring> SplitAtDelimiters(const std::wstring& text, const std::wstring& delimiters);
// The fields between occurrences of the separator. A field that starts with a
// double quote runs to the next double quote (separators inside it are text;
// the quotes are dropped, and anything after the closing quote up to the
// next separator too). An empty separator gives the whole text as one field.
std::vector<std::wstring> SplitAtSeparator(const std::wstring& text, const std::wstring& separator);
// The name of an FFmpeg media type: -1 "Unknown", 0 "Video", 1 "Audio",
// 2 "Data", 3 "Subtitle", 4 "Attachment", 5 "NB", any other "".
const char* MediaTypeName(int type);
// Tells standard output that FFmpeg refused a list of options.
void ReportOptionParseFailure();
