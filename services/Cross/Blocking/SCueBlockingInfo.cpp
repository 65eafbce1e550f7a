#include "SCueBlockingInfo.h"

#include "REVODatabase.h"
#include "SBeatCalculator.h"
#include "SCueBeatInfo.h"
#include "SFileSpec.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cmath>

using xercesc::DOMNode;

namespace {

const SString kBlocking(u"Blocking");
const SString kBlocks(u"Blocking/B");
const SString kBlock(u"B");
const SString kHasBlocks(u"Blocking[B]");
const SString kNotes(u"Notes");
const SString kPreviewStart(u"PreviewStartBlock");
const SString kPreviewLength(u"PreviewLength");
const SString kAudioFiles(u"AudioFiles");
const SString kAudioFile(u"AudioFile");
const SString kAudioFileList(u"AudioFiles/AudioFile");

// Blocks shorter than this cannot be faded.
const STime kMinFadeableLength(2.0);
// The shift of stretched block times: 2/75 s.
constexpr double kStretchShift = 0.026666666666666667;

// Switches a document's carriage-return translation off for a scope.
class StNoLineEndTranslation {
public:
    explicit StNoLineEndTranslation(REVODatabase* database) : m_pDatabase(database)
    {
        if (m_pDatabase) {
            m_bSaved = m_pDatabase->GetCarriageReturnTranslation();
            m_pDatabase->SetCarriageReturnTranslation(false);
        }
    }
    ~StNoLineEndTranslation()
    {
        if (m_pDatabase)
            m_pDatabase->SetCarriageReturnTranslation(m_bSaved);
    }
    StNoLineEndTranslation(const StNoLineEndTranslation&) = delete;
    StNoLineEndTranslation& operator=(const StNoLineEndTranslation&) = delete;

private:
    REVODatabase* m_pDatabase;
    bool m_bSaved = false;
};

// A stored relative path that stays inside the folder it is relative to.
bool IsContainedRelativePath(const SString& text)
{
    if (text.IsEmpty() || text.GetCharAtIndex(0) == u'/' || text.GetCharAtIndex(0) == u'\\')
        return false;
    if (text.Length() >= 2 && text.GetCharAtIndex(1) == u':')
        return false;
    const std::u16string& s = text.Str();
    size_t begin = 0;
    while (begin <= s.size()) {
        size_t end = s.find_first_of(u"/\\", begin);
        if (end == std::u16string::npos)
            end = s.size();
        if (s.compare(begin, end - begin, u"..") == 0)
            return false;
        begin = end + 1;
    }
    return true;
}

// Tempo of the block file truncated toward zero, without an undefined
// conversion for values no tempo can have.
int32_t TruncateTempo(double bpm)
{
    if (!(std::fabs(bpm) < 2147483647.0))
        return 0;
    return static_cast<int32_t>(bpm);
}

void LoseFadeIfShort(SBlockInfo* block)
{
    if (block->GetLength() < kMinFadeableLength)
        block->SetFadeable(false);
}

} // namespace

// --- Construction ----------------------------------------------------------------

SCueBlockingInfo::SCueBlockingInfo(REVODatabase* database, DOMNode* cue, REVODatabase* alternate)
    : REVOBase(database, cue, alternate)
{
}

SCueBlockingInfo::SCueBlockingInfo(const SCueBlockingInfo& other) : REVOBase(other)
{
    CopyBlocksFrom(other);
}

SCueBlockingInfo& SCueBlockingInfo::operator=(const SCueBlockingInfo& other)
{
    if (this != &other) {
        REVOBase::operator=(other);
        // The section list pointed into the block list that is replaced.
        m_Sections.clear();
        CopyBlocksFrom(other);
    }
    return *this;
}

SCueBlockingInfo::~SCueBlockingInfo() = default;

