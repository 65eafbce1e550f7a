#include "SVantrelArrangement.h"

#include "REVOBase.h"
#include "SChanges.h"
#include "SCueBlockingInfo.h"

#include <algorithm>
#include <cmath>

namespace {

const SString kVersionIndex(u"VersionIndex");
const SString kKiruSlotArray(u"KiruSlotArray");
const SString kFocusSlot(u"FocusSlot");

// Wanted length added when the version may close anywhere (no ending asked).
const STime kOpenEndExtra(10.0);
// Loop mode: how far above the wanted length a version may end.
const STime kLoopUpper(3.0);
const STime kLoopSecondUpper(6.0);
// Second attempt without loop mode.
const STime kSecondExtra(1.0);
const STime kSecondUpper(2.0);

// A slot at a time means the slot that covers this much later.
const STime kSlotLookAhead(0.01);
// A section moved later by this much or more searches its head again.
const STime kHeadSearchDistance(8.0);
const STime kHeadSearchWindow(2.0);
// The tail before a lock may end this much beyond the remaining length.
const STime kLockedTailWindow(3.0);
// Within this the fitting step leaves a dragged section's length alone.
const STime kFitTolerance(0.51);
// Distance every beat is nearer than when snapping starts.
constexpr double kNoDistance = 10000.0;
// Beat kinds that a drag snaps to without the any-beat modifier.
constexpr uint32_t kMarkedBeatKinds = 1 | 2 | 4 | 8;

// Change flags of the element.
constexpr uint32_t kChangeValues = SElementBase::kChangeValues;
constexpr uint32_t kChangeSelection = SElementBase::kChangeSelection;
constexpr uint32_t kChangeName = SElementBase::kChangeName;

const SKiruSlot& EmptySlot()
{
    static const SKiruSlot slot;
    return slot;
}

// Fills part from its first slot with a sequence from start that can be
// followed by next, at least length long and at most window longer (windows
// from the shortest up); the engine's basic segment when none fits; then cuts
// it at length.
void SearchSegmentOrFill(KIRU_New& part, int32_t start, int32_t next, const STime& length, const STime& window,
                         bool quantize)
{
    part.SetCurrentSlot(0);
    if (!part.SegmentSearch(start, next, length, length + window, 0)) {
        part.SetCurrentSlot(0);
        part.BasicSegment(start, length);
    }
    part.TrimSlotsAfterTime(length, quantize, true);
}

STime Abs(const STime& t)
{
    return STime(std::fabs(t.GetDoubleValue()));
}

} // namespace

const char16_t* const SVantrelArrangement::kNoVariationsName = u"< no variations at this length >";

SVantrelArrangement::SVantrelArrangement() = default;

SVantrelArrangement::SVantrelArrangement(const SVantrelArrangement& other)
{
    CopyArrangementFrom(other);
}

void SVantrelArrangement::CopyArrangementFrom(const SVantrelArrangement& other)
{
    if (this == &other)
        return;
    m_VersionIndex = other.m_VersionIndex;
    m_LockSlot = other.m_LockSlot;
    m_FocusSlot = other.m_FocusSlot;
    m_bTimingControl = other.m_bTimingControl;
    m_bCustomVariation = other.m_bCustomVariation;
    m_bSectionLock = other.m_bSectionLock;
    m_pKiru.reset();
    m_pCustomVariation.reset();
    m_Versions.KillVersions();
    m_bNoVersions = false;
    if (other.m_pKiru)
        m_pKiru = std::make_shared<KIRU_New>(*other.m_pKiru);
    if (other.m_pCustomVariation) {
        m_pCustomVariation =
            other.m_pCustomVariation == other.m_pKiru ? m_pKiru : std::make_shared<KIRU_New>(*other.m_pCustomVariation);
    }
}

SVantrelArrangement::~SVantrelArrangement() = default;

// --- Versions --------------------------------------------------------------------------

std::vector<SVersionsSearch::Window> SVantrelArrangement::VersionWindows(const STime& duration) const
{
    const bool loop = ArrangementIsFlagSet(kFlagLoopable);
    STime wanted = duration;
    STime upper(0.0);
    // Only an arrangement that is cut at the duration (no ending, no loop)
    // is searched longer. One that keeps its ending sets the duration to its
    // own length: searched 10 s longer, a cue without its beginning would grow
    // by 10 s, and a project that holds it would reopen at a length the search
    // of the stored duration no longer finds.
    if (IsCutAtDuration())
        wanted += kOpenEndExtra;
    if (loop)
        upper = wanted + kLoopUpper;
    std::vector<SVersionsSearch::Window> windows{{wanted, upper}};
    // The second attempt, when the first finds none.
    wanted = loop ? upper : wanted + kSecondExtra;
    windows.push_back({wanted, wanted + (loop ? kLoopSecondUpper : kSecondUpper)});
    return windows;
}

