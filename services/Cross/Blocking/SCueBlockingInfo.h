// SCueBlockingInfo: the blocking of one library cue, a live view of one "Cue"
// element of a block file.
//
// Reads and writes the cue's attributes and children on demand through
// REVOBase and keeps one SBlockInfo per "Blocking/B" element, numbered 1, 2,
// 3 ... in document order. Offers block editing (append, insert, delete,
// split, merge, boundary moves) that keeps every block's successor set in
// step with the new numbering, lookups by number and time, sections and
// automatic names, beat grids, two tempo operations over the beat
// calculator, the preview settings, the named layer mixes and the layer
// audio files.
//
// Outside input: a block file may be damaged. A cue with more than
// kMaxStoredBlocks "B" elements, or whose beats per block are negative or
// above kMaxBeatsPerBlock, is refused (IsDamaged, LoadBeatData false) rather
// than sizing loops and allocations from the file. Relative audio paths that
// would leave the block file's folder are not resolved.
//
// Ownership: the block records belong to this object; pointers handed out
// stay valid until that block is deleted or this object goes. The section
// list points into the block list. The document and the sound file are not
// owned. One thread (the user interface's); no lock of its own.
#pragma once

#include "REVOBase.h"
#include "SBlockInfo.h"
#include "SCueAudioFileInfo.h"
#include "SCueSearchForm.h"
#include "SLayerMix.h"
#include "SString.h"
#include "STime.h"
#include "pvector.h"

#include <cstdint>
#include <memory>
#include <vector>

class SCueBeatInfo;
class SFileSpec;
class SSoundFile;

class SCueBlockingInfo : public REVOBase {
public:
    // Most blocks a cue may be given by editing.
    static constexpr uint32_t kMaxBlocks = 220;
    // More "B" elements than this in one cue mark a damaged block file.
    static constexpr uint32_t kMaxStoredBlocks = 1024;
    // Beats per block beyond this (or below 0) mark a damaged block file.
    static constexpr int32_t kMaxBeatsPerBlock = 4096;

    explicit SCueBlockingInfo(REVODatabase* database = nullptr, xercesc::DOMNode* cue = nullptr,
                              REVODatabase* alternate = nullptr);
    // Views the same element with copies of the block records; no sections,
    // no sound file, no custom beat data.
    SCueBlockingInfo(const SCueBlockingInfo& other);
    // As the copy, but the sound file and custom-beat-data switch stay as
    // they were; the section list is emptied (it pointed into the old blocks).
    SCueBlockingInfo& operator=(const SCueBlockingInfo& other);
    ~SCueBlockingInfo() override;

    // Names and "UID" texts equal.
    bool operator==(const SCueBlockingInfo& other) const;
    // By name.
    bool operator<(const SCueBlockingInfo& other) const;

    // Cue attributes.
    SString GetName() const;
    bool SetName(const SString& name);
    SString GetID() const;
    bool SetID(const SString& id);
    SString GetGUID() const;
    bool SetGUID(const SString& guid);
    SString GetNotes() const;
    bool SetNotes(const SString& notes);

    // Attributes of "Blocking"; setters fail when there is no "Blocking".
    double GetBPM() const;
    bool SetBPM(double bpm);
    STime GetBarAnchor() const;
    bool SetBarAnchor(const STime& anchor);
    // 4 when 0 or absent.
    int32_t GetBeatsPerBar() const;
    bool SetBeatsPerBar(int32_t beats);
    int32_t GetBeatsPerBlock() const;
    bool SetBeatsPerBlock(int32_t beats);
    int32_t GetBlockingVersion() const;
    bool SetBlockingVersion(int32_t version);
    int32_t GetSlop() const;
    bool SetSlop(int32_t slop);
    // A "Blocking" element with at least one "B".
    bool HasBlocking() const;
    // The cue holds more blocks than a block file can sensibly hold; its
    // block list stays empty and it cannot be edited.
    bool IsDamaged() const;

    SSoundFile* GetSoundFile() const { return m_pSoundFile; }
    void SetSoundFile(SSoundFile* soundFile) { m_pSoundFile = soundFile; }
    bool HasCustomBeatData() const { return m_bCustomBeatData; }

