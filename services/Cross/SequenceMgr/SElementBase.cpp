#include "SElementBase.h"

#include "REVOBase.h"
#include "SOrvalonCore.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {
const std::array<std::pair<uint32_t, const char16_t*>, 5> kTypeWords{
    {{SElementBase::kVantrelElement, u"VantrelBlock"},
     {SElementBase::kFileElement, u"FileBlock"},
     {SElementBase::kBlockElement, u"ElementBlock"},
     {SElementBase::kMarkerElement, u"Marker"},
     {SElementBase::kMoodMarkerElement, u"MoodMarker"}}};

const char16_t* BoolText(bool value)
{
    return value ? u"true" : u"false";
}

} // namespace

SElementBase::SElementBase() = default;

bool SElementBase::ReadNumber(const REVOBase& xml, const char16_t* name, double& value)
{
    const SString text = xml.GetValueString(SString(name));
    value = 0.0;
    if (text.IsEmpty())
        return true;
    if (!text.IsDecimalNumber())
        return false;
    value = text.GetDoubleValue();
    return true;
}

SElementBase::~SElementBase()
{
    // At shutdown the files may be gone already: counts are left alone.
    if (m_pSoundFile != nullptr && !SOrvalonCore::DestructionInProgress())
        m_pSoundFile->DecrementRefCount();
}

void SElementBase::SetSourceFile(SSoundFile* file)
{
    if (file == m_pSoundFile)
        return;
    if (m_pSoundFile != nullptr)
        m_pSoundFile->DecrementRefCount();
    m_pSoundFile = file;
    if (m_pSoundFile != nullptr)
        m_pSoundFile->IncrementRefCount();
}

STime SElementBase::GetSourceFileLength() const
{
    return m_pSoundFile != nullptr ? m_pSoundFile->GetFileLength() : STime(0.0);
}

SString SElementBase::GetName(bool withFile) const
{
    if (!withFile || m_pSoundFile == nullptr)
        return m_Name;
    SString name = m_pSoundFile->GetDisplayName();
    if (!name.IsEmpty())
        name += u" / ";
    name += m_Name;
    return name;
}

SString SElementBase::ElementTypeToString(uint32_t type)
{
    for (const auto& [value, word] : kTypeWords) {
        if (value == type)
            return SString(word);
    }
    return SString();
}

uint32_t SElementBase::StringToElementType(const SString& text)
{
    for (const auto& [value, word] : kTypeWords) {
        if (text == word)
            return value;
    }
    return 0;
}

bool SElementBase::IsValidFileTime(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= kMaxTime;
}

// Change reporting ----------------------------------------------------------

void SElementBase::CacheRangeInTrack()
{
    if (m_pTrack != nullptr)
        m_pTrack->CacheRange(SRangeTime(GetStart(), GetEnd()));
}

void SElementBase::ReportChange(uint32_t flag)
{
    CacheRangeInTrack();
    Changed(flag, true);
}

void SElementBase::ReportRangeChange()
{
    CacheOriginalRangeOnce(SRangeTime(GetStart(), GetEnd()));
    ReportChange(kChangeRange);
    m_bParticlesStale = true;
}

void SElementBase::SetStart(const STime& t)
{
    if (t != GetStart())
        ReportRangeChange();
    SRangeTime::SetStart(t);
    CacheRangeInTrack();
}

void SElementBase::SetEnd(const STime& t)
{
    if (t != GetEnd())
        ReportRangeChange();
    SRangeTime::SetEnd(t);
    CacheRangeInTrack();
}

void SElementBase::HandleChange()
{
    const SBitFlags flags = GetChangedFlags();
    if (!flags.IsAnyFlagSet(kChangeDetached)) {
        if (flags.IsAnyFlagSet(kChangeRange | kChangeValues)) {
            PerformElementChangedTasks();
            if (GetDuration() != GetLength()) {
                SetLength(GetDuration());
                if (m_pTrack != nullptr)
                    m_pTrack->FixElementOverlap(0);
            }
            PropagateIntoLayeredTracks(kPropagateEdit | kPropagateValues, true);
        } else if (flags.IsAnyFlagSet(0x80 | 0x100 | 0x200)) {
            PropagateIntoLayeredTracks(kPropagateValues, false);
        }
    }
    if (m_pTrack != nullptr)
        m_pTrack->Changed(flags.GetFlags(), true);
}

