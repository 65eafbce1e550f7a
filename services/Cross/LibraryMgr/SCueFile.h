// SCueFile: one audio file of a library cue as the library database's Files table records it: the cue, the
// file's path on the library's own media (its disc path, "Volume:folder/name" or a plain path), its file
// name, its rate class, the name of the layer it carries (empty for the main file) and its order number
// (the layer's position; 0 for a main file). Held by shared pointer; a plain value otherwise.
#pragma once

#include <memory>
#include <vector>

#include "SLibraryXMLDefs.h"
#include "SString.h"

class SCueFile {
public:
    SCueFile() = default;

    long GetFileID() const { return m_FileID; }
    void SetFileID(long id) { m_FileID = id; }
    long GetCueID() const { return m_CueID; }
    void SetCueID(long id) { m_CueID = id; }
    const SString& GetCDPath() const { return m_CDPath; }
    void SetCDPath(const SString& path) { m_CDPath = path; }
    const SString& GetFileName() const { return m_FileName; }
    void SetFileName(const SString& name) { m_FileName = name; }
    eFormatType GetFormatType() const { return m_Format; }
    void SetFormatType(eFormatType format) { m_Format = format; }
    const SString& GetLayerName() const { return m_LayerName; }
    void SetLayerName(const SString& name) { m_LayerName = name; }
    long GetOrderNum() const { return m_OrderNum; }
    void SetOrderNum(long order) { m_OrderNum = order; }
    bool IsLayer() const { return !m_LayerName.IsEmpty(); }

    // The disc path's text before its first ":"; empty when there is none.
    SString GetCDVolumeName() const;
    // The record belongs to the cue.
    bool operator==(long cueId) const { return m_CueID == cueId; }

    // The rate column's class: "22" 1, "44" 2, "48" 3, anything else 0.
    static eFormatType FormatFromRate(const SString& rate);

private:
    SString m_CDPath;
    SString m_FileName;
    SString m_LayerName;
    long m_FileID = 0;
    long m_CueID = 0;
    long m_OrderNum = 0;
    eFormatType m_Format = kFormatUndefined;
};

using SCueFilePtr = std::shared_ptr<SCueFile>;
using SCueFileList = std::vector<SCueFilePtr>;
