/*
 * Fits one sound file to the length of a track element and describes the result to playback as one
 * or two clips. The setters clamp the trims, duration and crossfade against each other and the
 * file, then report a change. PerformElementChangedTasks turns those values into block ranges for
 * m_First and m_Second, and the clip timings and VantrelRazor read them from there, so the pieces
 * must be rebuilt after an edit before they are used. DoAutoFit decides in each of these methods
 * whether the second piece counts.
 */
#include "SSeqElementFile.h"

#include "REVOBase.h"
#include "SChanges.h"
#include "SElementFactory.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <algorithm>

namespace {
SElementPtr MakeFileElement()
{
    return SElementPtr(new SSeqElementFile());
}
// The factory makes this kind from the start of the program.
[[maybe_unused]] const bool s_bFileRegistered =
    (SElementFactory::Register(SElementBase::kFileElement, &MakeFileElement), true);

STime Min(const STime& a, const STime& b)
{
    return a.GetDoubleValue() < b.GetDoubleValue() ? a : b;
}
// On a tie this gives b. In Max(x, STime(0.0)) a negative zero compares equal to 0, so the plain 0
// passed second comes out; swapping the arguments would let the negative zero through.
STime Max(const STime& a, const STime& b)
{
    return a.GetDoubleValue() > b.GetDoubleValue() ? a : b;
}
} // namespace

SSeqElementFile::SSeqElementFile()
{
    SetFlag(kHoldBeginning, true);
}

boost::shared_ptr<SSeqElementFile> SSeqElementFile::Make(const STime& length, SSoundFile* file)
{
    if (file == nullptr)
        return {};
    boost::shared_ptr<SSeqElementFile> element(new SSeqElementFile());
    element->SetSourceFile(file);
    // The file's own element track gives its length and name (the file's
    // when it has none).
    SSeqTrackEdit* own = file->GetTrack();
    const STime fileLength = own != nullptr && own->GetLength() > STime(0.0) ? own->GetLength() : file->GetFileLength();
    STime duration = length.GetDoubleValue() < 1.0 ? fileLength : length;
    duration = Min(duration, fileLength);
    element->SetDuration(duration);
    element->SetLength(duration);
    element->SetCrossfadeTime(element->GetDuration() * 0.5);
    // Again, so that the default length is limited to what now fits.
    const STime crossfade = element->m_CrossfadeLength;
    // A length of -1 cannot equal the clamped value, so the setter does not return early as
    // unchanged.
    element->m_CrossfadeLength = STime(-1.0);
    element->SetCrossfadeLength(crossfade);
    element->SetName(own != nullptr && !own->GetName().IsEmpty() ? own->GetName() : file->GetDisplayName());
    return element;
}

SElementPtr SSeqElementFile::MakeCopy()
{
    boost::shared_ptr<SSeqElementFile> copy(new SSeqElementFile());
    copy->Copy(*this);
    // Copied directly, as the setters would clamp them one against another and report changes.
    // They must be in place before PerformElementChangedTasks, which builds the copy's pieces from
    // them.
    copy->m_CrossfadeTime = m_CrossfadeTime;
    copy->m_CrossfadeLength = m_CrossfadeLength;
    copy->m_ClipStart = m_ClipStart;
    copy->m_ClipEnd = m_ClipEnd;
    copy->PerformElementChangedTasks();
    return copy;
}

STime SSeqElementFile::KnownFileLength() const
{
    // An answer of 0 without a file would make SetClipStart and SetClipEnd cut every trim to 0.
    return GetSourceFile() != nullptr ? GetSourceFileLength() : STime(kMaxTime);
}

STime SSeqElementFile::MaxDuration() const
{
    if (GetSourceFile() == nullptr)
        return STime(kMaxTime);
    // Only the trim of a held end counts. A 200 s file trimmed by 10 s and 20 s leaves 170 s with
    // both ends held, but 190 s with the beginning alone.
    STime max = GetSourceFileLength();
    if (GetFlags().IsFlagSet(kHoldBeginning))
        max -= m_ClipStart;
    if (GetFlags().IsFlagSet(kHoldEnding))
        max -= m_ClipEnd;
    return Max(max, STime(0.0));
}