int32_t SVantrelArrangement::GenerateVersions()
{
    if (!ArrangementHasSoundFile() || m_bNoVersions)
        return 0;
    m_Versions.SetLoopMode(ArrangementIsFlagSet(kFlagLoopable));
    const SCueBlockingInfo* blocking = ArrangementBlocking();
    int32_t n = 0;
    for (const SVersionsSearch::Window& window : VersionWindows(ArrangementDuration()))
        if ((n = m_Versions.GetVersions(blocking, window.length, window.upper)) > 0)
            return n;
    m_bNoVersions = true;
    return n;
}

bool SVantrelArrangement::IsCutAtDuration() const
{
    return !ArrangementIsFlagSet(kFlagEnding) && !ArrangementIsFlagSet(kFlagLoopable);
}

void SVantrelArrangement::ResetVersionsIfStale()
{
    if (m_pKiru && m_Versions.GetNumVersions() == 0 && ArrangementHasSoundFile()) {
        m_Versions.KillVersions();
        m_bNoVersions = false;
    }
}

int32_t SVantrelArrangement::GetNumOfVersions()
{
    ResetVersionsIfStale();
    return m_Versions.GetNumVersions();
}

SString SVantrelArrangement::GetNthVersionName(int32_t n) const
{
    return m_Versions.VersionName(n);
}

SString SVantrelArrangement::GetNthVersionLengthString(int32_t n) const
{
    if (!m_Versions.ReturnVersion(n))
        return SString();
    return m_Versions.VersionLengthString(n);
}

STime SVantrelArrangement::GetNthVersionEndLength(int32_t n) const
{
    const KIRU* version = m_Versions.ReturnVersion(n);
    if (!version || version->GetSlotsUsed() == 0)
        return STime(0.0);
    return version->GetSlotRef(version->GetSlotsUsed() - 1).m_SlotRange.GetLength();
}

bool SVantrelArrangement::IsVersionStartingBlockNum(int32_t block) const
{
    return m_pKiru && m_pKiru->GetSlotsUsed() > 0 && m_pKiru->GetSlotRef(0).m_BlockNum == block;
}

bool SVantrelArrangement::ChooseVersion(int32_t n)
{
    if (n == m_VersionIndex)
        return false;
    m_VersionIndex = n;
    if (m_bCustomVariation && n < m_Versions.GetNumVersions()) {
        // The custom variation is kept aside; it no longer plays.
        m_pKiru.reset();
        m_bCustomVariation = false;
    } else {
        ReleaseKiru();
    }
    SetChangeFlags(kChangeValues | kChangeName);
    return true;
}

bool SVantrelArrangement::ChooseVersionUsingBlockNum(int32_t block)
{
    ResetVersionsIfStale();
    for (int32_t i = 0; i < m_Versions.GetNumVersions(); ++i) {
        const KIRU* version = m_Versions.ReturnVersion(i);
        if (version->GetSlotsUsed() > 0 && version->GetSlotRef(0).m_BlockNum == block)
            return ChooseVersion(i);
    }
    return false;
}

void SVantrelArrangement::NeedToReGenerateVersions()
{
    if (!ArrangementHasSoundFile())
        return;
    m_Versions.KillVersions();
    m_bNoVersions = false;
}

// --- Custom variation and timing control ------------------------------------------------

void SVantrelArrangement::MakeCustomVariation(bool on)
{
    if (m_bCustomVariation == on)
        return;
    m_bCustomVariation = on;
    if (m_pCustomVariation != m_pKiru)
        m_pCustomVariation.reset();
    if (on) {
        m_pCustomVariation = m_pKiru;
        SString name;
        if (GetCustomVariationInfo(name))
            ArrangementSetName(name);
        m_VersionIndex = m_Versions.GetNumVersions();
    }
    SetChangeFlags(kChangeValues | kChangeName);
}

bool SVantrelArrangement::GetCustomVariationInfo(SString& out)
{
    if (!m_pCustomVariation)
        return false;
    out = m_pCustomVariation->GetName() + u" *";
    return true;
}

void SVantrelArrangement::SetTimingControlEnabled(bool on)
{
    m_bTimingControl = on;
    SetChangeFlags(kChangeValues | kChangeName);
}

// --- The arrangement ----------------------------------------------------------------------

void SVantrelArrangement::ReleaseKiru()
{
    if (m_pCustomVariation && m_pCustomVariation == m_pKiru) {
        m_pCustomVariation.reset();
        m_bCustomVariation = false;
    }
    m_pKiru.reset();
}

void SVantrelArrangement::KillKiru()
{
    ReleaseKiru();
}