void SCueBlockingInfo::CopyBlocksFrom(const SCueBlockingInfo& other)
{
    m_SearchForm = SCueSearchForm();
    m_Blocks.clear();
    for (const auto& block : other.m_Blocks)
        m_Blocks.push_back(std::make_unique<SBlockInfo>(*block));
    m_bBlocksBuilt = other.m_bBlocksBuilt;
    m_bDamaged = other.m_bDamaged;
    m_PreviewStartBlock = other.m_PreviewStartBlock;
    m_PreviewLength = other.m_PreviewLength;
}

bool SCueBlockingInfo::operator==(const SCueBlockingInfo& other) const
{
    return GetName() == other.GetName() && GetID() == other.GetID();
}

bool SCueBlockingInfo::operator<(const SCueBlockingInfo& other) const
{
    return GetName() < other.GetName();
}

// --- Cue attributes ----------------------------------------------------------------

SString SCueBlockingInfo::GetName() const
{
    return GetAttributeString(SString(u"name"));
}

bool SCueBlockingInfo::SetName(const SString& name)
{
    return SetAttributeString(SString(u"name"), name);
}

SString SCueBlockingInfo::GetID() const
{
    return GetAttributeString(SString(u"UID"));
}

bool SCueBlockingInfo::SetID(const SString& id)
{
    return SetAttributeString(SString(u"UID"), id);
}

SString SCueBlockingInfo::GetGUID() const
{
    return GetAttributeString(SString(u"GUID"));
}

bool SCueBlockingInfo::SetGUID(const SString& guid)
{
    return SetAttributeString(SString(u"GUID"), guid);
}

SString SCueBlockingInfo::GetNotes() const
{
    return GetValueString(kNotes);
}

bool SCueBlockingInfo::SetNotes(const SString& notes)
{
    return SetValueString(notes, kNotes);
}

double SCueBlockingInfo::GetBPM() const
{
    return GetAttributeDouble(SString(u"bpm"), kBlocking);
}

bool SCueBlockingInfo::SetBPM(double bpm)
{
    return SetAttributeDouble(SString(u"bpm"), bpm, kBlocking);
}

STime SCueBlockingInfo::GetBarAnchor() const
{
    return STime(GetAttributeDouble(SString(u"baranchor"), kBlocking));
}

bool SCueBlockingInfo::SetBarAnchor(const STime& anchor)
{
    return SetAttributeDouble(SString(u"baranchor"), anchor.GetDoubleValue(), kBlocking);
}

int32_t SCueBlockingInfo::GetBeatsPerBar() const
{
    const int32_t beats = GetAttributeLong(SString(u"beatsperbar"), kBlocking);
    return beats == 0 ? 4 : beats;
}

bool SCueBlockingInfo::SetBeatsPerBar(int32_t beats)
{
    return SetAttributeDouble(SString(u"beatsperbar"), beats, kBlocking);
}

int32_t SCueBlockingInfo::GetBeatsPerBlock() const
{
    return GetAttributeLong(SString(u"beatsperblock"), kBlocking);
}

bool SCueBlockingInfo::SetBeatsPerBlock(int32_t beats)
{
    return SetAttributeDouble(SString(u"beatsperblock"), beats, kBlocking);
}

int32_t SCueBlockingInfo::GetBlockingVersion() const
{
    return GetAttributeLong(SString(u"v"), kBlocking);
}

bool SCueBlockingInfo::SetBlockingVersion(int32_t version)
{
    return SetAttributeLong(SString(u"v"), version, kBlocking);
}

int32_t SCueBlockingInfo::GetSlop() const
{
    return GetAttributeLong(SString(u"slop"), kBlocking);
}

bool SCueBlockingInfo::SetSlop(int32_t slop)
{
    return SetAttributeLong(SString(u"slop"), slop, kBlocking);
}

bool SCueBlockingInfo::HasBlocking() const
{
    return Exists(kHasBlocks);
}

bool SCueBlockingInfo::IsDamaged() const
{
    CacheBlocks();
    return m_bDamaged;
}

// --- Block list ---------------------------------------------------------------------