bool SSeqElementFile::DoAutoFit() const
{
    return GetSourceFile() != nullptr && GetFlags().IsFlagSet(kAutoFitFlags) && GetDuration() < MaxDuration();
}

bool SSeqElementFile::CanVantrelExtend()
{
    return GetSourceFile() != nullptr && GetDuration() < GetSourceFileLength();
}

void SSeqElementFile::ReportValueChange()
{
    SetParticlesDirty();
    ReportChange(kChangeValues);
}

bool SSeqElementFile::SetDuration(const STime& duration)
{
    // Never below zero, nor a negative zero (written "-0.0000000000").
    const STime d = Max(Min(duration, MaxDuration()), STime(0.0));
    // Keeps the crossfade's end within the element. With a 5 s crossfade at 30 s, a new duration
    // of 32 s moves it to 16 s and keeps the 5 s; a duration of 6 s gives 3 s at 3 s.
    if (m_CrossfadeTime + m_CrossfadeLength > d) {
        m_CrossfadeTime = d * 0.5;
        // The crossfade still ends within the element (else the second
        // block's range would start after its end).
        if (m_CrossfadeLength > d - m_CrossfadeTime)
            m_CrossfadeLength = Max(d - m_CrossfadeTime, STime(0.0));
    }
    return SElementBase::SetDuration(d);
}

bool SSeqElementFile::SetClipStart(const STime& clipStart)
{
    const STime limit = Max(KnownFileLength() - m_ClipEnd, STime(0.0));
    const STime v = Max(Min(clipStart, limit), STime(0.0));
    if (v.GetDoubleValue() == m_ClipStart.GetDoubleValue())
        return false;
    m_ClipStart = v;
    // MaxDuration already sees the new trim here. A trim at an end that is not held does not lower
    // it, so such a trim does not shorten the element.
    if (MaxDuration() < GetDuration())
        SetDuration(MaxDuration());
    ReportValueChange();
    return true;
}

bool SSeqElementFile::SetClipEnd(const STime& clipEnd)
{
    const STime limit = Max(KnownFileLength() - m_ClipStart, STime(0.0));
    const STime v = Max(Min(clipEnd, limit), STime(0.0));
    if (v.GetDoubleValue() == m_ClipEnd.GetDoubleValue())
        return false;
    m_ClipEnd = v;
    if (MaxDuration() < GetDuration())
        SetDuration(MaxDuration());
    ReportValueChange();
    return true;
}

bool SSeqElementFile::SetClipStartFromSequenceTime(const STime& t)
{
    if (!TimeInRange(t))
        return false;
    // The offset into the element is added to the trim already there: with 10 s trimmed and the
    // element starting at 100 s, a cut at 130 s gives 40 s.
    return SetClipStart(m_ClipStart + (t - GetStart()));
}

bool SSeqElementFile::SetClipEndFromSequenceTime(const STime& t)
{
    if (!TimeInRange(t))
        return false;
    return SetClipEnd(m_ClipEnd + (GetDuration() - (t - GetStart())));
}

bool SSeqElementFile::SetCrossfadeTime(const STime& t)
{
    const STime v = Max(Min(t, GetDuration()), STime(0.0));
    if (v.GetDoubleValue() == m_CrossfadeTime.GetDoubleValue())
        return false;
    m_CrossfadeTime = v;
    // Here the length gives way and not the time, unlike in SetDuration: in a 60 s element, a 5 s
    // crossfade moved to 58 s is left with 2 s.
    if (m_CrossfadeLength > GetDuration() - m_CrossfadeTime)
        m_CrossfadeLength = GetDuration() - m_CrossfadeTime;
    ReportValueChange();
    return true;
}

bool SSeqElementFile::SetCrossfadeLength(const STime& length)
{
    STime v = Min(length, STime(kMaxCrossfadeLength));
    v = Max(Min(v, GetDuration() - m_CrossfadeTime), STime(0.0));
    if (v.GetDoubleValue() == m_CrossfadeLength.GetDoubleValue())
        return false;
    m_CrossfadeLength = v;
    ReportValueChange();
    return true;
}