void SVantrelArrangement::CreateKiruFromKiruID(const SKiruID& id)
{
    ReleaseKiru();
    m_pKiru = std::make_shared<KIRU_New>();
    m_pKiru->Initialize(id, STime(0.0));
    SetChangeFlags(kChangeValues | kChangeName);
}

STime SVantrelArrangement::GetArrangementFadeableLength() const
{
    return m_pKiru ? m_pKiru->GetFadeableLength() : STime(0.0);
}

// --- Element overrides ----------------------------------------------------------------------

bool SVantrelArrangement::SetArrangementFlag(uint32_t mask, bool on)
{
    if (!ArrangementSetBaseFlag(mask, on))
        return false;
    // Ending and loopable exclude each other; a cue that stops looping ends.
    if ((mask & kFlagEnding) != 0 && on)
        ArrangementSetBaseFlag(kFlagLoopable, false);
    if ((mask & kFlagLoopable) != 0)
        ArrangementSetBaseFlag(kFlagEnding, !on);
    if (ArrangementHasSoundFile()) {
        NeedToReGenerateVersions();
        ReleaseKiru();
    }
    return true;
}

bool SVantrelArrangement::SetArrangementDuration(const STime& duration)
{
    STime length = duration;
    if (!(length >= STime(kMinDuration)))
        length = STime(kMinDuration);
    if (!ArrangementSetBaseDuration(length))
        return false;
    NeedToReGenerateVersions();
    if (m_bCustomVariation)
        NewSectionForSlot(0, STime(0.0), -1, 0, 0, false, true, kBeatModeAny);
    else
        ReleaseKiru();
    return true;
}

void SVantrelArrangement::PerformArrangementChangedTasks()
{
    if (!ArrangementHasSoundFile())
        return;
    const SChangesSuspender suspender;
    if (m_Versions.GetNumVersions() == 0)
        GenerateVersions();
    const int32_t count = m_Versions.GetNumVersions();
    if (m_bCustomVariation)
        m_VersionIndex = count;

    if (!m_pKiru) {
        m_bSectionLock = false;
        m_LockSlot = 0;
        SetChangeFlags(kChangeName);
        int32_t index = std::max<int32_t>(m_VersionIndex, 0);
        if (index >= count && m_pCustomVariation) {
            m_pKiru = m_pCustomVariation;
            ArrangementSetName(m_pKiru->GetName() + u" *");
            m_VersionIndex = count;
            m_bCustomVariation = true;
        } else if (count == 0) {
            // Without the cue's blocks (its library is not at hand) nothing could be fitted: the element keeps
            // the name and version it was saved with, so that what shows and what a save writes stay true.
            const SCueBlockingInfo* blocking = ArrangementBlocking();
            if (blocking == nullptr || !blocking->IsValid())
                return;
            ArrangementSetName(SString(kNoVariationsName));
            m_VersionIndex = -1;
            m_bCustomVariation = false;
            return;
        } else {
            index = std::min(index, count - 1);
            m_VersionIndex = index;
            m_pKiru = std::make_shared<KIRU_New>(*m_Versions.ReturnVersion(index));
            ArrangementSetName(m_pKiru->GetName());
            m_bCustomVariation = false;
            if (IsCutAtDuration())
                m_pKiru->TrimSlotsAfterTime(ArrangementDuration(), true, true);
        }
    }

    const STime duration = ArrangementDuration();
    if (m_bCustomVariation) {
        m_pKiru->TrimSlotsAfterTime(duration, false, true);
        if (m_pKiru->GetCurrLength() > duration)
            ArrangementSetBaseDuration(m_pKiru->GetCurrLength());
    } else {
        ArrangementSetBaseDuration(m_pKiru->GetCurrLength());
    }
    if (SCueBlockingInfo* blocking = ArrangementBlocking(); blocking && blocking->GetSections().empty())
        blocking->IdentifySections();
    m_pKiru->AnalizeSlots();
    ArrangementParticlesStale();
}

STime SVantrelArrangement::GetArrangementClipTimings(int32_t n, SSoundClip& clip) const
{
    if (!IsSlotInUse(n))
        return STime(0.0);
    const SKiruSlot& slot = m_pKiru->GetSlotRef(n);
    clip.SetSourceRange(slot.m_SourceRange.GetStart(), slot.m_SourceRange.GetEnd());
    clip.SetStart(slot.m_SlotRange.GetStart());
    return slot.m_SlotRange.GetLength();
}

// --- Slots and focus -----------------------------------------------------------------------

const SKiruSlot& SVantrelArrangement::GetSlotRef(int32_t index) const
{
    return IsSlotInUse(index) ? m_pKiru->GetSlotRef(index) : EmptySlot();
}

const SKiruSlot& SVantrelArrangement::GetSlotRefAtTime(const STime& t) const
{
    return m_pKiru ? GetSlotRef(m_pKiru->FindSlotForTime(t + kSlotLookAhead)) : EmptySlot();
}

