/*
 * Holds the state that tracks share (name, usage, flags, links, view extras) and turns changes of
 * it into change flags. SetName and the state setters compare first, store the value and then call
 * Changed; HandleChange later translates the gathered flags and hands them to the parent track or
 * the project. Joining a parent runs through SetParentTrack and then the virtual SetParentProject,
 * which brings in the message id. View extras are made by the project, so a project must be set
 * before they can be created here. On reading, Serialize goes through the same setters.
 */
#include "SSeqTrackBase.h"

#include "REVOBase.h"
#include "SBroadcast.h"
#include "SProjectData.h"
#include "SViewExtrasBase.h"

#include <array>
#include <atomic>
#include <utility>

namespace {
// The usage words of the project file, in the order they are written.
const std::array<std::pair<const char16_t*, uint32_t>, 7> kUsageWords{{{u"Group", SSeqTrackBase::kUsageGroup},
                                                                       {u"Audio", SSeqTrackBase::kUsageAudio},
                                                                       {u"Markers", SSeqTrackBase::kUsageMarkers},
                                                                       {u"Mix", SSeqTrackBase::kUsageMix},
                                                                       {u"Param", SSeqTrackBase::kUsageParam},
                                                                       {u"Volume", SSeqTrackBase::kUsageVolume},
                                                                       {u"Pan", SSeqTrackBase::kUsagePan}}};

const char16_t* TrackBoolText(bool value)
{
    return value ? u"true" : u"false";
}
} // namespace