void SElementBase::PropagateIntoLayeredTracks(uint32_t flags, bool b)
{
    if ((flags & kChangeNoPropagation) != 0 || m_pTrack == nullptr)
        return;
    m_pTrack->PropagateIntoLayerTracks(*this, flags, b);
}

bool SElementBase::ElementIsOnLayerTrack() const
{
    return m_pTrack != nullptr && m_pTrack->IsLayerTrack();
}

// Setters ----------------------------------------------------------------------

bool SElementBase::SetName(const SString& name)
{
    if (name == m_Name)
        return false;
    m_Name = name;
    ReportChange(kChangeName);
    return true;
}

bool SElementBase::SetEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return false;
    m_bEnabled = enabled;
    ReportChange(kChangeValues);
    return true;
}

bool SElementBase::SetSelected(bool selected)
{
    if (selected == m_bSelected || (m_pTrack != nullptr && m_pTrack->IsLocked()))
        return false;
    m_bSelected = selected;
    ReportChange(kChangeSelection);
    return true;
}

bool SElementBase::SetBlockVolume(float volume)
{
    if (!std::isfinite(volume) || volume < 0.0f || volume == m_Volume)
        return false;
    m_Volume = volume;
    ReportChange(kChangeValues);
    return true;
}

bool SElementBase::SetFlag(uint32_t mask, bool on)
{
    if (!m_Flags.SetFlag(mask, on))
        return false;
    m_bParticlesStale = true;
    ReportChange(kChangeValues);
    return true;
}

bool SElementBase::SetFlags(uint32_t value)
{
    if (value == m_Flags.GetFlags())
        return false;
    m_Flags.SetFlags(value);
    m_bParticlesStale = true;
    ReportChange(kChangeValues);
    return true;
}

bool SElementBase::SetDuration(const STime& duration)
{
    if (duration == m_Duration)
        return false;
    m_bParticlesStale = true;
    CacheOriginalRangeOnce(SRangeTime(GetStart(), GetEnd()));
    ReportChange(kChangeRange);
    m_Duration = duration;
    FixFadeLengthsIfInvalid();
    return true;
}

// Fades ----------------------------------------------------------------------

bool SElementBase::SetFadeLength(STime& fade, STime& other, const STime& length)
{
    STime value = length;
    if (!std::isfinite(value.GetDoubleValue()))
        return false;
    const STime duration = GetDuration();
    if (value < STime(0.0))
        value = STime(0.0);
    if (value > duration)
        value = duration;
    if (value == fade)
        return false;
    fade = value;
    if (fade + other > duration)
        other = duration - fade;
    m_bParticlesStale = true;
    ReportChange(kChangeValues);
    return true;
}

bool SElementBase::SetLeftFadeLength(const STime& length)
{
    return SetFadeLength(m_LeftFade, m_RightFade, length);
}

bool SElementBase::SetRightFadeLength(const STime& length)
{
    return SetFadeLength(m_RightFade, m_LeftFade, length);
}

bool SElementBase::FixFadeLengthsIfInvalid()
{
    if (!(m_RightFade + m_LeftFade > m_Duration))
        return false;
    const STime half = GetDuration() * STime(0.5);
    if (m_LeftFade > half)
        m_LeftFade = half;
    if (m_RightFade > half)
        m_RightFade = half;
    return true;
}

STime SElementBase::SuggestedMaxFadeLength()
{
    const STime tenSeconds(10.0);
    if (m_LeftFade > tenSeconds || m_RightFade > tenSeconds)
        return GetDuration();
    return tenSeconds;
}

void SElementBase::GetEnvelope(SEnvelope& envelope)
{
    envelope.Reset();
    envelope.SetRange(GetStart(), GetEnd());
    envelope.SetFadeIn(m_LeftFade);
    envelope.SetFadeOut(CalcRightFadeLength());
    if (m_Volume != 1.0f) {
        envelope.SetSustainGain(m_Volume);
        envelope.SetActive(true);
    }
}