const SKiruSlot& SVantrelArrangement::GetSlotRefForParticle(const SParticle& particle) const
{
    return GetSlotRef(static_cast<int32_t>(particle.GetParam()));
}

int32_t SVantrelArrangement::GetSlotNumAtTime(const STime& t) const
{
    return m_pKiru ? m_pKiru->FindSlotForTime(t + kSlotLookAhead) : 0;
}

const SBlockInfo* SVantrelArrangement::GetBlockInfoForSlot(int32_t index) const
{
    return m_pKiru ? m_pKiru->GetBlockInfoForSlot(index) : nullptr;
}

int32_t SVantrelArrangement::GetBlockNumForSlot(int32_t index) const
{
    return GetSlotRef(index).m_BlockNum;
}

const SBlockInfo* SVantrelArrangement::SlotBlock(int32_t index) const
{
    return IsSlotInUse(index) ? m_pKiru->GetBlockInfoForSlot(index) : nullptr;
}

SString SVantrelArrangement::SlotBlockName(int32_t index) const
{
    const SBlockInfo* block = SlotBlock(index);
    return block ? block->GetName() : SString();
}

STime SVantrelArrangement::SlotStart(int32_t index) const
{
    return GetSlotRef(index).m_SlotRange.GetStart();
}

STime SVantrelArrangement::GetFocusedSlotTime() const
{
    return IsSlotInUse(m_FocusSlot) ? SlotStart(m_FocusSlot) : STime(0.0);
}

void SVantrelArrangement::SetFocusedSlot(int32_t index)
{
    m_FocusSlot = IsSlotInUse(index) ? index : 0;
    SetChangeFlags(kChangeSelection | kChangeName);
}

SVantrelArrangement::SectionList SVantrelArrangement::SectionsForSlot(int32_t /*index*/) const
{
    SectionList sections;
    SCueBlockingInfo* blocking = ArrangementBlocking();
    if (!m_pKiru || !blocking)
        return sections;
    if (blocking->GetSections().empty())
        blocking->IdentifySections();
    for (const SBlockInfo* block : blocking->GetSections())
        sections.push_back(block);
    return sections;
}

bool SVantrelArrangement::HasBeatData() const
{
    const SCueBlockingInfo* blocking = ArrangementBlocking();
    return blocking && blocking->HasCustomBeatData();
}

// --- Section lock ----------------------------------------------------------------------------

void SVantrelArrangement::SetSectionLock(bool on, int32_t slot)
{
    const int32_t lockSlot = slot == -1 ? m_FocusSlot : slot;
    m_bSectionLock = on;
    m_LockSlot = on ? lockSlot : 0;
    SetChangeFlags(kChangeName);
}

STime SVantrelArrangement::GetSectionLockTime() const
{
    if (m_bSectionLock && m_LockSlot != 0 && IsSlotInUse(m_LockSlot))
        return SlotStart(m_LockSlot);
    return STime(0.0);
}

bool SVantrelArrangement::GetSectionLockInfo(SString& out)
{
    if (ArrangementIsPlaceHolder() || !m_bTimingControl || !m_pKiru)
        return false;
    if (m_bSectionLock && !IsSlotInUse(m_LockSlot)) {
        m_bSectionLock = false;
        m_LockSlot = 0;
        SetChangeFlags(kChangeName);
    }
    out = SString(u"Protect: ") + SlotBlockName(m_bSectionLock ? m_LockSlot : m_FocusSlot);
    return m_bSectionLock;
}

// --- Particles -------------------------------------------------------------------------------

SString SVantrelArrangement::GetParticleLabel(const SParticle& particle) const
{
    if (!m_pKiru)
        return SString();
    return SlotBlockName(GetSlotNumAtTime(particle.GetPosition()));
}

bool SVantrelArrangement::IsParticleSelected(const SParticle& particle) const
{
    return m_pKiru && GetSlotNumAtTime(particle.GetPosition()) == m_FocusSlot;
}

bool SVantrelArrangement::IsParticleActive(const SParticle& particle) const
{
    const STime& position = particle.GetPosition();
    if (position < GetFocusedSlotTime())
        return false;
    return !m_bSectionLock || position < GetSectionLockTime();
}

bool SVantrelArrangement::IsParticleLocked(const SParticle& particle) const
{
    return m_bSectionLock && particle.GetPosition() >= GetSectionLockTime();
}