DOMNode* SCueBlockingInfo::GetBlockingNode() const
{
    return FindOneOf(kBlocking);
}

void SCueBlockingInfo::CacheBlocks() const
{
    if (m_bBlocksBuilt)
        return;
    m_Blocks.clear();
    m_bDamaged = false;
    std::vector<DOMNode*> nodes;
    if (GetDefaultNode() && GetDatabase()) {
        REVOBase query(GetDatabase(), GetDefaultNode());
        query.Query(kBlocks);
        query.GetQueryResults(nodes);
    }
    if (nodes.size() > kMaxStoredBlocks) {
        m_bDamaged = true;
        nodes.clear();
    }
    for (DOMNode* node : nodes) {
        auto block = std::make_unique<SBlockInfo>(GetDatabase(), node, nullptr);
        block->SetBlockNum(static_cast<int32_t>(m_Blocks.size() + 1));
        m_Blocks.push_back(std::move(block));
    }
    m_bBlocksBuilt = true;
}

const SCueSearchForm& SCueBlockingInfo::GetSearchForm() const
{
    CacheBlocks();
    const uint64_t edits = SBlockInfo::GetEditCount();
    if (!m_SearchForm.IsCurrent(edits, static_cast<int32_t>(m_Blocks.size())))
        m_SearchForm.Build(*this, edits);
    return m_SearchForm;
}

void SCueBlockingInfo::RenumberBlocks() const
{
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        m_Blocks[i]->SetBlockNum(static_cast<int32_t>(i + 1));
}

void SCueBlockingInfo::RenumberCompatsInBlocks(uint32_t from, bool up)
{
    const uint32_t count = static_cast<uint32_t>(m_Blocks.size());
    for (const auto& block : m_Blocks) {
        if (up)
            block->RenumberCompatsUp(from, count);
        else
            block->RenumberCompatsDown(from, count + 1);
    }
}

uint32_t SCueBlockingInfo::GetNumBlocks() const
{
    CacheBlocks();
    return static_cast<uint32_t>(m_Blocks.size());
}

SBlockInfo* SCueBlockingInfo::Get(uint32_t number) const
{
    CacheBlocks();
    if (number == 0 || number > m_Blocks.size())
        return nullptr;
    return m_Blocks[number - 1].get();
}

SBlockInfo* SCueBlockingInfo::GetLastBlock() const
{
    CacheBlocks();
    return m_Blocks.empty() ? nullptr : m_Blocks.back().get();
}

int32_t SCueBlockingInfo::GetBlocks(pvector<SBlockInfo>& blocks) const
{
    CacheBlocks();
    blocks.clear();
    blocks.SetOwner(false);
    for (const auto& block : m_Blocks)
        blocks.Insert(block.get());
    return static_cast<int32_t>(blocks.size());
}

SBlockInfo* SCueBlockingInfo::GetBlockAtTime(const STime& t) const
{
    CacheBlocks();
    for (const auto& block : m_Blocks) {
        const STime start = block->GetStart();
        if (start <= t && t < start + block->GetLength())
            return block.get();
    }
    return nullptr;
}

SBlockInfo* SCueBlockingInfo::GetNearestBlockAtTime(const STime& t) const
{
    SBlockInfo* block = GetBlockAtTime(t);
    if (!block)
        return nullptr;
    if (t - block->GetStart() < block->GetEnd() - t)
        return block;
    return Get(static_cast<uint32_t>(block->GetBlockNum()) + 1);
}

STime SCueBlockingInfo::GetLength() const
{
    SBlockInfo* last = GetLastBlock();
    return last ? last->GetEnd() : STime(0.0);
}

// --- Editing ------------------------------------------------------------------------