// Edges --------------------------------------------------------------------------

bool SElementBase::ExtendLeft(const STime& delta)
{
    if (!std::isfinite(delta.GetDoubleValue()))
        return false;
    // The left edge stops at time 0, as the timeline stops it: a project
    // holds no element before its start.
    const STime start = GetStart();
    const STime moved = (start + delta).GetDoubleValue() < 0.0 ? -start : delta;
    if (moved.GetDoubleValue() == 0.0)
        return false;
    // Never shorter than one sample (the mirror of ExtendRight's refusal).
    const STime duration = GetDuration();
    if ((duration - moved).GetDoubleValue() < kMinLength)
        return false;
    // The duration first: a subclass may refuse or limit it (a file element
    // spans at most its file). The start then moves by what the duration
    // took, so that the right edge stays where it was, and not at all when
    // the duration was refused.
    if (!SetDuration(duration - moved))
        return false;
    const bool asAsked = GetDuration().GetDoubleValue() == (duration - moved).GetDoubleValue();
    STime newStart = start + (asAsked ? moved : duration - GetDuration());
    if (!(newStart.GetDoubleValue() > 0.0))
        newStart = STime(0.0);
    SetStart(newStart);
    m_bParticlesStale = true;
    return true;
}

bool SElementBase::ExtendRight(const STime& delta)
{
    if (!std::isfinite(delta.GetDoubleValue()) || (GetDuration() + delta).GetDoubleValue() < kMinLength)
        return false;
    if (!SetDuration(GetDuration() + delta))
        return false;
    m_bParticlesStale = true;
    return true;
}

boost::shared_ptr<SElementBase> SElementBase::Razor(const STime& offset, bool makeCopy)
{
    // A cut must fall inside the element: at or past either end there is
    // nothing to cut (and shortening by a negative amount would lengthen it).
    if (!(offset > STime(0.0)) || !(offset < GetDuration()))
        return {};
    boost::shared_ptr<SElementBase> copy;
    if (makeCopy)
        copy = MakeCopy();
    ExtendRight(-(GetDuration() - offset));
    if (copy)
        copy->ExtendLeft(offset);
    return copy;
}

// Track ----------------------------------------------------------------------------

void SElementBase::SetTrack(SSeqTrackEdit* track)
{
    if (track == m_pTrack)
        return;
    if (m_pTrack != nullptr) {
        CacheRangeInTrack();
        if (m_bSelected)
            Changed(kChangeSelection, true);
        // The old track hears of the departure at once.
        Changed(kChangeDetached, false);
    }
    m_pTrack = track;
    if (m_pTrack != nullptr) {
        SetMessageID(m_pTrack->GetMessageID());
        CacheRangeInTrack();
        Changed(kChangeAttached, true);
    }
}

STime SElementBase::ElementTime2TrackTime(const STime& t) const
{
    return m_pTrack != nullptr ? t + GetStart() : t;
}

STime SElementBase::TrackTime2ElementTime(const STime& t) const
{
    return m_pTrack != nullptr ? t - GetStart() : t;
}

boost::shared_ptr<SElementBase> SElementBase::NextContiguousElement() const
{
    if (m_pTrack == nullptr)
        return {};
    boost::shared_ptr<SElementBase> next = m_pTrack->GetNextElement(this);
    if (next && next->GetStart() <= GetEnd())
        return next;
    return {};
}

boost::shared_ptr<SElementBase> SElementBase::PrevContiguousElement() const
{
    if (m_pTrack == nullptr)
        return {};
    boost::shared_ptr<SElementBase> prev = m_pTrack->GetPrevElement(this);
    if (prev && prev->GetEnd() >= GetStart())
        return prev;
    return {};
}

STime SElementBase::GetSoundClip(uint32_t n, SSoundClip& clip)
{
    if (n >= GetNumSoundClips())
        return STime(0.0);
    const STime length = GetSoundClipTimings(n, clip);
    if (m_pTrack != nullptr)
        clip.SetStart(clip.GetStart() + GetStart());
    return length;
}