uint64_t SSeqTrackBase::NextTrackId()
{
    static std::atomic<uint64_t> next{1};
    // Relaxed order is enough: the ids only have to differ, and fetch_add hands each caller its
    // own number. Counting starts at 1.
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Defined here and not in the header: m_pViewExtras is a unique_ptr to a class the header only
// declares, and this file has its full definition.
SSeqTrackBase::SSeqTrackBase() = default;

SSeqTrackBase::SSeqTrackBase(uint32_t usage) : m_Usage(usage) {}

// m_TrackId is not in the initializer list, so its default initializer draws a new id for the
// copy.
SSeqTrackBase::SSeqTrackBase(const SSeqTrackBase& other)
    : SChanges(), m_bUsingDefaultName(other.m_bUsingDefaultName), m_Name(other.m_Name), m_bEnabled(other.m_bEnabled),
      m_bSelected(other.m_bSelected), m_bLocked(other.m_bLocked)
{
    if (other.m_pViewExtras) {
        m_pViewExtras.reset(other.m_pViewExtras->Copy());
        // Copy may yield null, so the new extras are tested before they are pointed at this track
        // instead of the source.
        if (m_pViewExtras)
            m_pViewExtras->SetParentSeqTrack(this, false);
    }
}

SSeqTrackBase::~SSeqTrackBase()
{
    // The extras are linked to this track, so they go first, while its other members still exist.
    DisposeViewExtras();
    // The change records and change messages naming this track go with it
    // (SChanges removes them).
}

eBroadcastMessage SSeqTrackBase::ChangeMessage()
{
    return m_pParentProject != nullptr ? kMsgTrackChanged : kMsgNone;
}

uint32_t SSeqTrackBase::TranslateChangeFlags(uint32_t flags)
{
    static constexpr std::array<std::pair<uint32_t, uint32_t>, 5> kTranslations{{
        {kTrackEnabledChanged, kChildEnabledChanged},
        {kTrackNameChanged, kChildNameChanged},
        {kTrackSelectedChanged, kChildSelectedChanged},
        {kTrackAddedToParent, kChildAddedToParent},
        {kTrackLeftParent, kChildLeftParent},
    }};
    uint32_t result = flags;
    for (const auto& [from, to] : kTranslations) {
        // Tests the incoming flags and edits only the result, so the order of the table does not
        // matter. Example: 0x4001 (enabled changed plus an element flag) becomes 0x80001. Flags
        // that are already child flags pass unchanged, so a grandchild's change arrives as a
        // child's.
        if ((flags & from) != 0) {
            result &= ~from;
            result |= to;
        }
    }
    return result;
}

void SSeqTrackBase::HandleChange()
{
    const uint32_t flags = TranslateChangeFlags(GetChangedFlags().GetFlags());
    // A track with neither a grandparent nor a project passes its flags to nobody.
    if (m_pParentTrack != nullptr && m_pParentTrack->GetParentTrack() != nullptr)
        m_pParentTrack->Changed(flags, true);
    else if (m_pParentProject != nullptr)
        m_pParentProject->Changed(flags, true);
}

bool SSeqTrackBase::SetState(bool& state, bool value, uint32_t changeFlag)
{
    if (state == value)
        return false;
    // Stored before Changed is called, so whoever handles the change reads the new value.
    state = value;
    Changed(changeFlag, true);
    return true;
}

bool SSeqTrackBase::SetEnabled(bool enabled)
{
    return SetState(m_bEnabled, enabled, kTrackEnabledChanged);
}

bool SSeqTrackBase::SetLocked(bool locked)
{
    return SetState(m_bLocked, locked, kTrackNameChanged);
}

bool SSeqTrackBase::SetSelected(bool selected)
{
    return SetState(m_bSelected, selected, kTrackSelectedChanged);
}

bool SSeqTrackBase::SetName(const SString& name)
{
    if (name == m_Name)
        return false;
    m_Name = name;
    m_bUsingDefaultName = false;
    Changed(kTrackNameChanged, true);
    return true;
}

bool SSeqTrackBase::SetNameToDefault()
{
    // Unlike SetName, this does not compare: each call asks the project for the next name, marks a
    // change and returns true.
    m_Name = m_pParentProject != nullptr ? m_pParentProject->NextDefaultTrackName() : SString(u"Track");
    m_bUsingDefaultName = true;
    Changed(kTrackNameChanged, true);
    return true;
}

void SSeqTrackBase::SetParentTrack(SSeqTrackBase* parent)
{
    m_pParentTrack = parent;
    // A virtual call: SSeqTrackEdit overrides it to carry the project on to its elements.
    SetParentProject(parent != nullptr ? parent->GetParentProject() : nullptr);
    if (parent != nullptr && parent->GetParentProject() == nullptr && parent->GetMessageID() != nullptr)
        SetMessageID(parent->GetMessageID());
}

void SSeqTrackBase::SetParentProject(SProjectData* project)
{
    m_pParentProject = project;
    // With a null project the track keeps the message id it had.
    if (project != nullptr)
        SetMessageID(project->GetMessageID());
}

// Takes over name, selection, usage and view extras; the enabled and locked states, the track id
// and the links stay this track's own.
void SSeqTrackBase::CopyInternally(const SSeqTrackBase* source)
{
    if (source == nullptr)
        return;
    if (source->m_Name != m_Name) {
        m_Name = source->m_Name;
        m_bUsingDefaultName = false;
        Changed(kTrackNameChanged, true);
    }
    if (source->m_bSelected != m_bSelected) {
        m_bSelected = source->m_bSelected;
        Changed(kTrackSelectedChanged, true);
    }
    // GetUsage masks off the top 8 bits, so only the low 24 are taken over.
    SetUsage(source->GetUsage());
    // Must follow the name step above, which clears the flag when the names differ.
    m_bUsingDefaultName = source->m_bUsingDefaultName;
    // Dropped even when the source has no extras, so that none of the old ones remain.
    DisposeViewExtras();
    if (source->m_pViewExtras) {
        m_pViewExtras.reset(source->m_pViewExtras->Copy());
        if (m_pViewExtras)
            m_pViewExtras->SetParentSeqTrack(this, false);
    }
}

bool SSeqTrackBase::FindTrackIndex(const SSeqTrackBase* track, uint32_t& counter)
{
    if (track == this)
        return true;
    // Counts the tracks passed over: with the counter starting at 0, the third track asked finds
    // itself at 2.
    ++counter;
    return false;
}

bool SSeqTrackBase::IsCriteria(int32_t criteria)
{
    switch (criteria) {
    case kAnyTrack:
        return true;
    case kSelectedTrack:
        return m_bSelected;
    case kNotSelectedTrack:
        return !m_bSelected;
    case kEnabledTrack:
        return m_bEnabled;
    case kNotEnabledTrack:
        return !m_bEnabled;
    // kElementSelectedTrack ends here too, since the base has no elements; SSeqTrackEdit answers
    // it.
    default:
        return false;
    }
}

void SSeqTrackBase::LogObject()
{
    // Tests the member and not GetViewExtras, which would create extras just to log them.
    if (m_pViewExtras)
        m_pViewExtras->LogObject();
}

SViewExtrasBase* SSeqTrackBase::GetViewExtras()
{
    if (!m_pViewExtras)
        return CreateViewExtras();
    return m_pViewExtras.get();
}

SViewExtrasBase* SSeqTrackBase::CreateViewExtras()
{
    // View extras are made by the track's project (its document class); a
    // track outside a project has none.
    if (m_pParentProject == nullptr)
        return nullptr;
    // Existing extras are returned as they are, so repeated calls do not replace them.
    if (!m_pViewExtras) {
        m_pViewExtras.reset(m_pParentProject->CreateViewExtras());
        if (m_pViewExtras)
            m_pViewExtras->SetParentSeqTrack(this, true);
    }
    return m_pViewExtras.get();
}

void SSeqTrackBase::DisposeViewExtras()
{
    m_pViewExtras.reset();
}

SString SSeqTrackBase::SeqTrackClassToString(int32_t trackClass)
{
    switch (trackClass) {
    case kEditTrack:
        return SString(u"Edit");
    case kSequenceTrack:
        return SString(u"Sequence");
    case kParamTrack:
        return SString(u"Param");
    case kMixTrack:
        return SString(u"Mix");
    default:
        return SString(u"UnknownType");
    }
}

SSeqTrackBase::eTrackClass SSeqTrackBase::StringToSeqTrackClass(const SString& text)
{
    // "Mix" is written but read as a bare track: mix tracks are made by their
    // owners, not from this attribute.
    if (text == u"Edit")
        return kEditTrack;
    if (text == u"Sequence")
        return kSequenceTrack;
    if (text == u"Param")
        return kParamTrack;
    return kBaseTrack;
}

SString SSeqTrackBase::SeqTrackUsageToString(uint32_t usage)
{
    // Compares the low 16 bits as a whole, so a mix such as Group and Audio (3) gives "None". For
    // 0x10010 the low part is 16, and the volume bit then selects "ParamVolume".
    switch (usage & 0xFFFFu) {
    case kUsageGroup:
        return SString(u"Group");
    case kUsageAudio:
        return SString(u"Audio");
    case kUsageMix:
        return SString(u"Mix");
    case kUsageMarkers:
        return SString(u"Markers");
    case kUsageParam:
        if ((usage & kUsageVolume) != 0)
            return SString(u"ParamVolume");
        if ((usage & kUsagePan) != 0)
            return SString(u"ParamPan");
        return SString(u"Param");
    default:
        return SString(u"None");
    }
}

uint32_t SSeqTrackBase::StringToSeqTrackUsage(const SString& text)
{
    if (text == u"Group")
        return kUsageGroup;
    if (text == u"Audio")
        return kUsageAudio;
    if (text == u"Markers")
        return kUsageMarkers;
    if (text == u"Mix")
        return kUsageMix;
    // Searches for parts of the text, so "ParamPan" is found by "Param" and then "Pan" and gives
    // 0x20010. The four words above must match completely.
    if (text.IsFound(SString(u"Param"))) {
        if (text.IsFound(SString(u"Volume")))
            return kUsageVolumeTrack;
        if (text.IsFound(SString(u"Pan")))
            return kUsagePanTrack;
        return kUsageParam;
    }
    return kUsageNone;
}

bool SSeqTrackBase::SerializeUsage(bool read, REVOBase* xml, int32_t /*version*/)
{
    if (read) {
        std::vector<SString> values;
        xml->GetValueStrings(SString(u"usage"), values);
        uint32_t usage = 0;
        for (const SString& value : values) {
            // The words are combined with OR, in whatever order they stand: "Param" and "Volume"
            // give 0x10010 again. A word not in the table, such as "None", adds nothing.
            for (const auto& [word, bits] : kUsageWords) {
                if (value == word)
                    usage |= bits;
            }
        }
        SetUsage(usage);
        return true;
    }
    std::vector<SString> values;
    for (const auto& [word, bits] : kUsageWords) {
        if ((m_Usage & bits) != 0)
            values.emplace_back(word);
    }
    // A usage without any bit of the table still gets a word, which reads back as 0.
    if (values.empty())
        values.emplace_back(u"None");
    return xml->SetValueStrings(SString(u"usage"), values);
}

bool SSeqTrackBase::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* /*files*/,
                              int32_t version, bool keepDefaultNode)
{
    if (xml == nullptr || node == nullptr)
        return false;
    // Remembered before anything moves the default node, since attributes are written to and read
    // from that node.
    xercesc::DOMNode* savedNode = xml->GetDefaultNode();
    if (!keepDefaultNode)
        xml->SetDefaultNode(node);

    if (!read) {
        // The class is written but not read back below, so a track must already be an object of
        // the right class when its node is read.
        xercesc::DOMNode* element =
            xml->CreateNodeWithAttribute(SString(u"SeqTrack"), SString(u"class"), SeqTrackClassToString(m_Class), node);
        if (element == nullptr)
            return false;
        // Makes the new element the target of the attribute calls that follow.
        xml->SetDefaultNode(element);
        if (!SerializeUsage(false, xml, version) || !xml->SetAttributeString(SString(u"name"), m_Name) ||
            !xml->SetAttributeString(SString(u"enabled"), SString(TrackBoolText(m_bEnabled))) ||
            !xml->SetAttributeString(SString(u"selected"), SString(TrackBoolText(m_bSelected))) ||
            !xml->SetAttributeString(SString(u"locked"), SString(TrackBoolText(m_bLocked))))
            return false;
        if (m_pViewExtras && !m_pViewExtras->Serialize(false, xml, element, version))
            return false;
    } else {
        xml->SetDefaultNode(node);
        SerializeUsage(true, xml, version);
        // The setters mark a change only for a value that differs, and a differing name also
        // clears the default-name flag.
        SetName(xml->GetAttributeString(SString(u"name")));
        SetEnabled(xml->GetAttributeBool(SString(u"enabled")));
        SetSelected(xml->GetAttributeBool(SString(u"selected")));
        SetLocked(xml->GetAttributeBool(SString(u"locked")));
        if (xercesc::DOMNode* extrasNode = xml->FindOneOf(SString(u"ViewExtras"))) {
            // Null when the track has no project yet; the extras in the file are then passed over.
            if (SViewExtrasBase* extras = CreateViewExtras())
                extras->Serialize(true, xml, extrasNode, version);
        }
        // Called whatever the setters found, so it does not depend on any value having differed.
        Changed(0, true);
    }

    if (!keepDefaultNode)
        xml->SetDefaultNode(savedNode);
    return true;
}