SBlockInfo* SCueBlockingInfo::AddBlock()
{
    CacheBlocks();
    if (m_bDamaged || m_Blocks.size() >= kMaxBlocks)
        return nullptr;
    DOMNode* blocking = GetBlockingNode();
    if (!blocking)
        return nullptr;
    DOMNode* node = CreateNode(kBlock, blocking);
    if (!node)
        return nullptr;
    auto block = std::make_unique<SBlockInfo>(GetDatabase(), node, nullptr);
    block->SetBlockNum(static_cast<int32_t>(m_Blocks.size() + 1));
    m_Blocks.push_back(std::move(block));
    return m_Blocks.back().get();
}

SBlockInfo* SCueBlockingInfo::AddNextBlock(const SString& name, const STime& start, const STime& length)
{
    SBlockInfo* last = GetLastBlock();
    SBlockInfo* block = AddBlock();
    if (!block)
        return nullptr;
    block->SetName(name);
    block->SetStart(start);
    block->SetLength(length);
    if (last) {
        last->SetCompatible(block->GetBlockNum(), true);
        last->ResetCompatRefCache();
    }
    return block;
}

SBlockInfo* SCueBlockingInfo::InsertBlock(uint32_t number)
{
    CacheBlocks();
    if (m_bDamaged || m_Blocks.size() >= kMaxBlocks)
        return nullptr;
    SBlockInfo* at = Get(number);
    if (!at)
        return AddBlock();
    DOMNode* node = InsertNode(kBlock, at->GetDefaultNode());
    if (!node)
        return nullptr;
    m_Blocks.insert(m_Blocks.begin() + (number - 1), std::make_unique<SBlockInfo>(GetDatabase(), node, nullptr));
    RenumberBlocks();
    RenumberCompatsInBlocks(number + 1, true);
    return m_Blocks[number - 1].get();
}

bool SCueBlockingInfo::DeleteBlock(uint32_t number, bool keepReferences)
{
    SBlockInfo* target = Get(number);
    if (!target)
        return false;
    const int32_t n = static_cast<int32_t>(number);
    if (!keepReferences)
        for (const auto& block : m_Blocks)
            if (block->IsCompatible(n))
                block->SetCompatible(n, false);
    if (!Delete(target->GetDefaultNode()))
        return false;
    // The section list may point at the block: it is valid only until blocks go.
    for (size_t i = 0; i < m_Sections.size(); ++i)
        if (m_Sections[i] == target) {
            m_Sections.Release(i);
            break;
        }
    m_Blocks.erase(m_Blocks.begin() + (number - 1));
    RenumberBlocks();
    RenumberCompatsInBlocks(keepReferences ? number + 1 : number, false);
    return true;
}

SBlockInfo* SCueBlockingInfo::ChopBlock(uint32_t number, const STime& offset)
{
    SBlockInfo* old = Get(number);
    if (!old)
        return nullptr;
    const STime oldLength = old->GetLength();
    if (!(oldLength > offset))
        return nullptr;
    const STime oldStart = old->GetStart();
    SBlockInfo* first = InsertBlock(number);
    if (!first)
        return nullptr;

    first->SetLength(offset);
    first->SetStart(oldStart);
    first->SetCompatible(old->GetBlockNum(), true);
    old->ResetCompatRefCache();

    old->SetStart(first->GetEnd());
    old->SetLength(oldLength - offset);

    // Flags that belong to the head of the block move to the first part.
    const eBlockFlag moved[] = {kBlockFlagBeginning, kBlockFlagNotLengthable, kBlockFlagNoLoopDampers,
                                kBlockFlagLocked};
    uint32_t firstFlags = 0;
    uint32_t oldFlags = old->GetBlockingFlags();
    for (eBlockFlag flag : moved)
        if (oldFlags & flag) {
            firstFlags |= flag;
            oldFlags &= ~static_cast<uint32_t>(flag);
        }
    firstFlags |= oldFlags & (kBlockFlagUnused | kBlockFlagFadeable);
    old->SetBlockingFlags(oldFlags);
    first->SetBlockingFlags(firstFlags);

    LoseFadeIfShort(first);
    LoseFadeIfShort(old);
    return first;
}

