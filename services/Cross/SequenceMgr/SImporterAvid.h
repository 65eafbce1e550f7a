// SImporterAvid: reads the marker list that the Avid editors export (a
// tab-separated text file, extension "txt") into a new project whose master
// marker track holds one marker per line, at the line's timecode and named
// by its comment.
//
// A line is five or more tab-separated fields ended by a line feed: field 2
// is the timecode ("HH:MM:SS:FF" at the process-wide frame rate), field 5
// the comment; fields 1, 3 and 4 are skipped but must be there and not be
// empty. A malformed line ends the reading; the markers before it stay. When
// the first marker lies beyond 3599 s (an edit whose timecode starts at one
// hour) the project's timeline starts at 3600 s.
//
// The file is read whole, once, on the first marker asked for (files above
// kMaxFileBytes are refused); each marker read cuts its line off the front.
// One importer serves one import, on the interface thread.
#pragma once

#include "SFileSpec.h"
#include "SImporterBase.h"
#include "SRawFile.h"
#include "SString.h"
#include "STime.h"

#include <cstdint>

class SImporterAvid : public SImporterBase, private SRawFile {
public:
    // A marker list is a few kilobytes; anything this large is no marker list.
    static constexpr int64_t kMaxFileBytes = 64 * 1024 * 1024;

    SImporterAvid() = default;

    bool GetImportOptions(const SBitFlags& options) override;
    bool Import(SProjectData& project, const SBitFlags& options, eProjectSaveType& saveType) override;
    // The extension, in lower case, is "txt".
    bool IsFileTypeRecognized(const SFileSpec& file) const override;
    // Chooses the file; its content is judged while importing.
    bool IsFormatRecognized(const SFileSpec& file) override;

protected:
    // The next marker; false at the end or at a malformed line.
    bool GetMarker(STime& time, SString& name);

private:
    // Reads the chosen file into the text once; false when it gives nothing.
    bool Load();

    SFileSpec m_File;
    SString m_Text;
    bool m_bLoaded = false;
    // Where the text still to be read begins (the lines before it are cut off).
    size_t m_Pos = 0;
};