void SSeqElementFile::PerformElementChangedTasks()
{
    SChangesSuspender suspend;
    SSoundFile* file = GetSourceFile();
    const STime F = GetSourceFileLength();
    const STime D = GetDuration();
    const STime T = m_CrossfadeTime;
    const STime L = m_CrossfadeLength;
    const STime S = m_ClipStart;
    const STime E = m_ClipEnd;
    if (DoAutoFit()) {
        m_First.SetSourceFile(file);
        // The pieces meet at the middle of the crossfade. For an untrimmed 200 s file, a 60 s
        // element and a 5 s crossfade at 30 s, the first plays 0 to 32.5 s and the second 172.5 to
        // 200 s: 60 s together, with 140 s dropped.
        m_First.SetBlockRange(S, Min(S + T + L * 0.5, F));
        const STime secondEnd = F - E;
        m_Second.SetSourceFile(file);
        m_Second.SetBlockRange(Max(secondEnd - (D - T - L * 0.5), STime(0.0)), secondEnd);
        m_Second.SetName(GetName(false) + SString(u" 2"));
        if (GetLeftFadeLength() > STime(0.0))
            m_First.SetLeftFadeLength(GetLeftFadeLength());
        if (GetRightFadeLength() > STime(0.0))
            m_Second.SetRightFadeLength(GetRightFadeLength());
    } else {
        STime start, end;
        // The ending is tested first. With both ends held and the element exactly as long as the
        // trimmed file, start still comes out at S.
        if (GetFlags().IsFlagSet(kHoldEnding)) {
            end = F - E;
            start = end - D;
        } else if (GetFlags().IsFlagSet(kHoldBeginning)) {
            start = S;
            end = start + D;
        } else {
            // Centred on the whole file, with the trims left out: 60 s of 200 s play from 70 s to
            // 130 s.
            start = Max((F - D) * 0.5, STime(0.0));
            end = start + D;
        }
        start = Max(start, STime(0.0));
        // Without a file (a place holder) the length is unknown: nothing is cut.
        if (file != nullptr)
            end = Min(end, F);
        m_First.SetSourceFile(file);
        m_First.SetBlockRange(start, end);
        m_First.SetFlags(GetFlags().GetFlags());
        m_First.SetLeftFadeLength(GetLeftFadeLength());
        m_First.SetRightFadeLength(GetRightFadeLength());
    }
    SetParticlesDirty();
    m_First.SetName(GetName(false));
}

uint32_t SSeqElementFile::GetNumSoundClips()
{
    return DoAutoFit() ? 2 : 1;
}

STime SSeqElementFile::GetSoundClipTimings(uint32_t n, SSoundClip& clip)
{
    if (n == 0) {
        m_First.GetSoundClipTimings(0, clip);
        clip.SetStart(STime(0.0));
        if (DoAutoFit())
            clip.ExtendForCrossfadeOut(m_CrossfadeLength);
    } else if (n == 1 && DoAutoFit()) {
        m_Second.GetSoundClipTimings(0, clip);
        // The second clip starts where the first piece ends, at 32.5 s for a 5 s crossfade at 30
        // s; the slide then moves it earlier for the overlap.
        clip.SetStart(GetCrossfadeMiddle());
        clip.SlideEarlierForCrossfadeIn(m_CrossfadeLength);
    } else {
        // The clip is left as it came in, and the length of 0 says that there is no such clip.
        return STime(0.0);
    }
    return clip.GetSourceRange().GetLength();
}

SSeqTrackEdit* SSeqElementFile::VantrelRazor()
{
    SChangesSuspender suspend;
    auto* track = new SSeqTrackEdit();
    if (GetSourceFile() != nullptr)
        track->SetName(GetSourceFile()->GetDisplayName());
    track->AppendElement(m_First.MakeCopy());
    if (DoAutoFit())
        track->AppendElement(m_Second.MakeCopy());
    return track;
}

