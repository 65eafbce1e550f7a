/*
 * Copies, stores and changes the number carried by a parameter-track point, on top of the start
 * and selection kept by the base.
 */
#include "SParam.h"

#include "REVOBase.h"

#include <cmath>
#include <limits>

boost::shared_ptr<SParamBase> SParam::MakeCopy() const
{
    return boost::shared_ptr<SParamBase>(new SParam(*this));
}

bool SParam::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* paramNode, SSoundFileTable* files, int32_t version)
{
    if (!SParamBase::Serialize(read, xml, paramNode, files, version))
        return false;
    SStDefaultNode onParam(xml, paramNode);
    if (read) {
        const double value = xml->GetValueDouble(SString(u"value"));
        // The range is tested while the value is still a double: 1e39 is finite there but does not
        // fit a float.
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
            return false;
        m_Value = static_cast<float>(value);
        return true;
    }
    return xml->SetValueDouble(static_cast<double>(m_Value), SString(u"value"));
}

void SParam::SetValue(float value)
{
    if (value == m_Value)
        return;
    m_Value = value;
    CacheRangeInTrack();
    Changed(kParamChanged);
}