bool SElementBase::IsCriteria(int32_t criterion) const
{
    switch (criterion) {
    case kAnyElement:
        return true;
    case kSelectedElement:
        return m_bSelected;
    case kNotSelectedElement:
        return !m_bSelected;
    case kEnabledElement:
        return m_bEnabled;
    case kNotEnabledElement:
        return !m_bEnabled;
    default:
        return false;
    }
}

// Particles -------------------------------------------------------------------------

void SElementBase::GenerateParticles()
{
    m_Particles.clear();
    if (m_LeftFade > STime(0.0))
        m_Particles.insert(SParticle(SParticle::kFadeIn, m_LeftFade, false, false));
    if (m_RightFade > STime(0.0))
        m_Particles.insert(SParticle(SParticle::kFadeOut, m_RightFade, false, false));
}

void SElementBase::GenerateParticlesIfNeeded()
{
    if (!m_bParticlesStale)
        return;
    GenerateParticles();
    m_bParticlesStale = false;
}

const SParticleSet& SElementBase::GetParticles()
{
    GenerateParticlesIfNeeded();
    return m_Particles;
}

bool SElementBase::AddParticle(const SParticle& particle)
{
    if (particle.GetPosition() < STime(0.0) || particle.GetPosition() > GetLength())
        return false;
    m_Particles.insert(particle);
    return true;
}

bool SElementBase::RemoveParticle(const SParticle& particle)
{
    const auto found = m_Particles.find(particle);
    if (found == m_Particles.end())
        return false;
    m_Particles.erase(found);
    return true;
}

void SElementBase::CopyParticles(SParticleSet& out, int32_t type)
{
    GenerateParticlesIfNeeded();
    out.clear();
    for (const SParticle& particle : m_Particles) {
        if (type == SParticle::kAllTypes || particle.GetType() == type)
            out.insert(particle);
    }
}

// Copies ----------------------------------------------------------------------------

void SElementBase::Copy(const SElementBase& other)
{
    SetTrack(nullptr);
    SetSourceFile(other.m_pSoundFile);
    SetDuration(other.GetDuration());
    const SString otherName = other.GetName(false);
    if (otherName != m_Name) {
        m_Name = otherName;
        ReportChange(kChangeName);
    }
    if (other.m_bSelected != m_bSelected) {
        m_bSelected = other.m_bSelected;
        ReportChange(kChangeSelection);
    }
    if (other.m_bEnabled != m_bEnabled) {
        m_bEnabled = other.m_bEnabled;
        ReportChange(kChangeValues);
    }
    m_Flags = other.m_Flags;
    SetStart(other.GetStart());
    SetEnd(other.GetEnd());
    m_RightFade = other.m_RightFade;
    m_LeftFade = other.m_LeftFade;
    m_Volume = other.m_Volume;
    m_bRunOnly = other.m_bRunOnly;
    m_Particles.insert(other.m_Particles.begin(), other.m_Particles.end());
    m_bParticlesStale = true;
}

// Project file ---------------------------------------------------------------------