void SSeqElementFile::GenerateParticles()
{
    SElementBase::GenerateParticles();
    m_Particles.insert(SParticle(SParticle::kLeftEdge, STime(0.0), true, true));
    if (GetFlags().IsFlagSet(kHoldBeginning))
        m_Particles.insert(SParticle(SParticle::kBeginning, STime(0.0), false, false));
    // Outside auto-fit the crossfade values are kept but get no particle, as nothing crossfades.
    if (DoAutoFit()) {
        SParticle crossfade(SParticle::kCrossfade, m_CrossfadeTime, true, true);
        crossfade.SetLength(m_CrossfadeLength);
        m_Particles.insert(crossfade);
    }
    if (GetFlags().IsFlagSet(kHoldEnding))
        m_Particles.insert(SParticle(SParticle::kEnding, STime(0.0), false, false));
    m_Particles.insert(SParticle(SParticle::kRightEdge, GetLength(), true, true));
}

// Times are written to ten decimals, each rounded on its own. A crossfade cut
// to end exactly at the element's end could then read back a last digit
// longer than the written duration and start leave, be cut again by the
// reader, and a second save would differ from the first. The length written
// is therefore never more than the written duration minus the written start.
double SSeqElementFile::WrittenCrossfadeLength() const
{
    const auto written = [](double value) { return SString(value).GetDoubleValue(); };
    // A duration of 1.00000000014 and a start of 0.50000000006 leave a room of 1.0000000001 -
    // 0.5000000001 = 0.5, yet their difference, 0.50000000008, would be written as 0.5000000001.
    // The loop brings it down to 0.5.
    const double room = written(GetDuration().GetDoubleValue()) - written(m_CrossfadeTime.GetDoubleValue());
    double length = m_CrossfadeLength.GetDoubleValue();
    // Rounding down by one last digit at a time: two steps at most.
    while (length > 0.0 && written(length) > room)
        length = std::max(written(length) - 1e-10, 0.0);
    return length;
}

bool SSeqElementFile::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files,
                                int32_t version)
{
    if (xml == nullptr || node == nullptr)
        return false;
    if (!read) {
        if (!SElementBase::Serialize(false, xml, node, files, version))
            return false;
        // The base has just added the element's own node as the last child; the values belong in
        // that one, not in its parent. When reading, node is already the element's own.
        SStDefaultNode defaultNode(xml, node->getLastChild());
        return xml->SetValueDouble(m_CrossfadeTime.GetDoubleValue(), SString(u"CrossFadeStart")) &&
               xml->SetValueDouble(WrittenCrossfadeLength(), SString(u"CrossFadeLength")) &&
               xml->SetValueDouble(m_ClipStart.GetDoubleValue(), SString(u"TrimStart")) &&
               xml->SetValueDouble(m_ClipEnd.GetDoubleValue(), SString(u"TrimEnd"));
    }
    // All five numbers are read and checked before anything is set, so a bad one fails the read
    // with the element unchanged.
    double values[5] = {};
    const char16_t* names[5] = {u"duration", u"CrossFadeStart", u"CrossFadeLength", u"TrimStart", u"TrimEnd"};
    {
        SStDefaultNode defaultNode(xml, node);
        for (int i = 0; i < 5; ++i) {
            if (!ReadNumber(*xml, names[i], values[i]) || !IsValidFileTime(values[i]))
                return false;
        }
    }
    if (!SElementBase::Serialize(true, xml, node, files, version))
        return false;
    // The length read survives while the trims are still 0.
    SElementBase::SetDuration(STime(values[0]));
    // The order counts, as each setter clamps against what is already set: the time against the
    // duration, then the length against what follows the time. The trims come last because they
    // may shorten the element. If they overlap, the start wins: 70 s and 40 s on a 100 s file
    // become 70 s and 30 s.
    SetCrossfadeTime(STime(values[1]));
    SetCrossfadeLength(STime(values[2]));
    SetClipStart(STime(values[3]));
    SetClipEnd(STime(values[4]));
    // A setter that finds its value unchanged returns early, so the pieces are built here whatever
    // was read.
    PerformElementChangedTasks();
    return true;
}
