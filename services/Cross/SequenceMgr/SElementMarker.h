// SElementMarker: a named point (or span) of a project on its master marker
// track, without sound: where the music must start ("Music In"), where it
// must stop ("Music Out"), or a plain marker. The project makes two of them
// for the reference video's start and end; the marker export reads them.
//
// An unnamed marker is shown with the name of its type. The sub-type is kept
// and written unchanged.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SElementBase.h"

class SElementMarker : public SElementBase {
public:
    enum eMarkerType : int32_t { kMarkerNone = 0, kMarkerMusicIn = 1, kMarkerMusicOut = 2 };
    enum eMarkerSubType : int32_t { kSubTypeNone = 0 };

    SElementMarker() = default;

    SElementPtr MakeCopy() override;
    eElementType GetType() const override { return kMarkerElement; }
    // The element's own name (never with a file); when that is empty, the
    // name of the marker type.
    SString GetName(bool withFile) const override;
    // The base part, then "MarkerType" and "MarkerSubType".
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version) override;
    void GenerateParticles() override;

    eMarkerType GetMarkerType() const { return m_MarkerType; }
    // True when the type changed (change flag 32: the shown name may change).
    bool SetMarkerType(eMarkerType type);
    eMarkerSubType GetMarkerSubType() const { return m_MarkerSubType; }
    void SetMarkerSubType(eMarkerSubType subType) { m_MarkerSubType = subType; }

    // 1 for "Music In", 2 for "Music Out", else 0.
    static eMarkerType GetMarkerType(const SString& text);
    // "Music In", "Music Out", or an empty text for any other type.
    static SString s_GetMarkerTypeName(eMarkerType type);

private:
    eMarkerType m_MarkerType = kMarkerNone;
    eMarkerSubType m_MarkerSubType = kSubTypeNone;
};
