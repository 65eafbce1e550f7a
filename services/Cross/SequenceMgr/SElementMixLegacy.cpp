/*
 * Copies, saves and loads a mood marker, and registers its kind with the element factory during
 * static initialisation. Serialize leaves the shared part to SElementBase in both directions.
 * Writing needs the base call first, because it supplies the element that the marker's own values
 * go into. Reading checks the two numbers before that call, so a bad index or transition is
 * refused while the marker is still unchanged.
 */
#include "SElementMixLegacy.h"

#include "REVOBase.h"
#include "SElementFactory.h"

#include <cmath>
#include <limits>

namespace {
SElementPtr MakeSElementMixLegacy()
{
    return SElementPtr(new SElementMixLegacy());
}
// The factory makes this kind from the start of the program.
[[maybe_unused]] const bool s_bMixLegacyRegistered =
    (SElementFactory::Register(SElementBase::kMoodMarkerElement, &MakeSElementMixLegacy), true);
} // namespace

SElementMixLegacy::SElementMixLegacy()
{
    SetName(SString(u"Full Mix"));
}

SElementPtr SElementMixLegacy::MakeCopy()
{
    boost::shared_ptr<SElementMixLegacy> copy(new SElementMixLegacy());
    copy->Copy(*this);
    copy->m_CustomMix = m_CustomMix;
    copy->m_MixIndex = m_MixIndex;
    copy->m_bIsCustomMix = m_bIsCustomMix;
    copy->m_TransitionDuration = m_TransitionDuration;
    return copy;
}

// Uses the same time check as reading does, so a duration accepted here is not refused when the
// project is loaded again.
bool SElementMixLegacy::SetTransitionDuration(const STime& duration)
{
    if (!IsValidFileTime(duration.GetDoubleValue()))
        return false;
    m_TransitionDuration = duration;
    return true;
}

bool SElementMixLegacy::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files,
                                  int32_t version)
{
    if (xml == nullptr || node == nullptr)
        return false;
    if (!read) {
        if (!SElementBase::Serialize(false, xml, node, files, version))
            return false;
        // The base call has just added this marker's element as the last child of node, so nothing
        // else may be added to node in between.
        xercesc::DOMNode* element = node->getLastChild();
        SStDefaultNode defaultNode(xml, element);
        return xml->SetValueDouble(GetLength().GetDoubleValue(), SString(u"length")) &&
               xml->SetValueDouble(GetDuration().GetDoubleValue(), SString(u"duration")) &&
               xml->SetValueLong(static_cast<int32_t>(GetFlags().GetFlags()), SString(u"flags")) &&
               xml->SetValueLong(m_MixIndex, SString(u"MixIndex")) &&
               xml->SetValueString(SString(m_bIsCustomMix ? u"true" : u"false"), SString(u"CustomMix")) &&
               xml->SetValueDouble(m_TransitionDuration.GetDoubleValue(), SString(u"TransDuration")) &&
               m_CustomMix.SaveMixToXML(xml, element);
    }

    double mixIndex = 0.0, transition = 0.0;
    {
        SStDefaultNode defaultNode(xml, node);
        if (!ReadNumber(*xml, u"MixIndex", mixIndex) || !ReadNumber(*xml, u"TransDuration", transition))
            return false;
    }
    // The negated range test also refuses NaN, and it guards the cast below, as converting an
    // out-of-range double to int32_t is undefined. An index of 2.5 truncates to 2, differs, and
    // fails the read.
    if (!(mixIndex >= std::numeric_limits<int32_t>::min() && mixIndex <= std::numeric_limits<int32_t>::max()) ||
        mixIndex != std::trunc(mixIndex) || !IsValidFileTime(transition))
        return false;
    if (!SElementBase::Serialize(true, xml, node, files, version))
        return false;
    SStDefaultNode defaultNode(xml, node);
    // A damaged mix is refused by the mix itself, which then stays as it was.
    m_CustomMix.LoadMixFromXML(xml, node);
    m_MixIndex = static_cast<int32_t>(mixIndex);
    m_bIsCustomMix = xml->GetValueString(SString(u"CustomMix")) == u"true";
    m_TransitionDuration = STime(transition);
    return true;
}
