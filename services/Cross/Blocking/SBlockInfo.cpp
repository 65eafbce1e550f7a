#include "SBlockInfo.h"

#include "REVODatabase.h"
#include "SCueBlockingInfo.h"
#include "pvector.h"

#include <xercesc/dom/DOMNode.hpp>

#include <algorithm>

using xercesc::DOMNode;

namespace {

const SString kBlockName(u"n");
const SString kStartSamples(u"S");
const SString kStartSeconds(u"SD");
const SString kLengthSamples(u"L");
const SString kLengthSeconds(u"LD");
const SString kSilence(u"X");
const SString kBeatsPerBar(u"beatsperbar");
const SString kBeatsPerBlock(u"beatsperblock");
const SString kBlockFlags(u"F");
const SString kCompat(u"C");
const SString kApproval(u"CA");
const SString kApprovalBlock(u"B");

// Characters a block name may not hold.
const SString kForbiddenNameCharacters(u":\"<>?{}%|^@");

// The walk of a renumbering, limited to the numbers the sets can hold.
bool ClampWalk(uint32_t first, uint32_t last, int32_t& low, int32_t& high)
{
    const uint32_t lo = std::max<uint32_t>(first, 1);
    const uint32_t hi = std::min<uint32_t>(last, SBlockInfo::kSetCapacity);
    if (lo > hi)
        return false;
    low = static_cast<int32_t>(lo);
    high = static_cast<int32_t>(hi);
    return true;
}

} // namespace

std::recursive_mutex SBlockInfo::m_Mutex;
std::atomic<bool> SBlockInfo::m_bUseMutex{false};
std::atomic<uint64_t> SBlockInfo::s_EditCount{0};

// Holds the shared block mutex while locking is switched on.
class SBlockInfo::Lock {
public:
    Lock()
    {
        if (m_bUseMutex)
            m_Lock = std::unique_lock<std::recursive_mutex>(m_Mutex);
    }

private:
    std::unique_lock<std::recursive_mutex> m_Lock;
};

// --- Construction ------------------------------------------------------------

SBlockInfo::SBlockInfo(REVODatabase* database, DOMNode* element, REVODatabase* alternate)
    : REVOBase(database, element, alternate)
{
}

SBlockInfo::SBlockInfo(const SBlockInfo& other)
    : REVOBase(other), m_BlockNumber(other.m_BlockNumber), m_Length(other.m_Length), m_Flags(other.m_Flags),
      m_CompatWords(other.m_CompatWords), m_RefWords(other.m_RefWords), m_CompatList(other.m_CompatList),
      m_RefList(other.m_RefList), m_bCompatWordsRead(other.m_bCompatWordsRead),
      m_bRefWordsBuilt(other.m_bRefWordsBuilt), m_bCompatListBuilt(other.m_bCompatListBuilt),
      m_bRefListBuilt(other.m_bRefListBuilt), m_BeatData(other.m_BeatData), m_bTrimmable(other.m_bTrimmable)
{
}

SBlockInfo& SBlockInfo::operator=(const SBlockInfo& other)
{
    if (this == &other)
        return *this;
    REVOBase::operator=(other);
    NoteEdit();
    m_bSectionStart = other.m_bSectionStart;
    m_SectionNumber = other.m_SectionNumber;
    m_BlockNumber = other.m_BlockNumber;
    m_Length = other.m_Length;
    m_Flags = other.m_Flags;
    m_CompatWords = other.m_CompatWords;
    m_RefWords = other.m_RefWords;
    m_CompatList = other.m_CompatList;
    m_RefList = other.m_RefList;
    m_pApprovals.reset();
    m_bCompatWordsRead = other.m_bCompatWordsRead;
    m_bRefWordsBuilt = other.m_bRefWordsBuilt;
    m_bCompatListBuilt = other.m_bCompatListBuilt;
    m_bRefListBuilt = other.m_bRefListBuilt;
    m_BeatData = other.m_BeatData;
    m_bTrimmable = other.m_bTrimmable;
    return *this;
}

SBlockInfo::~SBlockInfo() = default;

// --- Number ------------------------------------------------------------------

int32_t SBlockInfo::GetBlockNum() const
{
    Lock lock;
    return GetBlockNum_Private();
}

void SBlockInfo::SetBlockNum(int32_t number)
{
    Lock lock;
    SetBlockNum_Private(number);
}