void SVantrelArrangement::AppendArrangementParticles(std::vector<SParticle>& out) const
{
    out.emplace_back(SParticle::kLeftEdge, STime(0.0), true, true);
    out.emplace_back(SParticle::kRightEdge, ArrangementLength(), true, true);
    out.emplace_back(SParticle::kZeroMark, STime(0.0), false, false);
    if (ArrangementIsFlagSet(kFlagBeginning))
        out.emplace_back(SParticle::kBeginning, STime(0.0), false, false);
    if (ArrangementIsFlagSet(kFlagEnding))
        out.emplace_back(SParticle::kEnding, STime(0.0), false, false);
    else if (ArrangementIsFlagSet(kFlagLoopable))
        out.emplace_back(SParticle::kLoop, STime(0.0), false, false);
    if (!m_pKiru)
        return;
    for (int32_t i = 0; i < m_pKiru->GetSlotsUsed(); ++i) {
        const SKiruSlot& slot = m_pKiru->GetSlotRef(i);
        const STime start = slot.m_SlotRange.GetStart();
        const STime length = slot.m_SlotRange.GetLength();
        SParticle blockStart(SParticle::kBlockStart, start, false, true);
        if (m_bTimingControl)
            blockStart.SetFlag(SParticle::kLeftClickable);
        blockStart.SetParam(m_pKiru->GetClipLayerUsageFlags(i).GetFlags());
        blockStart.SetLength(length);
        out.push_back(blockStart);
        if (!m_bTimingControl)
            continue;
        if (slot.m_bSectionStart || slot.m_bUserSectionBreak) {
            SParticle section(SParticle::kSectionStart, start, true, true);
            const bool locked = IsSlotLocked(i);
            if (i != 0 && !locked)
                section.SetFlag(SParticle::kUserMoveable);
            if (!locked)
                section.SetFlag(SParticle::kLeftClickable);
            section.SetParam(static_cast<uint32_t>(i));
            section.SetLength(length);
            out.push_back(section);
        }
        AppendBeatParticles(i, out);
    }
}

void SVantrelArrangement::AppendBeatParticles(int32_t index, std::vector<SParticle>& out) const
{
    const SKiruSlot& slot = m_pKiru->GetSlotRef(index);
    const STime slotStart = slot.m_SlotRange.GetStart();
    const STime sourceStart = slot.m_SourceRange.GetStart();
    const STime sourceEnd = slot.m_SourceRange.GetEnd();
    if (HasBeatData()) {
        // The slot's block and the blocks after it in the cue, up to the end
        // of what the slot plays; beats before its source start do not sound
        // in the slot and get no handle.
        const SCueBlockingInfo* blocking = ArrangementBlocking();
        const uint32_t count = blocking->GetNumBlocks();
        for (uint32_t b = static_cast<uint32_t>(std::max(slot.m_BlockNum, 1)); b <= count; ++b) {
            const SBlockInfo* block = blocking->Get(b);
            if (!block)
                break;
            for (const STimeTypePair& beat : block->GetBeatData()) {
                if (beat.first >= sourceEnd)
                    return;
                if (beat.first < sourceStart)
                    continue;
                out.emplace_back(SParticle::kBeat, slotStart + (beat.first - sourceStart), false,
                                 beat.second == kBeatDataDownbeat);
            }
        }
        return;
    }
    if (!m_pKiru->HasBeatInfo())
        return;
    const double beat = m_pKiru->GetOneBeat();
    const double length = slot.m_SlotRange.GetLength().GetDoubleValue();
    const int32_t n = static_cast<int32_t>(std::floor((length - 0.5 * beat) / beat));
    for (int32_t k = 1; k <= n; ++k)
        out.emplace_back(SParticle::kBeat, slotStart + STime(k * beat), false, true);
}

bool SVantrelArrangement::ClickArrangementParticle(const SParticle& particle, uint32_t modifiers)
{
    switch (particle.GetType()) {
    case SParticle::kBlockStart: {
        const int32_t slot = GetSlotNumAtTime(particle.GetPosition());
        if (IsSlotInUse(slot)) {
            SKiruSlot& target = m_pKiru->GetSlotRef(slot);
            target.m_bUserSectionBreak = !target.m_bUserSectionBreak;
        }
        m_FocusSlot = IsSlotInUse(slot) ? slot : 0;
        SetChangeFlags(kChangeSelection | kChangeName);
        if ((modifiers & kModifierLock) != 0) {
            m_bSectionLock = !m_bSectionLock;
            m_LockSlot = m_bSectionLock ? m_FocusSlot : 0;
            SetChangeFlags(kChangeName);
        }
        return false;
    }
    case SParticle::kSectionStart: {
        const int32_t slot = static_cast<int32_t>(particle.GetParam());
        SetFocusedSlot(slot);
        if ((modifiers & kModifierLock) == 0)
            return false;
        NewSectionForSlot(slot, GetFocusedSlotTime(), RecommendBlockForSlot(slot), 0, 0, false, true, kBeatModeAny);
        return true;
    }
    default:
        return false;
    }
}