bool SElementBase::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files,
                             int32_t /*version*/)
{
    if (xml == nullptr || node == nullptr)
        return false;
    const uint32_t type = GetType();
    const bool audio = (type & kAudioElements) != 0;

    if (!read) {
        xercesc::DOMNode* element =
            xml->CreateNodeWithAttribute(SString(u"Element"), SString(u"type"), ElementTypeToString(type), node);
        if (element == nullptr)
            return false;
        SStDefaultNode defaultNode(xml, element);
        bool ok = xml->SetAttributeString(SString(u"name"), GetName(false)) &&
                  xml->SetAttributeString(SString(u"enabled"), SString(BoolText(m_bEnabled))) &&
                  xml->SetAttributeString(SString(u"selected"), SString(BoolText(m_bSelected))) &&
                  xml->SetValueDouble(GetStart().GetDoubleValue(), SString(u"start"));
        if (ok && m_LeftFade > STime(0.0))
            ok = xml->SetValueDouble(m_LeftFade.GetDoubleValue(), SString(u"fadeLeft"));
        if (ok && m_RightFade > STime(0.0))
            ok = xml->SetValueDouble(m_RightFade.GetDoubleValue(), SString(u"fadeRight"));
        if (ok && m_Volume != 1.0f)
            ok = xml->SetValueDouble(m_Volume, SString(u"volume"));
        if (ok && audio) {
            ok = xml->SetValueDouble(GetLength().GetDoubleValue(), SString(u"length")) &&
                 xml->SetValueDouble(GetDuration().GetDoubleValue(), SString(u"duration")) &&
                 xml->SetValueLong(static_cast<int32_t>(m_Flags.GetFlags()), SString(u"flags"));
            // A file that the given table does not name cannot be written:
            // the element would come back as a place holder. The elements of
            // a sound file's own track name no file.
            if (ok && m_pSoundFile != nullptr && m_pTrack != m_pSoundFile->GetTrack()) {
                const SString key = SoundFileKey(files);
                ok = (files == nullptr || !key.IsEmpty()) && xml->SetValueString(key, SString(u"SoundFileIndex"));
            }
        }
        return ok;
    }

    SStDefaultNode defaultNode(xml, node);
    // Everything is read and checked before anything is stored: a refused
    // element is left as it was.
    const bool timed = audio || type == kMoodMarkerElement;
    const bool hasVolume = xml->Exists(SString(u"volume"));
    double start = 0.0, fadeLeft = 0.0, fadeRight = 0.0, volume = 1.0, length = 0.0, duration = 0.0;
    if (!ReadNumber(*xml, u"start", start) || !ReadNumber(*xml, u"fadeLeft", fadeLeft) ||
        !ReadNumber(*xml, u"fadeRight", fadeRight) || (hasVolume && !ReadNumber(*xml, u"volume", volume)) ||
        (timed && (!ReadNumber(*xml, u"length", length) || !ReadNumber(*xml, u"duration", duration))))
        return false;
    if (!IsValidFileTime(start) || !IsValidFileTime(length) || !IsValidFileTime(duration) || !std::isfinite(fadeLeft) ||
        !std::isfinite(fadeRight) || !std::isfinite(volume) || volume < 0.0 ||
        volume > std::numeric_limits<float>::max())
        return false;

    SetName(xml->GetAttributeString(SString(u"name")));
    const bool enabled = xml->GetAttributeBool(SString(u"enabled"));
    if (enabled != m_bEnabled) {
        m_bEnabled = enabled;
        ReportChange(kChangeValues);
    }
    SetSelected(xml->GetAttributeBool(SString(u"selected")));
    SetStart(STime(start));
    if (audio) {
        // An index that the table does not hold leaves a place holder.
        SSoundFile* file = nullptr;
        if (files != nullptr) {
            const auto found = files->find(xml->GetValueString(SString(u"SoundFileIndex")));
            if (found != files->end())
                file = found->second;
        }
        SetSourceFile(file);
    }
    if (timed) {
        SetLength(STime(length));
        SetDuration(STime(duration));
        SetFlags(static_cast<uint32_t>(xml->GetValueLong(SString(u"flags"))));
    }
    // The fades go in once the duration is known, clamped as the setters
    // clamp them.
    m_LeftFade = STime(fadeLeft);
    m_RightFade = STime(fadeRight);
    ClampFadesToDuration();
    if (hasVolume)
        SetBlockVolume(static_cast<float>(volume));
    m_bParticlesStale = true;
    return true;
}

void SElementBase::ClampFadesToDuration()
{
    const STime duration = GetDuration();
    for (STime* fade : {&m_LeftFade, &m_RightFade}) {
        if (*fade < STime(0.0))
            *fade = STime(0.0);
        if (*fade > duration)
            *fade = duration;
    }
    FixFadeLengthsIfInvalid();
}

SString SElementBase::SoundFileKey(const SSoundFileTable* files) const
{
    if (files != nullptr) {
        for (const auto& [key, file] : *files) {
            if (file == m_pSoundFile)
                return key;
        }
    }
    return SString();
}