bool SBlockInfo::IsFirstBlock() const
{
    Lock lock;
    return IsFirstBlock_Private();
}

// --- Stored values -----------------------------------------------------------

SString SBlockInfo::GetName() const
{
    Lock lock;
    return GetName_Private();
}

SString SBlockInfo::GetName_Private() const
{
    return GetAttributeString(kBlockName);
}

bool SBlockInfo::SetName(const SString& name)
{
    Lock lock;
    return SetName_Private(name);
}

bool SBlockInfo::SetName_Private(const SString& name)
{
    if (name.FindOneOf(kForbiddenNameCharacters) >= 0)
        return false;
    return SetAttributeString(kBlockName, name);
}

STime SBlockInfo::GetStart() const
{
    Lock lock;
    return GetStart_Private();
}

STime SBlockInfo::GetStart_Private() const
{
    const STime seconds(GetAttributeDouble(kStartSeconds));
    if (seconds == STime(0.0))
        return STime(static_cast<double>(GetAttributeLong(kStartSamples)) / kSampleRate);
    return seconds;
}

bool SBlockInfo::SetStart(const STime& start)
{
    Lock lock;
    return SetStart_Private(start);
}

bool SBlockInfo::SetStart_Private(const STime& start)
{
    NoteEdit();
    SetAttributeLong(kStartSamples, start.GetTimeValue(kSampleRate));
    return SetAttributeDouble(kStartSeconds, start.GetDoubleValue());
}

STime SBlockInfo::GetLength() const
{
    Lock lock;
    return GetLength_Private();
}

STime SBlockInfo::GetLength_Private() const
{
    if (!m_Length.IsEmpty())
        return m_Length;
    STime length(GetAttributeDouble(kLengthSeconds));
    if (length == STime(0.0))
        length = STime(static_cast<double>(GetAttributeLong(kLengthSamples)) / kSampleRate);
    m_Length = length;
    return length;
}

bool SBlockInfo::SetLength(const STime& length)
{
    Lock lock;
    return SetLength_Private(length);
}

bool SBlockInfo::SetLength_Private(const STime& length)
{
    NoteEdit();
    m_Length = length;
    SetAttributeLong(kLengthSamples, length.GetTimeValue(kSampleRate));
    return SetAttributeDouble(kLengthSeconds, length.GetDoubleValue());
}

STime SBlockInfo::GetEnd() const
{
    Lock lock;
    return GetEnd_Private();
}

STime SBlockInfo::GetEnd_Private() const
{
    return GetStart_Private() + GetLength_Private();
}

bool SBlockInfo::IsTimeInBlock(const STime& t) const
{
    Lock lock;
    return IsTimeInBlock_Private(t);
}

bool SBlockInfo::IsTimeInBlock_Private(const STime& t) const
{
    const STime start = GetStart_Private();
    return t > start && t < start + GetLength_Private();
}

int32_t SBlockInfo::GetBeatsPerBar() const
{
    Lock lock;
    return GetBeatsPerBar_Private();
}

int32_t SBlockInfo::GetBeatsPerBar_Private() const
{
    return GetAttributeLong(kBeatsPerBar);
}

int32_t SBlockInfo::GetBeatsPerBlock() const
{
    Lock lock;
    return GetBeatsPerBlock_Private();
}

int32_t SBlockInfo::GetBeatsPerBlock_Private() const
{
    return GetAttributeLong(kBeatsPerBlock);
}

bool SBlockInfo::SetBeatsPerBar(int32_t beats)
{
    Lock lock;
    return SetBeatsPerBar_Private(beats);
}

bool SBlockInfo::SetBeatsPerBar_Private(int32_t beats)
{
    return SetAttributeLong(kBeatsPerBar, beats);
}

bool SBlockInfo::SetBeatsPerBlock(int32_t beats)
{
    Lock lock;
    return SetBeatsPerBlock_Private(beats);
}

bool SBlockInfo::SetBeatsPerBlock_Private(int32_t beats)
{
    return SetAttributeLong(kBeatsPerBlock, beats);
}

SBitFlags SBlockInfo::GetLayerSilence() const
{
    Lock lock;
    return GetLayerSilence_Private();
}