bool SVantrelArrangement::SlideArrangementParticle(const SParticle& particle, const STime& t, uint32_t modifiers)
{
    if (particle.GetType() == SParticle::kSectionStart)
        NewSectionForSlotAutoAdjust(static_cast<int32_t>(particle.GetParam()), t, -1, 0,
                                    (modifiers & kModifierAnyBeat) != 0 ? kBeatModeAny : kBeatModeMarked);
    return true;
}

// --- Sections --------------------------------------------------------------------------------

SVantrelArrangement::SectionList SVantrelArrangement::GetSectionChoices(int32_t& index)
{
    index = 0;
    if (!m_pKiru)
        return {};
    if (!IsSlotInUse(m_FocusSlot))
        SetFocusedSlot(0);
    const SBlockInfo* focus = SlotBlock(m_FocusSlot);
    if (!focus || IsSlotLocked(m_FocusSlot))
        return {};
    SectionList sections = SectionsForSlot(m_FocusSlot);
    const SString name = focus->GetName();
    int32_t byName = -1;
    for (size_t i = 0; i < sections.size() && byName < 0; ++i)
        if (sections[i]->GetName() == name)
            byName = static_cast<int32_t>(i);
    if (byName > 0) {
        index = byName;
        return sections;
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i]->GetSectionNumber() == focus->GetSectionNumber()) {
            index = static_cast<int32_t>(i);
            break;
        }
    }
    return sections;
}

bool SVantrelArrangement::SetSectionRequest(const SString& name)
{
    if (!m_pKiru || !IsSlotInUse(m_FocusSlot))
        return false;
    int32_t block = 0;
    for (const SBlockInfo* section : SectionsForSlot(m_FocusSlot))
        if (section->GetName() == name)
            block = section->GetBlockNum();
    NewSectionForSlot(m_FocusSlot, GetFocusedSlotTime(), block, 0, 0, false, true, kBeatModeAny);
    return true;
}

int32_t SVantrelArrangement::RecommendBlockForSlot(int32_t index)
{
    if (!IsSlotInUse(index))
        return 0;
    m_pKiru->SetCurrentSlot(index);
    const int32_t own = m_pKiru->GetBlockNum();
    int32_t b = own;
    const SectionList sections = SectionsForSlot(index);
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i]->GetBlockNum() == b) {
            b = sections[(i + 1) % sections.size()]->GetBlockNum();
            break;
        }
    }
    if (b == own)
        b = m_pKiru->NextBlockToTry(b);
    if (b == -1 || b == own)
        return own + 2;
    return b;
}

SString SVantrelArrangement::GetNextTCSegment(int32_t slot, const STime& t) const
{
    if (!m_pKiru)
        return SString();
    if (m_pKiru->FindSlotForTime(t + kSlotLookAhead) >= slot + 3)
        return SString();
    const SBlockInfo* own = SlotBlock(slot);
    const SString name = own ? own->GetName() : SString();
    const int32_t ownNumber = GetBlockNumForSlot(slot);
    bool passed = false;
    for (const SBlockInfo* section : SectionsForSlot(slot)) {
        if (passed && section->GetBlockNum() - ownNumber > 2)
            return section->GetName();
        if (section->GetName() == name)
            passed = true;
    }
    return SString();
}

void SVantrelArrangement::NewSectionForSlotAutoAdjust(int32_t slot, const STime& t, int32_t block, int32_t lockSlot,
                                                      int32_t beatMode)
{
    const int32_t previous = GetBlockNumForSlot(slot);
    const STime delta = t - SlotStart(slot);
    if (HasBeatData()) {
        m_FocusSlot = IsSlotInUse(slot) ? slot : 0;
        SetChangeFlags(kChangeSelection | kChangeName);
        if (delta > STime(0.0)) {
            const SString next = GetNextTCSegment(slot, t);
            if (!next.IsEmpty())
                SetSectionRequest(next);
        }
    }
    NewSectionForSlot(slot, t, block, lockSlot, previous, true, true, beatMode);
}

STime SVantrelArrangement::SnapToBeat(const STime& t, int32_t beatMode) const
{
    const int32_t covering = m_pKiru->FindSlotForTime(t);
    if (!IsSlotInUse(covering))
        return t;
    const SKiruSlot& slot = m_pKiru->GetSlotRef(covering);
    const STime start = slot.m_SlotRange.GetStart();
    STime best = start;
    double bestDistance = kNoDistance;
    const auto consider = [&](const STime& position) {
        const double distance = std::fabs((t - position).GetDoubleValue());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = position;
        }
    };
    consider(start);
    if (const SBlockInfo* block = m_pKiru->GetBlockInfo(slot.m_BlockNum)) {
        for (const STimeTypePair& beat : block->GetBeatData())
            if (beatMode == kBeatModeAny || (beat.second & kMarkedBeatKinds) != 0)
                consider(start + (beat.first - slot.m_SourceRange.GetStart()));
    }
    return best;
}

