// SParam: a numeric point of a parameter track (a volume or pan level).
//
// The value is not clamped here; the track clamps it into its limits
// (SParamTrack::ChangeParamValue). Interface thread only.
#pragma once

#include "SParamBase.h"

class SParam : public SParamBase {
public:
    explicit SParam(const STime& start = STime(), float value = 0.0f) : SParamBase(start), m_Value(value) {}
    SParam(const SParam& other) = default;

    boost::shared_ptr<SParamBase> MakeCopy() const override;
    // Adds "value" to the stored point; a value that is not a finite number
    // is refused when read.
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* paramNode, SSoundFileTable* files,
                   int32_t version) override;

    float GetValue() const { return m_Value; }
    // A different value (a NaN is always different) is stored and marked.
    void SetValue(float value);

private:
    float m_Value = 0.0f;
};
