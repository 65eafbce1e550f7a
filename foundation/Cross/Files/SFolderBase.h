// One folder on disk: counts and lists its entries (optionally of its whole
// tree), looks entries up by index or name, creates the folder with every
// missing parent, and deletes a tree within a budget of entries.
//
// Names that begin with "." are neither listed nor counted. A symbolic link
// to a folder is listed as a folder but never descended into. Entries whose
// names are not valid UTF-8 cannot be named by an SString: they are counted
// but not listed (see SFolder::GetUnnamedCount), and deleted by their raw
// names.
// One thread at a time.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>
#include <vector>

class SFolderBase {
public:
    SFolderBase() = default;
    explicit SFolderBase(const SFileSpec& folder) : m_Spec(folder) {}
    SFolderBase(const SFolderBase&) = default;
    SFolderBase& operator=(const SFolderBase&) = default;
    virtual ~SFolderBase() = default;

    // An extension without its dot; empty lets every file pass.
    virtual void SetFilter(const SString& extension) { m_Filter = extension; }
    virtual uint32_t CountEntries(bool recursive) const = 0;
    virtual uint32_t CountFolders(bool recursive) const = 0;
    virtual uint32_t CountFiles(bool recursive) const = 0;
    // Each appends to list and returns the list's size afterwards.
    virtual uint32_t GetEntries(std::vector<SFileSpec>& list, bool recursive) = 0;
    virtual uint32_t GetFiles(std::vector<SFileSpec>& list, bool recursive) = 0;
    virtual uint32_t GetAllFiles(std::vector<SFileSpec>& list, bool recursive) { return GetFiles(list, recursive); }
    virtual uint32_t GetFolders(std::vector<SFileSpec>& list, bool recursive) = 0;
    // The element at the 0-based index of a fresh listing without recursion;
    // false and an empty spec when the index is out of range.
    virtual bool GetEntry(SFileSpec& spec, uint32_t index);
    virtual bool GetFile(SFileSpec& spec, uint32_t index);
    virtual bool GetFolder(SFileSpec& spec, uint32_t index);
    // The first file (after the filter) named name, ignoring ASCII case; an
    // empty spec when there is none.
    virtual SFileSpec Contains(const SString& name, bool recursive);
    virtual bool Contains(const SFileSpec& spec, bool recursive);
    virtual bool CreatePathToFolder() = 0;

    // Deletes the folder's content, and the folder itself when deleteItself
    // is set, within budget entries shared by the whole walk (every folder and
    // file seen counts). Returns kParamErr for a spec that is not an existing
    // folder (a symbolic link included), kRefusedErr when the folder is
    // protected (see WPosixFiles), when any deletion failed, or when the budget
    // ran out, in which case what was left stays in place; kNoErr otherwise.
    static int32_t DeleteAllRecursive(const SFileSpec& folder, int32_t& budget, bool deleteItself, void* owner);

    const SFileSpec& GetSpec() const { return m_Spec; }
    const SString& GetFilter() const { return m_Filter; }

protected:
    SFileSpec m_Spec;
    SString m_Filter;
};