bool SCueBlockingInfo::MergeBlocks(uint32_t number)
{
    CacheBlocks();
    if (number < 2 || number > m_Blocks.size())
        return false;
    SBlockInfo* prev = Get(number - 1);
    SBlockInfo* cur = Get(number);
    const STime prevStart = prev->GetStart();
    const STime prevLength = prev->GetLength();
    const uint32_t carried = prev->GetBlockingFlags() & (kBlockFlagBeginning | kBlockFlagNotLengthable |
                                                         kBlockFlagNoLoopDampers | kBlockFlagUnused | kBlockFlagLocked);
    if (cur->IsLocked())
        return false;
    if (!DeleteBlock(number - 1, true))
        return false;
    const STime curLength = cur->GetLength();
    cur->SetStart(prevStart);
    cur->SetLength(curLength + prevLength);
    if (carried)
        cur->SetBlockingFlags(cur->GetBlockingFlags() | carried);
    return true;
}

bool SCueBlockingInfo::MoveBlockEndForward(uint32_t number, const STime& delta)
{
    SBlockInfo* cur = Get(number);
    SBlockInfo* next = Get(number + 1);
    if (!cur || !next || next->IsLocked() || !(next->GetLength() > delta))
        return false;
    cur->SetLength(cur->GetLength() + delta);
    next->SetStart(cur->GetEnd());
    next->SetLength(next->GetLength() - delta);
    LoseFadeIfShort(next);
    return true;
}

bool SCueBlockingInfo::MoveBlockEndReverse(uint32_t number, const STime& delta)
{
    SBlockInfo* cur = Get(number);
    SBlockInfo* next = Get(number + 1);
    if (!cur || !next || next->IsLocked() || !(cur->GetLength() > delta))
        return false;
    cur->SetLength(cur->GetLength() - delta);
    LoseFadeIfShort(cur);
    next->SetStart(cur->GetEnd());
    next->SetLength(next->GetLength() + delta);
    return true;
}

bool SCueBlockingInfo::MoveBlockStartForward(uint32_t number, const STime& delta)
{
    SBlockInfo* cur = number >= 2 ? Get(number) : nullptr;
    SBlockInfo* prev = cur ? Get(number - 1) : nullptr;
    if (!cur || !prev || cur->IsLocked() || !(cur->GetLength() > delta))
        return false;
    prev->SetLength(prev->GetLength() + delta);
    cur->SetStart(prev->GetEnd());
    cur->SetLength(cur->GetLength() - delta);
    LoseFadeIfShort(cur);
    return true;
}

bool SCueBlockingInfo::MoveBlockStartReverse(uint32_t number, const STime& delta)
{
    SBlockInfo* cur = number >= 2 ? Get(number) : nullptr;
    SBlockInfo* prev = cur ? Get(number - 1) : nullptr;
    if (!cur || !prev || cur->IsLocked() || !(prev->GetLength() > delta))
        return false;
    prev->SetLength(prev->GetLength() - delta);
    cur->SetStart(prev->GetEnd());
    cur->SetLength(cur->GetLength() + delta);
    LoseFadeIfShort(prev);
    return true;
}

// --- Names and sections ----------------------------------------------------------------

void SCueBlockingInfo::IdentifySections()
{
    CacheBlocks();
    m_Sections.SetOwner(false);
    m_Sections.clear();
    int32_t section = -1;
    SString previousKey;
    for (const auto& block : m_Blocks) {
        block->SetSectionStart(false);
        const SString name = block->GetName();
        const int32_t space = name.Find(SString(u" "));
        const SString key = space >= 0 ? name.Left(static_cast<uint32_t>(space)) : name;
        const bool differs = key.CompareIgnoreCase(previousKey) != 0;
        if (differs)
            ++section;
        block->SetSectionNumber(section);
        if (differs || block->IsBeginning()) {
            m_Sections.Insert(block.get());
            block->SetSectionStart(true);
        }
        previousKey = key;
    }
}