void SVantrelArrangement::NewSectionForSlot(int32_t slot, const STime& t, int32_t block, int32_t lockSlot,
                                            int32_t previousBlock, bool autoAdjust, bool adjustAllowed,
                                            int32_t beatMode)
{
    if (!IsSlotInUse(slot))
        return;
    MakeCustomVariation(true);
    const STime duration = ArrangementDuration();
    const STime slotStart = SlotStart(slot);
    const STime delta = t - slotStart;

    int32_t lock = lockSlot;
    if (m_bSectionLock && lock == 0)
        lock = m_LockSlot;
    // A lock at or before the edited slot, or beyond the arrangement, protects
    // nothing that this edit could keep.
    if (lock <= slot || !IsSlotInUse(lock))
        lock = 0;
    if (block == -1)
        block = GetBlockNumForSlot(slot);

    const bool moved = slot > 0 && t > STime(0.0);
    const bool locked = lock > 0;
    STime snapped = t;
    bool quantize = true;
    if (HasBeatData()) {
        quantize = false;
        snapped = SnapToBeat(t, beatMode);
    }

    // The head: the slots before the edited one.
    KIRU_New head;
    if (moved) {
        head.CopyFrom(*m_pKiru, 0, slot - 1);
        if (delta < STime(0.0)) {
            head.TrimSlotsAfterTime(snapped, quantize, true);
        } else if (delta > STime(0.0) && delta < kHeadSearchDistance) {
            head.ShortenSlot(slot - 1, -(snapped - slotStart));
        } else if (delta >= kHeadSearchDistance) {
            // Searched again from its beginning block, to close on the block.
            SearchSegmentOrFill(head, head.GetSlotRef(0).m_BlockNum, block, snapped, kHeadSearchWindow, quantize);
        }
    }
    const STime headLength = moved ? head.GetCurrLength() : STime(0.0);

    // The body from the new section on, and the locked tail.
    KIRU_New body;
    KIRU_New tail;
    if (!locked) {
        body.CopyFrom(*m_pKiru, slot, -1);
        const STime remaining = duration - headLength;
        body.SetCurrentSlot(0);
        if (!body.SegmentSearch(block, 0, remaining - STime(1.0), remaining + STime(1.0), 1)) {
            body.SetCurrentSlot(0);
            if (!body.SegmentSearch(block, 0, STime(1.0), remaining, 1)) {
                body.SetCurrentSlot(0);
                body.BasicSegment(block, remaining);
                body.TrimSlotsAfterTime(remaining, quantize, true);
            }
        }
    } else {
        body.CopyFrom(*m_pKiru, slot, lock - 1);
        tail.CopyFrom(*m_pKiru, lock, -1);
        const STime remaining = duration - (headLength + tail.GetCurrLength());
        // It must lead into the locked tail.
        SearchSegmentOrFill(body, block, tail.GetSlotRef(0).m_BlockNum, remaining, kLockedTailWindow, quantize);
    }

    m_pKiru->Empty();
    if (moved)
        m_pKiru->AppendSlots(head, 0, -1);
    const int32_t sectionSlot = m_pKiru->GetSlotsUsed();
    m_pKiru->AppendSlots(body, 0, -1);
    int32_t tailSlot = -1;
    if (locked) {
        if (tail.GetSlotsUsed() > 0)
            tailSlot = m_pKiru->GetSlotsUsed();
        m_pKiru->AppendSlots(tail, 0, -1);
    } else {
        m_pKiru->SetFadeableLength(body.GetFadeableLength());
    }

    if (IsSlotInUse(sectionSlot))
        m_pKiru->GetSlotRef(sectionSlot).m_bUserSectionBreak = true;
    if (m_bSectionLock) {
        m_LockSlot = tailSlot == -1 ? m_FocusSlot : tailSlot;
        SetChangeFlags(kChangeName);
        if (IsSlotInUse(m_LockSlot))
            m_pKiru->GetSlotRef(m_LockSlot).m_bUserSectionBreak = true;
    }
    m_FocusSlot = IsSlotInUse(sectionSlot) ? sectionSlot : 0;
    SetChangeFlags(kChangeSelection | kChangeName);
    if (!moved) {
        SString name;
        if (GetCustomVariationInfo(name))
            ArrangementSetName(name);
    }
    if (autoAdjust && adjustAllowed && HasBeatData())
        FitSectionToLength(previousBlock);
    SetChangeFlags(kChangeValues);
}

