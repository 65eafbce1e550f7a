// Hit files: one-shot sound effects (swells, hits, risers) kept as ordinary
// audio files in sub-folders of the hit-file folder; the sub-folder is the hit
// file's category. A file's name may carry its anchor, the moment that should
// line up with the picture, in milliseconds in square brackets after the
// title: "Boom [1500].wav" is titled "Boom" and anchored 1.5 s after its start.
//
// SHitFileInfo is one hit file (a plain value). SHitFileCollection holds all
// of them, one set per category ordered by title (a second file of the same
// title in a category is not added), the categories ordered by name, and
// answers the lookups of the hit-file menus and of cycling an element through
// its folder. "Cymbal Swells" is the preferred category and "Cymbal Swell 1"
// the preferred title within a set.
#pragma once

#include "SFileSpec.h"
#include "SString.h"
#include "STime.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class SHitFileInfo {
public:
    SHitFileInfo() = default;
    // Reads title, category and anchor from the file (nothing for an invalid spec).
    explicit SHitFileInfo(const SFileSpec& file) { SetFile(file); }
    SHitFileInfo(const SHitFileInfo&) = default;
    SHitFileInfo& operator=(const SHitFileInfo&) = default;

    // Records order by title; two records are equal when their files are.
    bool operator<(const SHitFileInfo& other) const { return m_Title < other.m_Title; }
    bool operator==(const SHitFileInfo& other) const { return m_File == other.m_File; }
    bool operator<(const SString& title) const { return m_Title < title; }
    bool operator==(const SString& title) const { return m_Title == title; }

    const STime& GetAnchorTime() const { return m_AnchorTime; }
    const SFileSpec& GetFile() const { return m_File; }
    const SString& GetTitle() const { return m_Title; }
    const SString& GetSubDirectoryName() const { return m_SubDirectoryName; }

protected:
    void SetAnchorTime(const STime& anchor) { m_AnchorTime = anchor; }
    void SetFile(const SFileSpec& file);
    void SetTitle(const SString& title) { m_Title = title; }
    void SetSubDirectoryName(const SString& name) { m_SubDirectoryName = name; }

private:
    STime m_AnchorTime;
    SFileSpec m_File;
    SString m_SubDirectoryName;
    SString m_Title;
};

// Orders records, and looks them up, by title alone.
struct SHitFileTitleLess {
    using is_transparent = void;
    bool operator()(const SHitFileInfo& a, const SHitFileInfo& b) const { return a < b; }
    bool operator()(const SHitFileInfo& a, const SString& title) const { return a < title; }
    bool operator()(const SString& title, const SHitFileInfo& b) const { return title < b.GetTitle(); }
};

using SHitFileSet = std::set<SHitFileInfo, SHitFileTitleLess>;

class SHitFileCollection {
public:
    static const char16_t* const kDefaultSubDirectory; // "Cymbal Swells"
    static const char16_t* const kDefaultTitle;        // "Cymbal Swell 1"

    SHitFileCollection() = default;
    SHitFileCollection(const SHitFileCollection&) = delete;
    SHitFileCollection& operator=(const SHitFileCollection&) = delete;

    // Files the file under its category. True when the file (or a record of
    // its title in that category) is in the collection afterwards; false for
    // an invalid file or one without a parent folder name.
    bool AddHitFile(const SFileSpec& file);
    // The set of a category; null for an empty or unknown name.
    const SHitFileSet* GetHitFileSet(const SString& subDirectory) const;
    // The record of a file, searched through every category.
    bool GetHitFileInfo(const SFileSpec& file, SHitFileInfo& out) const;
    // The record of a title in a category; the category's default record when
    // it lacks the title; the collection's default record when the category
    // is empty or unknown. False only when there is no record to give.
    bool GetHitFileInfo(const SString& subDirectory, const SString& title, SHitFileInfo& out) const;
    // The record after the file's in title order, continuing with the first
    // record of the next category (the first category after the last). The
    // default record when the file is not in the collection.
    bool GetNextHitFileInfo(const SFileSpec& file, SHitFileInfo& out) const;
    // The set of the category after the set's own (wrapping round); null when
    // the set is not one of the collection's.
    const SHitFileSet* GetNextFileFileSet(const SHitFileSet* set) const;
    // Clears names and appends every category name in order.
    void GetSubDirectoryNames(std::vector<SString>& names) const;

    bool IsEmpty() const { return m_Sets.empty(); }
    void Clear() { m_Sets.clear(); }

protected:
    // "Cymbal Swells" when it holds records, else the first set that does.
    const SHitFileSet* GetDefaultHitFileSet() const;
    // "Cymbal Swell 1" of the set, else its first record; false for an empty or null set.
    bool GetDefaultHitFileInfo(const SHitFileSet* set, SHitFileInfo& out) const;

private:
    bool GetDefault(SHitFileInfo& out) const { return GetDefaultHitFileInfo(GetDefaultHitFileSet(), out); }

    std::map<SString, std::unique_ptr<SHitFileSet>> m_Sets;
};