void SCueBlockingInfo::AutonameBlocks()
{
    CacheBlocks();
    SBlockInfo* anchor = nullptr;
    int32_t counter = 0;
    for (const auto& block : m_Blocks) {
        SString name;
        const bool unused = block->IsUnused();
        const bool groupAnchor = block->IsGroupAnchor();
        if (groupAnchor && !unused) {
            anchor = block.get();
            counter = 0;
            name = block->GetName();
        }
        if (unused) {
            name = SString(u"[unused]");
        } else if (!groupAnchor && anchor) {
            SString base = anchor->GetName();
            if (base.IsEmpty())
                base = SString::Formatted(u"[block %d]", anchor->GetBlockNum());
            base.MakeLower();
            ++counter;
            name = SString::Formatted(u"%s %d", base, counter);
        }
        if (name.IsEmpty())
            continue;
        SString first = name.Left(1);
        if (block->IsBeginning())
            first.MakeUpper();
        else
            first.MakeLower();
        block->SetName(first + name.Middle(1, 0));
    }
}

void SCueBlockingInfo::RemoveUnusedBlocksExport()
{
    CacheBlocks();
    STime removed(0.0);
    size_t position = 0;
    while (position < m_Blocks.size()) {
        SBlockInfo* block = m_Blocks[position].get();
        if (block->IsUnused()) {
            const int32_t previewStart = GetPreviewStartBlock();
            if (block->GetBlockNum() < previewStart)
                SetPreviewStartBlock(previewStart - 1);
            removed += block->GetLength();
            if (!DeleteBlock(static_cast<uint32_t>(block->GetBlockNum()), false))
                ++position; // the document refused: do not try this block again
            continue;
        }
        block->SetFadeOnExport(false);
        block->SetStart(block->GetStart() - removed);
        ++position;
    }
}

void SCueBlockingInfo::ScaleBlockTimes(float factor, bool shift)
{
    CacheBlocks();
    for (const auto& block : m_Blocks) {
        double s = block->GetStart().GetDoubleValue() * factor;
        double e = block->GetEnd().GetDoubleValue() * factor;
        if (shift) {
            s = std::max(0.0, s - kStretchShift);
            e = std::max(0.0, e - kStretchShift);
        }
        block->SetStart(STime(s));
        block->SetLength(STime(e - s));
    }
}

// --- Beats and tempo ------------------------------------------------------------------

void SCueBlockingInfo::LoadIntoBeatMap(SCueBeatInfo& beats, bool, bool stopAtLateEnding) const
{
    CacheBlocks();
    size_t position = 0;
    for (const auto& block : m_Blocks) {
        ++position;
        if (stopAtLateEnding && block->IsEnding() && position > 30)
            break;
        beats.Add(SCueBeat(block->GetStart().GetDoubleValue(), block->IsBeginning() ? 1.0f : 0.8f, 0.5f));
    }
}

bool SCueBlockingInfo::LoadBeatData(bool varyingTempo)
{
    CacheBlocks();
    const int32_t cueBeats = GetBeatsPerBlock();
    if (cueBeats == 0)
        return true;
    const int32_t cueBar = GetBeatsPerBar();

    struct Grid {
        int32_t beats;
        int32_t bar;
    };
    std::vector<Grid> grids;
    grids.reserve(m_Blocks.size());
    for (const auto& block : m_Blocks) {
        Grid grid{block->GetBeatsPerBlock(), block->GetBeatsPerBar()};
        if (grid.beats == 0 || grid.bar == 0)
            grid = Grid{cueBeats, cueBar};
        // The beat count sizes the grid: refuse what no block can hold, and
        // times that are no numbers.
        if (grid.beats < 0 || grid.beats > kMaxBeatsPerBlock)
            return false;
        if (!std::isfinite(block->GetStart().GetDoubleValue()) || !std::isfinite(block->GetLength().GetDoubleValue()))
            return false;
        grids.push_back(grid);
    }

    for (size_t b = 0; b < m_Blocks.size(); ++b) {
        SBlockInfo* block = m_Blocks[b].get();
        const int32_t beats = grids[b].beats;
        const int32_t barsPerBlock = beats / grids[b].bar;
        const STime start = block->GetStart();
        const STime length = block->GetLength();
        const double lengthSeconds = length.GetDoubleValue();
        const double step = lengthSeconds / beats;
        double offset = 0.0;
        // Rounding may add one beat to the count; never more.
        for (int32_t i = 0; offset < lengthSeconds && i <= beats; ++i, offset += step) {
            bool marked;
            if (varyingTempo || barsPerBlock == 0)
                marked = i == 0;
            else
                marked = i % barsPerBlock == 0;
            block->AddBeatData(start + STime(offset), marked ? kBeatDataDownbeat : kBeatDataBeat);
        }
    }
    m_bCustomBeatData = true;
    return true;
}

