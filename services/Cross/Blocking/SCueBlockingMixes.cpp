// The named layer mixes of a cue ("Mixes/Mix").
#include "SCueBlockingInfo.h"

#include "REVODatabase.h"
#include "SSoundFile.h"

#include <xercesc/dom/DOMNode.hpp>

namespace {
const SString kMixes(u"Mixes");
const SString kMixList(u"Mixes/Mix");
} // namespace

uint32_t SCueBlockingInfo::GetNumMixes() const
{
    return GetCountOf(kMixList);
}

bool SCueBlockingInfo::GetMix(uint32_t index, SLayerMix& mix) const
{
    if (!IsValid())
        return false;
    // A query of its own: the mix reads its values through the accessor.
    REVOBase query(GetDatabase(), GetDefaultNode());
    query.Query(kMixList);
    xercesc::DOMNode* node = query.GetAt(index);
    return node != nullptr && mix.LoadMixFromXMLMixNode(&query, node);
}

uint32_t SCueBlockingInfo::GetMixes(std::vector<SLayerMix>& mixes, bool addDefaults) const
{
    mixes.clear();
    SLayerMix working;
    // The defaults describe as many layers as the cue's sound file has.
    if (addDefaults && m_pSoundFile != nullptr)
        working.SetLayersUsed(static_cast<uint32_t>(m_pSoundFile->NumberOfChildLayers()));
    if (IsValid()) {
        REVOBase query(GetDatabase(), GetDefaultNode());
        query.Query(kMixList);
        std::vector<xercesc::DOMNode*> nodes;
        query.GetQueryResults(nodes);
        for (xercesc::DOMNode* node : nodes) {
            if (working.LoadMixFromXMLMixNode(&query, node))
                mixes.push_back(working);
        }
    }
    if (addDefaults) {
        if (mixes.empty()) {
            working.SetName(SString(u"Full"));
            working.SetAll(1.0f);
            mixes.push_back(working);
        }
        working.SetName(SString(u"Silence"));
        working.SetAll(0.0f);
        mixes.push_back(working);
    }
    return static_cast<uint32_t>(mixes.size());
}

bool SCueBlockingInfo::SaveMixes(const std::vector<SLayerMix>& mixes)
{
    if (!IsValid())
        return false;
    if (Exists(kMixes) && !Delete(kMixes))
        return false;
    xercesc::DOMNode* list = CreateNode(kMixes);
    if (list == nullptr)
        return false;
    for (const SLayerMix& mix : mixes) {
        if (!mix.SaveMixToXML(this, list))
            return false;
    }
    return true;
}