SBitFlags SBlockInfo::GetLayerSilence_Private() const
{
    return SBitFlags(static_cast<uint32_t>(GetAttributeUnsignedLong(kSilence)));
}

bool SBlockInfo::SetLayerSilence(const SBitFlags& silence)
{
    Lock lock;
    return SetLayerSilence_Private(silence);
}

bool SBlockInfo::SetLayerSilence_Private(const SBitFlags& silence)
{
    return SetAttributeUnsignedLong(kSilence, silence.GetFlags());
}

bool SBlockInfo::IsLayerSilence(int32_t layer) const
{
    Lock lock;
    return IsLayerSilence_Private(layer);
}

bool SBlockInfo::IsLayerSilence_Private(int32_t layer) const
{
    return GetLayerSilence_Private().IsBitSet(static_cast<uint32_t>(layer));
}

// --- Flags ---------------------------------------------------------------------

void SBlockInfo::CacheBlockingFlag() const
{
    if (m_Flags == 0xFFFFFFFFu)
        m_Flags = GetValueUnsignedLong(kBlockFlags);
}

bool SBlockInfo::GetBlockingFlag(eBlockFlag flag) const
{
    CacheBlockingFlag();
    return (m_Flags & flag) != 0;
}

bool SBlockInfo::SetBlockingFlag(bool on, eBlockFlag flag)
{
    NoteEdit();
    CacheBlockingFlag();
    m_Flags = on ? (m_Flags | flag) : (m_Flags & ~static_cast<uint32_t>(flag));
    return SetValueUnsignedLong(m_Flags, kBlockFlags);
}

#define TF_BLOCK_FLAG(Query, Setter, Flag, Inverse)                                                                    \
    bool SBlockInfo::Query() const                                                                                     \
    {                                                                                                                  \
        Lock lock;                                                                                                     \
        return GetBlockingFlag(Flag);                                                                                  \
    }                                                                                                                  \
    bool SBlockInfo::Setter(bool on)                                                                                   \
    {                                                                                                                  \
        Lock lock;                                                                                                     \
        return SetBlockingFlag(Inverse ? !on : on, Flag);                                                              \
    }

TF_BLOCK_FLAG(IsEnding, SetEnding, kBlockFlagEnding, false)
TF_BLOCK_FLAG(IsBeginning, SetBeginning, kBlockFlagBeginning, false)
TF_BLOCK_FLAG(NotLengthable, SetLengthable, kBlockFlagNotLengthable, true)
TF_BLOCK_FLAG(NoLoopDampers, SetLoopDampers, kBlockFlagNoLoopDampers, true)
TF_BLOCK_FLAG(IsFadeOnExport, SetFadeOnExport, kBlockFlagFadeOnExport, false)
TF_BLOCK_FLAG(IsGroupAnchor, SetGroupAnchor, kBlockFlagGroupAnchor, false)
TF_BLOCK_FLAG(IsUnused, SetUnused, kBlockFlagUnused, false)
TF_BLOCK_FLAG(IsLocked, SetLocked, kBlockFlagLocked, false)
TF_BLOCK_FLAG(IsFadeable, SetFadeable, kBlockFlagFadeable, false)

#undef TF_BLOCK_FLAG

uint32_t SBlockInfo::GetBlockingFlags() const
{
    Lock lock;
    return GetBlockingFlags_Private();
}

uint32_t SBlockInfo::GetBlockingFlags_Private() const
{
    return GetValueUnsignedLong(kBlockFlags);
}

bool SBlockInfo::SetBlockingFlags(uint32_t flags)
{
    Lock lock;
    return SetBlockingFlags_Private(flags);
}

bool SBlockInfo::SetBlockingFlags_Private(uint32_t flags)
{
    NoteEdit();
    m_Flags = flags;
    return SetValueUnsignedLong(flags, kBlockFlags);
}

// --- Bit sets --------------------------------------------------------------------

bool SBlockInfo::IsBitSet(const Words& words, int32_t number)
{
    if (number < 1 || number > kSetCapacity)
        return false;
    const int32_t bit = number - 1;
    return (words[static_cast<size_t>(bit / 32)] >> (bit % 32)) & 1u;
}

void SBlockInfo::SetBit(Words& words, int32_t number, bool on)
{
    if (number < 1 || number > kSetCapacity)
        return;
    const int32_t bit = number - 1;
    const uint32_t mask = 1u << (bit % 32);
    uint32_t& word = words[static_cast<size_t>(bit / 32)];
    word = on ? (word | mask) : (word & ~mask);
}