int32_t SCueBlockingInfo::CalcOptimumBeatsPerBlock(int32_t tempo, int32_t)
{
    if (GetBeatsPerBlock() != 0)
        return GetBeatsPerBar();
    int32_t bpm = tempo > 0 ? tempo : TruncateTempo(GetBPM());
    if (bpm < 30)
        bpm = 60;
    SBeatCalculator calculator(static_cast<float>(bpm));
    calculator.SetMeter(8);
    SCueBeatInfo series;
    LoadIntoBeatMap(series, false, false);
    const int32_t result = calculator.AnalyzeMeter(series, static_cast<float>(bpm));
    SetBeatsPerBar(result);
    return result;
}

namespace {

// The guessed tempo, halved or doubled when it is an octave off, when it lies
// within 3 BPM of the stated tempo; -1 otherwise.
int32_t CompareTempo(int32_t bpm, int32_t guess)
{
    int64_t g = guess;
    const float ratio = static_cast<float>(guess) / static_cast<float>(bpm);
    if (ratio > 1.95f && ratio < 2.05f)
        g = static_cast<int64_t>(static_cast<double>(g) * 0.5);
    else if (ratio > 0.45f && ratio < 0.55f)
        g = g * 2;
    const int64_t b = bpm;
    return b - 3 <= g && g <= b + 3 ? static_cast<int32_t>(g) : -1;
}

} // namespace

bool SCueBlockingInfo::GuessBPMComparison(int32_t tempoA, int32_t tempoB, int32_t& result1, int32_t& result2) const
{
    if (tempoA != tempoB || tempoA == 0)
        return false;
    SBeatCalculator calculator(60.0f);
    SCueBeatInfo series;
    LoadIntoBeatMap(series, false, true);
    const int32_t guess = calculator.GuessBPM(series);
    int32_t result = CompareTempo(tempoA, guess);
    if (result == -1 && calculator.GetHistogram().GetStrength2() > 0.2f)
        result = CompareTempo(tempoA, calculator.GetHistogram().GetMode2());
    result1 = result2 = result;
    return result != tempoA && result > 0;
}

// --- Preview ---------------------------------------------------------------------------

int32_t SCueBlockingInfo::GetPreviewStartBlock() const
{
    if (m_PreviewStartBlock == -1)
        m_PreviewStartBlock = GetValueLong(kPreviewStart);
    return m_PreviewStartBlock;
}

bool SCueBlockingInfo::SetPreviewStartBlock(int32_t number)
{
    m_PreviewStartBlock = number;
    return SetValueLong(number, kPreviewStart);
}

STime SCueBlockingInfo::GetPreviewLength() const
{
    if (GetPreviewStartBlock() == -1)
        return m_PreviewLength;
    m_PreviewLength = STime(GetValueDouble(kPreviewLength));
    return m_PreviewLength;
}

bool SCueBlockingInfo::SetPreviewLength(const STime& length)
{
    m_PreviewLength = length;
    return SetValueDouble(length.GetDoubleValue(), kPreviewLength);
}

