// SExternalSourceInfo: where the sequence of a project came from when it was
// made for a video editor's sequence: the editor's project name, the source
// file, the sequence name, the source application and a target id. The
// project document owns at most one; the full-soundtrack export saves next to
// its source file.
//
// Stored as the element "ExternalSource" under the project's root, with the
// five values as attributes ("ProjectName", "SequenceName",
// "SourceApplication", "SourceFile" as a path, "TargetID"). A missing
// attribute reads as an empty text.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>

class REVOBase;

class SExternalSourceInfo {
public:
    SExternalSourceInfo() = default;
    SExternalSourceInfo(const SExternalSourceInfo& other) = default;
    SExternalSourceInfo& operator=(const SExternalSourceInfo& other) = default;
    virtual ~SExternalSourceInfo() = default;

    // Empties the four texts and the file spec.
    void Clear();
    // Reading: node is the "ExternalSource" element. Writing: a new
    // "ExternalSource" element under node; false when it cannot be made.
    // The format version is not looked at.
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, int32_t version);

    const SString& GetProjectName() const { return m_ProjectName; }
    void SetProjectName(const SString& name) { m_ProjectName = name; }
    SFileSpec GetSourceFile() const { return m_SourceFile; }
    void SetSourceFile(const SFileSpec& file) { m_SourceFile = file; }
    const SString& GetSequenceName() const { return m_SequenceName; }
    void SetSequenceName(const SString& name) { m_SequenceName = name; }
    const SString& GetSourceApplication() const { return m_SourceApplication; }
    void SetSourceApplication(const SString& name) { m_SourceApplication = name; }
    const SString& GetTargetID() const { return m_TargetID; }
    void SetTargetID(const SString& id) { m_TargetID = id; }

    bool operator==(const SExternalSourceInfo& other) const;
    bool operator!=(const SExternalSourceInfo& other) const { return !(*this == other); }

private:
    SString m_ProjectName;
    SFileSpec m_SourceFile;
    SString m_SequenceName;
    SString m_SourceApplication;
    SString m_TargetID;
};
