#include "SMarkersTNR3.h"

STime SMarkerTypeTNR3::GetStart() const
{
    return STime::TV2S(GetLongParam(kStart), kTimeScale);
}

STime SMarkerTypeTNR3::GetLength() const
{
    return STime::TV2S(GetLongParam(kLength), kTimeScale);
}

long SMarkerTypeTNR3::GetStartValue() const
{
    return GetLongParam(kStartValue);
}

SString SMarkerTypeTNR3::GetName() const
{
    SString name;
    GetStringParam(kName, name);
    return name;
}

SMarkerTypeTNR3::eMarkerKind SMarkerTypeTNR3::GetMarkerType() const
{
    switch (uint32_t(GetLongParam(kType))) {
    case 0x766F6C55: // 'volU'
        return kKindVolume;
    case 0x656E644D: // 'endM'
        return kKindEnd;
    case 0x76696442: // 'vidB'
        return kKindVideoBegin;
    case 0x76696445: // 'vidE'
        return kKindVideoEnd;
    case 0x536E4D6B: // 'SnMk'
        return kKindSnap;
    default:
        return kKindOther;
    }
}

SMarkersTNR3::SMarkersTNR3()
{
    SetKeepSorted(true);
    SortKeyType() = SMarkerTypeTNR3::kStart;
}

SMarkerTypeTNR3 SMarkersTNR3::GetMarker(long index)
{
    SMarkerTypeTNR3 marker;
    marker.Set(SetCurrent(index));
    return marker;
}

short SMarkersTNR3::AddMarker(long startSamples)
{
    const short added = AddAt(startSamples, nullptr, 0);
    return added != 0 ? added : Current().SetLongParam(SMarkerTypeTNR3::kStart, startSamples);
}

short SMarkersTNR3::AddVersionTags()
{
    const long saved = Atom();
    SetAtom(SAtomContainer::kRoot);
    short result = AddAppVersionTag();
    if (result == 0)
        result = AddContainerVersionTag(kContainerVersion);
    SetAtom(saved);
    return result;
}
