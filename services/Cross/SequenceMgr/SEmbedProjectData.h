// SEmbedProjectData: a project carried inside an exported WAV or AIFF file,
// as the chunk "TNR4" of its RIFF or FORM container. The chunk's data is the
// whole project document as UTF-8 XML text, without a terminating zero.
//
// The chunk comes from outside: the chunk reader checks its size against the
// file (and refuses chunks beyond its limit), and the text is parsed with the
// foundation's safe XML settings (no external entities, no entity
// declarations, limited depth and size).
//
// Writing appends the chunk through the chunk writer, which never touches
// the audio data and refuses a second "TNR4": a file keeps the first project
// embedded in it.
//
// No state; the interface thread.
#pragma once

class REVODatabase;
class SFileSpec;

class SEmbedProjectData {
public:
    virtual ~SEmbedProjectData() = default;

    // True when the file is a WAV or AIFF file holding a chunk "TNR4".
    static bool HasEmbeddedProject(const SFileSpec& audioFile);
    // Parses the chunk into document; false when the file, the chunk or the
    // parse fails (the document is then closed).
    static bool ReadProject(REVODatabase& document, const SFileSpec& audioFile);
    // Appends document as the chunk "TNR4"; false when the file is no WAV or
    // AIFF file, already holds a "TNR4" chunk, or the write fails. With
    // failure, the system error (errno) of the open or write that failed
    // comes along (0 when the failure was none of the file system's).
    static bool WriteProject(const REVODatabase& document, const SFileSpec& audioFile, int* failure = nullptr);

    // The chunk's four-character id.
    static constexpr const char16_t* kChunkId = u"TNR4";
};
