// SLibraryBlocking: the block file of one music library (".pwx"), an XML
// document that holds the blocking of every cue of the library:
//
//   Libraries / Library @name / Cue @UID @GUID @name
//       Notes, Blocking (B ...), PreviewStartBlock, PreviewLength,
//       Mixes / Mix, AudioFiles / AudioFile @relative @Name @Layer
//
// Each cue's part is read and changed through an SCueBlockingInfo that views
// its "Cue" element. The block file manager opens one object per library and
// uses an empty one as the private document of a stretched blocking; the
// authoring operations build a document from a folder of audio files, strip
// one for release and derive the library description file (".kdx") from it.
//
// Ownership: the document belongs to this object. The blockings that the
// lookups hand out are owned by the caller, view nodes of this document and
// must not outlive it (nor a Close). Nothing is saved implicitly.
//
// Each object holds one counted use of the XML library for its lifetime.
// Not copyable. One thread at a time (the user interface's); no locks.
#pragma once

#include "REVODatabase.h"
#include "SFileSpec.h"
#include "SString.h"
#include "pvector.h"

#include <cstdint>
#include <memory>

class SCueBlockingInfo;

class SLibraryBlocking : public REVODatabase {
public:
    explicit SLibraryBlocking(const SFileSpec* file = nullptr);
    SLibraryBlocking(const SLibraryBlocking&) = delete;
    SLibraryBlocking& operator=(const SLibraryBlocking&) = delete;
    ~SLibraryBlocking() override;

    // Parses the file (the given one, else the object's own). Without a file
    // to read and none given, starts an empty document whose root is
    // "Libraries" instead. False when a given file is missing or unreadable.
    bool Open(const SFileSpec* file = nullptr) override;
    // Writes the document (always without the XML declaration). Saving under
    // another path first rewrites every cue's audio-file paths for the new
    // folder, so relative paths keep pointing at the same files.
    bool Save(const SFileSpec* file = nullptr, bool onlyIfModified = true, bool wholeDocument = false) override;

    // The first cue whose "UID" is the id; null when there is none.
    std::unique_ptr<SCueBlockingInfo> GetBlocking(int32_t cueId) const;
    // Replaces the vector's contents with one blocking per cue, in document
    // order (by name when the vector keeps itself sorted); their number.
    int32_t GetBlocking(pvector<SCueBlockingInfo>& blockings) const;
    // Makes sure "Libraries/Library" exists; with createCue appends a new cue
    // (fresh "GUID", "UID" 0, an empty "Blocking") and returns it, else null.
    std::unique_ptr<SCueBlockingInfo> CreateBlocking(bool createCue);
    // Copies the blocking's cue element with everything under it (usually
    // from another document) under the library element; the copy's blocking.
    std::unique_ptr<SCueBlockingInfo> AddBlocking(const SCueBlockingInfo& blocking);
    // Removes the blocking's cue element from its document.
    bool DeleteBlocking(SCueBlockingInfo& blocking);

    // The "name" of the first library element; empty when there is none.
    SString GetLibraryName() const;
    // False when there is no library element (none is created).
    bool SetLibraryName(const SString& name);

    // Authoring. Replaces the document by one cue per audio file directly in
    // the folder and one multi-layer cue per sub-folder of audio files; the
    // number of cues, 0 when the document cannot be created. Not saved.
    int32_t CreateLibraryFromFolder(const SFileSpec& folder);
    // Removes what only authoring needs (audio-file lists, previews, notes,
    // GUIDs, compatibility approvals, tempo attributes, library names).
    bool PrepareLibraryForRelease();
    // Writes the library description file from the templates "KDX Header
    // Template.txt", "KDX Cue Template.txt" and "KDX Layer Template.txt" in
    // templateFolder (null: the program's folder). The output is replaced only
    // when it was written completely. False when there are no cues, a
    // template is missing or a file cannot be read or written.
    bool CreateLibraryKDXFile(const SFileSpec& output, const SFileSpec* templateFolder = nullptr) const;

private:
    xercesc::DOMNode* FindLibraryNode() const;
    std::unique_ptr<SCueBlockingInfo> MakeBlocking(xercesc::DOMNode* cue) const;

    bool m_bXMLInitialized = false;
};