bool SCueBlockingInfo::RemovePreview()
{
    m_PreviewStartBlock = -1;
    m_PreviewLength = STime(0.0);
    return Delete(kPreviewStart) && Delete(kPreviewLength);
}

// --- Audio files -------------------------------------------------------------------------

int32_t SCueBlockingInfo::GetNumSoundFiles() const
{
    return static_cast<int32_t>(GetCountOf(kAudioFileList));
}

bool SCueBlockingInfo::HasSoundFiles() const
{
    return Exists(kAudioFileList);
}

void SCueBlockingInfo::ReadSoundFile(DOMNode* node, SCueAudioFileInfo& info) const
{
    const SString text = GetValueString(node);
    if (GetAttributeString(SString(u"relative"), node) == SString(u"Yes")) {
        // A path relative to the block file must stay in its folder.
        if (IsContainedRelativePath(text))
            info.m_File = SFileSpec(GetDatabase()->GetDatabasePath().GetPathNoFileName() + text);
        else
            info.m_File = SFileSpec();
    } else {
        info.m_File = SFileSpec(text);
    }
    info.m_Name = GetAttributeString(SString(u"Name"), node);
    info.m_Layer = static_cast<int32_t>(GetAttributeString(SString(u"Layer"), node).GetUnsignedLongValue());
}

bool SCueBlockingInfo::GetSoundFileAt(SCueAudioFileInfo& info, uint32_t index) const
{
    if (!GetDatabase())
        return false;
    StNoLineEndTranslation noTranslation(GetDatabase());
    if (index >= static_cast<uint32_t>(GetNumSoundFiles()))
        return false;
    DOMNode* node = FindOneOf(SString::Formatted(u"AudioFiles/AudioFile[%u]", index + 1));
    if (!node)
        return false;
    ReadSoundFile(node, info);
    return true;
}

int32_t SCueBlockingInfo::GetSoundFiles(std::vector<SCueAudioFileInfo>& files) const
{
    files.clear();
    if (!GetDatabase())
        return 0;
    StNoLineEndTranslation noTranslation(GetDatabase());
    REVOBase query(GetDatabase(), GetDefaultNode());
    query.Query(kAudioFileList);
    std::vector<DOMNode*> nodes;
    query.GetQueryResults(nodes);
    for (DOMNode* node : nodes) {
        SCueAudioFileInfo info;
        ReadSoundFile(node, info);
        files.push_back(info);
    }
    return static_cast<int32_t>(files.size());
}

bool SCueBlockingInfo::SetSoundFiles(const std::vector<SCueAudioFileInfo>& files, const SFileSpec* base)
{
    if (!GetDatabase())
        return false;
    StNoLineEndTranslation noTranslation(GetDatabase());
    if (DOMNode* old = FindOneOf(kAudioFiles))
        Delete(old);
    DOMNode* list = CreateNode(kAudioFiles);
    if (!list)
        return false;

    const SFileSpec baseFile = base ? *base : GetDatabase()->GetDatabasePath();
    const SString baseFolder = baseFile.GetPathNoFileName();

    for (const SCueAudioFileInfo& info : files) {
        const SString path = info.m_File.GetPath();
        const SString folder = info.m_File.GetPathNoFileName();
        SString text = path;
        bool relative = false;
        // File names are case-sensitive here: "/x/MUSIC/" is not inside "/x/Music/".
        if (!baseFolder.IsEmpty() && folder.Find(baseFolder) == 0) {
            text = path.Middle(baseFolder.Length(), 0);
            relative = true;
        } else {
            SFileSpec probe(baseFolder, true);
            probe.AppendToPath(path, false);
            relative = probe.Exists();
        }
        DOMNode* node = CreateNodeWithValue(kAudioFile, text, list);
        if (!node)
            return false;
        CreateAttribute(SString(u"relative"), SString(relative ? u"Yes" : u"No"), node);
        CreateAttribute(SString(u"Name"), info.m_Name, node);
        CreateAttribute(SString(u"Layer"), SString(info.m_Layer), node);
    }
    return true;
}
