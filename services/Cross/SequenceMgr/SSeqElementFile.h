// SSeqElementFile: one of the user's own sound files (or any sound file
// without blocks) on a track, fitted to the element's length.
//
// The element keeps a trim at each end of the file (clip start, clip end),
// two flags that hold on to the file's beginning (0x10, set on a new
// element) and to its ending (0x20), and a crossfade (time in element time,
// length at most 10 s). With both held and the element shorter than the
// trimmed file it plays the beginning, then crossfades into the ending
// (auto-fit), dropping the middle; otherwise it plays one stretch of the
// file, anchored at a held end or centred.
//
// The one or two stretches played are two block elements owned by this one
// (never on a track), rebuilt by PerformElementChangedTasks after every
// change of range or content, and described to playback as one or two clips.
//
// A file element whose sound file is missing (a place holder) keeps the
// length it was given: the file's length is not known, so nothing limits it.
//
// Stored form: the base "Element" node (type "FileBlock") with the values
// "CrossFadeStart", "CrossFadeLength", "TrimStart" and "TrimEnd" (seconds).
// Values read from a file are outside input: a value that is no number, not
// finite, negative or beyond kMaxTime is refused (the read fails).
//
// The element factory makes file elements for type 2.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SElementBase.h"
#include "SSeqElementBlock.h"

#include <boost/shared_ptr.hpp>

class SSeqElementFile : public SElementBase {
public:
    enum : uint32_t { kHoldBeginning = 0x10, kHoldEnding = 0x20, kAutoFitFlags = 0x30 };
    static constexpr double kDefaultCrossfadeLength = 5.0;
    static constexpr double kMaxCrossfadeLength = 10.0;

    SSeqElementFile();

    // Null without a file. Otherwise a new element on the file, as long as
    // length, or as the file when length is under 1 s, and never longer than
    // the file; the crossfade at half of it; named after the file. Its start
    // is left at 0 for the caller to place.
    static boost::shared_ptr<SSeqElementFile> Make(const STime& length, SSoundFile* file);

    SElementPtr MakeCopy() override;
    eElementType GetType() const override { return kFileElement; }
    bool CanVantrelRazor() override { return true; }
    // The element is shorter than its sound file.
    bool CanVantrelExtend() override;
    // A new edit track (the caller's) holding copies of the pieces played.
    SSeqTrackEdit* VantrelRazor() override;
    // Limited to the trimmed file; the crossfade moves to the middle when it
    // would no longer fit.
    bool SetDuration(const STime& duration) override;
    bool UserMayControlQuickFades() override { return true; }
    uint32_t GetNumSoundClips() override;
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version) override;
    void GenerateParticles() override;
    void PerformElementChangedTasks() override;
    STime GetSoundClipTimings(uint32_t n, SSoundClip& clip) override;
    bool AutoNameBlockAllowed() const { return false; }

    const STime& GetClipStart() const { return m_ClipStart; }
    const STime& GetClipEnd() const { return m_ClipEnd; }
    const STime& GetCrossfadeTime() const { return m_CrossfadeTime; }
    const STime& GetCrossfadeLength() const { return m_CrossfadeLength; }
    STime GetCrossfadeTimeMax() const { return GetDuration(); }
    STime GetCrossfadeLengthMax() const { return GetDuration() - m_CrossfadeTime; }
    // Both ends held and the element shorter than the trimmed file.
    bool DoAutoFit() const;

    // Each answers whether the value changed.
    bool SetClipStart(const STime& clipStart);
    bool SetClipEnd(const STime& clipEnd);
    // Cut the file's beginning (end) at a time of the track inside the element.
    bool SetClipStartFromSequenceTime(const STime& t);
    bool SetClipEndFromSequenceTime(const STime& t);
    bool SetCrossfadeTime(const STime& t);
    bool SetCrossfadeLength(const STime& length);

    // The pieces played (for playback and tests).
    const SSeqElementBlock& GetFirstPiece() const { return m_First; }
    const SSeqElementBlock& GetSecondPiece() const { return m_Second; }

private:
    // The file's length less the trims of the held ends; no limit without a
    // file.
    STime MaxDuration() const;
    // The file's length; kMaxTime without a file.
    STime KnownFileLength() const;
    STime GetCrossfadeMiddle() const { return m_CrossfadeTime + m_CrossfadeLength * 0.5; }
    STime GetSourceClippedEnd() const { return GetSourceFileLength() - m_ClipEnd; }
    void ReportValueChange();
    // The crossfade length as written: read back, it still fits the element.
    double WrittenCrossfadeLength() const;

    STime m_CrossfadeTime;
    STime m_CrossfadeLength{kDefaultCrossfadeLength};
    STime m_ClipStart;
    STime m_ClipEnd;
    SSeqElementBlock m_First;
    SSeqElementBlock m_Second;
};