    // Blocks (numbers are 1-based).
    uint32_t GetNumBlocks() const;
    SBlockInfo* Get(uint32_t number) const;
    SBlockInfo* GetLastBlock() const;
    // Fills the vector with this object's blocks (by the vector's own sort
    // setting) and leaves it not owning; returns the count.
    int32_t GetBlocks(pvector<SBlockInfo>& blocks) const;
    SBlockInfo* GetBlockAtTime(const STime& t) const;
    SBlockInfo* GetNearestBlockAtTime(const STime& t) const;
    // The blocks in the flat form the re-arrangement search reads; built on
    // first use and again after any block record has changed. The reference
    // stays valid until the next call.
    const SCueSearchForm& GetSearchForm() const;
    // End of the last block; 0 without blocks.
    STime GetLength() const;

    SBlockInfo* AddBlock();
    SBlockInfo* AddNextBlock(const SString& name, const STime& start, const STime& length);
    SBlockInfo* InsertBlock(uint32_t number);
    bool DeleteBlock(uint32_t number, bool keepReferences);
    SBlockInfo* ChopBlock(uint32_t number, const STime& offset);
    bool MergeBlocks(uint32_t number);
    bool MoveBlockEndForward(uint32_t number, const STime& delta);
    bool MoveBlockEndReverse(uint32_t number, const STime& delta);
    bool MoveBlockStartForward(uint32_t number, const STime& delta);
    bool MoveBlockStartReverse(uint32_t number, const STime& delta);

    void AutonameBlocks();
    void IdentifySections();
    // The blocks that start a section, after IdentifySections.
    const pvector<SBlockInfo>& GetSections() const { return m_Sections; }
    void RemoveUnusedBlocksExport();
    void ScaleBlockTimes(float factor, bool shift);

    // Beats and tempo.
    void LoadIntoBeatMap(SCueBeatInfo& beats, bool unused, bool stopAtLateEnding) const;
    // Gives every block its beat grid; false, changing nothing, for a damaged
    // beat description (beats per block below 0 or above kMaxBeatsPerBlock,
    // a start or length that is not a finite number).
    bool LoadBeatData(bool varyingTempo);
    int32_t CalcOptimumBeatsPerBlock(int32_t tempo, int32_t unused = 0);
    bool GuessBPMComparison(int32_t tempoA, int32_t tempoB, int32_t& result1, int32_t& result2) const;

    // Preview.
    int32_t GetPreviewStartBlock() const;
    bool SetPreviewStartBlock(int32_t number);
    STime GetPreviewLength() const;
    bool SetPreviewLength(const STime& length);
    bool RemovePreview();

    // Layer audio files.
    int32_t GetNumSoundFiles() const;
    bool HasSoundFiles() const;
    bool GetSoundFileAt(SCueAudioFileInfo& info, uint32_t index) const;
    int32_t GetSoundFiles(std::vector<SCueAudioFileInfo>& files) const;
    bool SetSoundFiles(const std::vector<SCueAudioFileInfo>& files, const SFileSpec* base = nullptr);

    // Named layer mixes ("Mixes/Mix"). A mix with more than ten layers or a
    // level that is no number is refused: GetMix gives false, GetMixes
    // leaves it out.
    bool GetMix(uint32_t index, SLayerMix& mix) const;
    uint32_t GetNumMixes() const;
    // The cue's mixes in order; with defaults, "Full" when the cue has none,
    // then always "Silence". Returns the number of mixes.
    uint32_t GetMixes(std::vector<SLayerMix>& mixes, bool addDefaults) const;
    // Replaces the cue's mixes; false when a write fails (the mixes written
    // before it stay).
    bool SaveMixes(const std::vector<SLayerMix>& mixes);

private:
    void CacheBlocks() const;
    void RenumberBlocks() const;
    void RenumberCompatsInBlocks(uint32_t from, bool up);
    xercesc::DOMNode* GetBlockingNode() const;
    void CopyBlocksFrom(const SCueBlockingInfo& other);
    void ReadSoundFile(xercesc::DOMNode* node, SCueAudioFileInfo& info) const;

    mutable std::vector<std::unique_ptr<SBlockInfo>> m_Blocks;
    mutable bool m_bBlocksBuilt = false;
    mutable bool m_bDamaged = false;
    mutable SCueSearchForm m_SearchForm;
    pvector<SBlockInfo> m_Sections{false};
    SSoundFile* m_pSoundFile = nullptr;
    mutable int32_t m_PreviewStartBlock = -1;
    mutable STime m_PreviewLength;
    bool m_bCustomBeatData = false;
};