void SVantrelArrangement::FitSectionToLength(int32_t previousBlock)
{
    const STime length = ArrangementLength();
    const auto lastBlock = [this]() { return m_pKiru->GetBlockInfoForSlot(m_pKiru->GetSlotsUsed() - 1); };
    const auto endsWell = [&]() {
        const SBlockInfo* last = lastBlock();
        return !last || last->IsEnding();
    };
    const STime over = Abs(m_pKiru->GetCurrLength() - length);
    if (over <= kFitTolerance && endsWell())
        return;

    int32_t current = 0;
    const SectionList choices = GetSectionChoices(current);
    STime best = endsWell() ? over : kFitTolerance;
    bool found = false;
    SString bestName, fallback;
    for (size_t i = 0; i < choices.size(); ++i) {
        const SBlockInfo* section = choices[i];
        bool failed = false;
        if (section->GetBlockNum() != previousBlock) {
            const SString name = section->GetName();
            SetSectionRequest(name);
            const STime diff = Abs(m_pKiru->GetCurrLength() - length);
            const bool focusInUse = IsSlotInUse(m_FocusSlot);
            const SBlockInfo* focus = SlotBlock(m_FocusSlot);
            const bool orphanBeginning = focus && focus->IsBeginning() && focus->GetNumReferences() == 0;
            failed = !focusInUse || orphanBeginning || !endsWell();
            // The block of the last slot before the focus that starts a
            // section by the engine's mark.
            int32_t markedBefore = -1;
            for (int32_t s = m_FocusSlot - 1; s >= 0; --s) {
                if (m_pKiru->GetSlotRef(s).m_bSectionStart) {
                    markedBefore = m_pKiru->GetSlotRef(s).m_BlockNum;
                    break;
                }
            }
            const bool differs = GetBlockNumForSlot(m_FocusSlot) != markedBefore;
            if (!failed && diff < best && differs) {
                best = diff;
                found = true;
                bestName = name;
            }
        }
        if (static_cast<int32_t>(i) == current && !failed)
            fallback = section->GetName();
    }
    SetSectionRequest(found ? bestName : fallback);
}

// --- Stored form -----------------------------------------------------------------------------

bool SVantrelArrangement::IsPlayableArrangement(const KIRU_New& slots)
{
    if (slots.GetSlotsUsed() <= 0)
        return false;
    for (int32_t i = 0; i < slots.GetSlotsUsed(); ++i) {
        const SKiruSlot& slot = slots.GetSlotRef(i);
        const double start = slot.m_SourceRange.GetStart().GetDoubleValue();
        const double end = slot.m_SourceRange.GetEnd().GetDoubleValue();
        if (!slots.GetBlockInfo(slot.m_BlockNum) || !SElementBase::IsValidFileTime(start) ||
            !SElementBase::IsValidFileTime(end) || end < start)
            return false;
    }
    return true;
}

bool SVantrelArrangement::SerializeArrangement(bool read, REVOBase* xml, xercesc::DOMNode* elementNode, int32_t version)
{
    if (!xml || !elementNode)
        return false;
    if (!read) {
        SStDefaultNode defaultNode(xml, elementNode);
        if (!xml->SetValueLong(m_VersionIndex, kVersionIndex))
            return false;
        if (!m_bCustomVariation || !m_pKiru)
            return true;
        {
            // The slot array makes its own element the default node.
            SStDefaultNode arrayNode(xml, elementNode);
            if (!m_pKiru->Serialize(false, xml, elementNode, 0))
                return false;
        }
        return xml->SetValueLong(m_FocusSlot, kFocusSlot);
    }

    SStDefaultNode defaultNode(xml, elementNode);
    const int32_t stored = xml->GetValueLong(kVersionIndex);
    xercesc::DOMNode* arrayNode = xml->FindOneOf(kKiruSlotArray, elementNode);
    const int32_t focus = xml->GetValueLong(kFocusSlot);

    if (version < kFlagsKeptVersion)
        SetArrangementFlag(kFlagBeginning, true);
    ChooseVersion(stored);
    PerformArrangementChangedTasks();
    if (!arrayNode) {
        m_bTimingControl = false;
        return true;
    }
    if (!m_pKiru && ArrangementIsFlagSet(kFlagLoopable)) {
        SetArrangementFlag(kFlagLoopable, false);
        ChooseVersion(stored);
        PerformArrangementChangedTasks();
    }
    if (!m_pKiru) {
        m_bTimingControl = false;
        return true;
    }
    // The stored slots are outside input: every slot must play a block of
    // the cue from a range of its audio, or the generated version stays.
    KIRU_New storedSlots(*m_pKiru);
    {
        SStDefaultNode arrayDefault(xml, arrayNode);
        storedSlots.Serialize(true, xml, arrayNode, 0);
    }
    if (!IsPlayableArrangement(storedSlots)) {
        m_bTimingControl = false;
        return true;
    }
    storedSlots.RebuildSlotTimes();
    *m_pKiru = storedSlots;
    SetTimingControlEnabled(true);
    MakeCustomVariation(true);
    m_FocusSlot = IsSlotInUse(focus) ? focus : 0;
    PerformArrangementChangedTasks();
    return true;
}