void SBlockInfo::ClearCacheSwitches() const
{
    NoteEdit();
    m_bCompatWordsRead = false;
    m_bRefWordsBuilt = false;
    m_bCompatListBuilt = false;
    m_bRefListBuilt = false;
}

// --- Successors --------------------------------------------------------------------

int32_t SBlockInfo::GetNumCompatsFromXML() const
{
    return static_cast<int32_t>(GetCountOf(kCompat));
}

void SBlockInfo::CacheCompatArray() const
{
    if (!m_bCompatWordsRead)
        CacheCompatArrayNow();
}

void SBlockInfo::CacheCompatArrayNow() const
{
    const int32_t count = std::min(GetNumCompatsFromXML(), kSetWords);
    m_CompatWords.fill(0);
    for (int32_t i = 1; i <= count; ++i)
        m_CompatWords[static_cast<size_t>(i - 1)] = GetValueUnsignedLong(SString::Formatted(u"C[%d]", i));
    m_bCompatWordsRead = true;
}

void SBlockInfo::CacheCompatVector() const
{
    m_CompatList.clear();
    CacheCompatArray();
    for (int32_t n = 1; n <= kMaxBlocks; ++n)
        if (IsBitSet(m_CompatWords, n))
            m_CompatList.push_back(n);
    m_bCompatListBuilt = true;
}

bool SBlockInfo::WriteCompatArray()
{
    size_t used = kSetWords;
    while (used > 0 && m_CompatWords[used - 1] == 0)
        --used;
    Delete(kCompat);
    for (size_t i = 0; i < used; ++i)
        CreateNodeWithValue(kCompat, SString(m_CompatWords[i]));
    return true;
}

bool SBlockInfo::IsCompatible(int32_t number) const
{
    Lock lock;
    return IsCompatible_Private(number);
}

bool SBlockInfo::IsCompatible_Private(int32_t number) const
{
    if (number < 1 || number > kMaxBlocks)
        return false;
    CacheCompatArray();
    return IsBitSet(m_CompatWords, number);
}

int32_t SBlockInfo::GetCompats(std::vector<int32_t>& out) const
{
    Lock lock;
    return GetCompats_Private(out);
}

int32_t SBlockInfo::GetCompats_Private(std::vector<int32_t>& out) const
{
    out = CompatList();
    return static_cast<int32_t>(out.size());
}

int32_t SBlockInfo::GetNumCompats() const
{
    Lock lock;
    return GetNumCompats_Private();
}

int32_t SBlockInfo::GetNumCompats_Private() const
{
    return static_cast<int32_t>(CompatList().size());
}

const std::vector<int32_t>& SBlockInfo::CompatList() const
{
    if (!m_bCompatListBuilt)
        CacheCompatVector();
    return m_CompatList;
}

bool SBlockInfo::SetCompatible(int32_t number, bool compatible)
{
    Lock lock;
    return SetCompatible_Private(number, compatible);
}

bool SBlockInfo::SetCompatible_Private(int32_t number, bool compatible)
{
    CacheCompatArray();
    ClearCacheSwitches();
    SetBit(m_CompatWords, number, compatible);
    return WriteCompatArray();
}

bool SBlockInfo::RenumberCompatsUp(uint32_t first, uint32_t last)
{
    Lock lock;
    return RenumberCompatsUp_Private(first, last);
}

bool SBlockInfo::RenumberCompatsUp_Private(uint32_t first, uint32_t last)
{
    return ShiftCompats(first, last, true);
}

bool SBlockInfo::RenumberCompatsDown(uint32_t first, uint32_t last)
{
    Lock lock;
    return RenumberCompatsDown_Private(first, last);
}

bool SBlockInfo::RenumberCompatsDown_Private(uint32_t first, uint32_t last)
{
    return ShiftCompats(first, last, false);
}

