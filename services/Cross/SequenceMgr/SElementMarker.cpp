/*
 * Implements the marker element, which adds a type and a subtype to the base element and registers
 * its maker with the factory during static initialisation. The type also supplies the name shown
 * when the marker has none of its own. Both values are stored as numbers inside the marker's node
 * and are checked on reading before the element is touched.
 */
#include "SElementMarker.h"

#include "REVOBase.h"
#include "SElementFactory.h"

#include <cmath>
#include <limits>

namespace {
SElementPtr MakeSElementMarker()
{
    return SElementPtr(new SElementMarker());
}
// The factory makes this kind from the start of the program.
[[maybe_unused]] const bool s_bMarkerRegistered =
    (SElementFactory::Register(SElementBase::kMarkerElement, &MakeSElementMarker), true);
} // namespace

SElementPtr SElementMarker::MakeCopy()
{
    boost::shared_ptr<SElementMarker> copy(new SElementMarker());
    copy->Copy(*this);
    // Type and subtype are assigned here one by one, and the change is announced only once the
    // copy is complete.
    copy->m_MarkerType = m_MarkerType;
    copy->m_MarkerSubType = m_MarkerSubType;
    copy->Changed(kChangeAttached, true);
    return copy;
}

SString SElementMarker::GetName(bool /*withFile*/) const
{
    SString name = SElementBase::GetName(false);
    // A marker's own name wins; a "Music In" marker without one shows its type's name. A type with
    // no text gives an empty name.
    if (name.IsEmpty())
        name = s_GetMarkerTypeName(m_MarkerType);
    return name;
}

bool SElementMarker::SetMarkerType(eMarkerType type)
{
    if (type == m_MarkerType)
        return false;
    m_MarkerType = type;
    // Reported as a name change because GetName can depend on the type. The new type is stored
    // first, so whoever reacts reads the new name.
    ReportChange(kChangeName);
    return true;
}

SElementMarker::eMarkerType SElementMarker::GetMarkerType(const SString& text)
{
    if (text == u"Music In")
        return kMarkerMusicIn;
    if (text == u"Music Out")
        return kMarkerMusicOut;
    return kMarkerNone;
}

SString SElementMarker::s_GetMarkerTypeName(eMarkerType type)
{
    switch (type) {
    case kMarkerMusicIn:
        return SString(u"Music In");
    case kMarkerMusicOut:
        return SString(u"Music Out");
    default:
        return SString();
    }
}

void SElementMarker::GenerateParticles()
{
    SElementBase::GenerateParticles();
    m_Particles.insert(SParticle(SParticle::kLeftEdge, STime(0.0), true, true));
}

bool SElementMarker::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files,
                               int32_t version)
{
    if (!read) {
        if (!SElementBase::Serialize(false, xml, node, files, version))
            return false;
        // The base appended this marker's "Element" as the last child.
        SStDefaultNode defaultNode(xml, node->getLastChild());
        return xml->SetValueLong(m_MarkerType, SString(u"MarkerType")) &&
               xml->SetValueLong(m_MarkerSubType, SString(u"MarkerSubType"));
    }
    if (xml == nullptr || node == nullptr)
        return false;
    double type = 0.0, subType = 0.0;
    {
        // The inner block ends the default node's scope before the base reads from the same xml
        // object.
        SStDefaultNode defaultNode(xml, node);
        if (!ReadNumber(*xml, u"MarkerType", type) || !ReadNumber(*xml, u"MarkerSubType", subType))
            return false;
    }
    // Types are whole numbers of 32 bits; anything else is no marker of this system.
    for (double value : {type, subType}) {
        // Written as a negated range test so that NaN fails too. 2 passes, 2.5 fails the trunc
        // test and 3000000000 the range. The casts below rely on this, as converting an
        // out-of-range double to an integer is undefined.
        if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) ||
            value != std::trunc(value))
            return false;
    }
    if (!SElementBase::Serialize(true, xml, node, files, version))
        return false;
    // Only reached when everything else was read, so a refused marker keeps its old type. Whole
    // numbers outside the named types are accepted and kept.
    SetMarkerType(static_cast<eMarkerType>(static_cast<int32_t>(type)));
    m_MarkerSubType = static_cast<eMarkerSubType>(static_cast<int32_t>(subType));
    return true;
}