// Moves each successor bit and approval of first..last one number towards
// last (up) or towards first (down); the number the walk starts from is
// left without a successor bit.
bool SBlockInfo::ShiftCompats(uint32_t first, uint32_t last, bool up)
{
    CacheCompatArray();
    ClearCacheSwitches();
    int32_t low = 0, high = 0;
    if (!ClampWalk(first, last, low, high))
        return true;
    const int32_t step = up ? 1 : -1;
    const int32_t from = up ? low : high;
    const int32_t to = up ? high : low;
    bool carried = false;
    for (int32_t n = from; n != to + step; n += step) {
        const bool old = IsBitSet(m_CompatWords, n);
        SetBit(m_CompatWords, n, carried);
        carried = old;
    }
    WriteCompatArray();
    if (GetNumCompatApprovalFromXML() > 0) {
        CacheCompatApproval();
        auto& a = *m_pApprovals;
        for (int32_t n = to; n != from; n -= step)
            a[static_cast<size_t>(n - 1)] = a[static_cast<size_t>(n - 1 - step)];
        WriteCompatApprovals();
    }
    return true;
}

void SBlockInfo::ResetCompatRefCache()
{
    Lock lock;
    ResetCompatRefCache_Private();
}

void SBlockInfo::ResetCompatRefCache_Private()
{
    ClearCacheSwitches();
}

// --- Predecessors --------------------------------------------------------------------

std::unique_ptr<SCueBlockingInfo> SBlockInfo::GetParent() const
{
    DOMNode* cue = FindOneOf(SString(u"ancestor::Cue"));
    if (!cue)
        return nullptr;
    return std::make_unique<SCueBlockingInfo>(GetDatabase(), cue, nullptr);
}

void SBlockInfo::CacheReferencesVector() const
{
    m_RefList.clear();
    if (std::unique_ptr<SCueBlockingInfo> parent = GetParent()) {
        pvector<SBlockInfo> blocks(false);
        parent->GetBlocks(blocks);
        const int32_t self = GetBlockNum_Private();
        if (self <= kMaxBlocks)
            for (SBlockInfo* block : blocks)
                if (block->IsCompatible(self))
                    m_RefList.push_back(block->GetBlockNum());
    }
    m_bRefListBuilt = true;
}

void SBlockInfo::CacheRefArray() const
{
    if (!m_bRefWordsBuilt)
        CacheRefArrayNow();
}

void SBlockInfo::CacheRefArrayNow() const
{
    m_RefWords.fill(0);
    CacheReferencesVector();
    for (int32_t n : m_RefList)
        SetBit(m_RefWords, n, true);
    m_bRefWordsBuilt = true;
}

bool SBlockInfo::IsReference(int32_t number) const
{
    Lock lock;
    return IsReference_Private(number);
}

bool SBlockInfo::IsReference_Private(int32_t number) const
{
    if (number < 1 || number > kMaxBlocks)
        return false;
    CacheRefArray();
    return IsBitSet(m_RefWords, number);
}

int32_t SBlockInfo::GetReferences(std::vector<int32_t>& out) const
{
    Lock lock;
    return GetReferences_Private(out);
}

int32_t SBlockInfo::GetReferences_Private(std::vector<int32_t>& out) const
{
    out = RefList();
    return static_cast<int32_t>(out.size());
}

int32_t SBlockInfo::GetNumReferences() const
{
    Lock lock;
    return GetNumReferences_Private();
}

int32_t SBlockInfo::GetNumReferences_Private() const
{
    return static_cast<int32_t>(RefList().size());
}

const std::vector<int32_t>& SBlockInfo::RefList() const
{
    if (!m_bRefListBuilt)
        CacheReferencesVector();
    return m_RefList;
}

// --- Approvals --------------------------------------------------------------------------

int32_t SBlockInfo::GetNumCompatApprovalFromXML() const
{
    return static_cast<int32_t>(GetCountOf(kApproval));
}

void SBlockInfo::CacheCompatApproval() const
{
    if (m_pApprovals)
        return;
    m_pApprovals = std::make_unique<std::array<eCompatApproval, kSetCapacity>>();
    m_pApprovals->fill(0);
    const int32_t count = std::min(GetNumCompatApprovalFromXML(), kSetCapacity);
    for (int32_t i = 1; i <= count; ++i) {
        DOMNode* node = FindOneOf(SString::Formatted(u"CA[%d]", i));
        if (!node)
            break;
        const int32_t b = GetAttributeString(kApprovalBlock, node).GetLongValue();
        if (b >= 0 && b < kSetCapacity)
            (*m_pApprovals)[static_cast<size_t>(b)] = static_cast<eCompatApproval>(GetValueUnsignedLong(node) & 0xFFu);
    }
}

void SBlockInfo::WriteCompatApprovals()
{
    Delete(kApproval);
    if (!m_pApprovals)
        return;
    for (int32_t i = 0; i < kSetCapacity; ++i) {
        const eCompatApproval value = (*m_pApprovals)[static_cast<size_t>(i)];
        if (value == 0)
            continue;
        if (DOMNode* node = CreateNodeWithValue(kApproval, SString(static_cast<int32_t>(value))))
            CreateAttribute(kApprovalBlock, SString(i), node);
    }
}

eCompatApproval SBlockInfo::GetCompatApproval(int32_t number) const
{
    Lock lock;
    return GetCompatApproval_Private(number);
}

eCompatApproval SBlockInfo::GetCompatApproval_Private(int32_t number) const
{
    if (number < 1 || number > kSetCapacity)
        return 0;
    CacheCompatApproval();
    return (*m_pApprovals)[static_cast<size_t>(number - 1)];
}

bool SBlockInfo::SetCompatApproval(int32_t number, eCompatApproval value)
{
    Lock lock;
    return SetCompatApproval_Private(number, value);
}

bool SBlockInfo::SetCompatApproval_Private(int32_t number, eCompatApproval value)
{
    CacheCompatApproval();
    if (number >= 1 && number <= kSetCapacity)
        (*m_pApprovals)[static_cast<size_t>(number - 1)] = value;
    WriteCompatApprovals();
    return true;
}

bool SBlockInfo::ResetCompatApproval()
{
    Lock lock;
    return ResetCompatApproval_Private();
}

bool SBlockInfo::ResetCompatApproval_Private()
{
    if (!m_pApprovals)
        m_pApprovals = std::make_unique<std::array<eCompatApproval, kSetCapacity>>();
    m_pApprovals->fill(0);
    Delete(kApproval);
    return true;
}

// --- Comparison --------------------------------------------------------------------------

bool SBlockInfo::IsEqual(const SBlockInfo& other) const
{
    Lock lock;
    return IsEqual_Private(other);
}

bool SBlockInfo::IsEqual_Private(const SBlockInfo& other) const
{
    if (GetName_Private() != other.GetName_Private())
        return false;
    if (GetStart_Private() != other.GetStart_Private() || GetLength_Private() != other.GetLength_Private())
        return false;
    CacheBlockingFlag();
    other.CacheBlockingFlag();
    if (m_Flags != other.m_Flags)
        return false;
    CacheCompatArray();
    other.CacheCompatArray();
    return m_CompatWords == other.m_CompatWords;
}

bool SBlockInfo::operator!=(const SBlockInfo& other) const
{
    Lock lock;
    return !IsEqual_Private(other);
}

bool SBlockInfo::operator<(const SBlockInfo& other) const
{
    Lock lock;
    return GetBlockNum_Private() < other.GetBlockNum_Private();
}

// --- Beat marks -----------------------------------------------------------------------------

void SBlockInfo::AddBeatData(const STime& time, eBeatData type)
{
    m_BeatData.insert(STimeTypePair(time, type));
}

void SBlockInfo::CalcBeatData()
{
    const int64_t n = static_cast<int64_t>(m_BeatData.size()) + 1;
    int64_t a = n;
    while (a > 2 && a % 2 == 0)
        a /= 2;
    int64_t c = n;
    while (c > 3 && c % 3 == 0)
        c /= 3;

    int64_t step = 1;
    if (a == n && c == n) {
        step = 1;
        m_bTrimmable = false;
    } else if (a != n && c == n) {
        step = a;
        m_bTrimmable = true;
    } else if (a == n) {
        step = c;
        m_bTrimmable = true;
    } else {
        int64_t a2 = a;
        while (a2 > 3 && a2 % 3 == 0)
            a2 /= 3;
        int64_t c2 = c;
        while (c2 > 2 && c2 % 2 == 0)
            c2 /= 2;
        step = std::min(a2, c2);
        m_bTrimmable = true;
    }

    BeatSet marked;
    int64_t k = 1;
    for (const STimeTypePair& mark : m_BeatData) {
        marked.insert(k % step == 0 ? STimeTypePair(mark.first, kBeatDataDownbeat) : mark);
        ++k;
    }
    m_BeatData.swap(marked);
}
