// Link-time stand-ins for the members of SExportControllerBase whose
// definitions are not on this branch yet (its construction with the engine
// render, and the marker writers). They are never reached by a test: the export tests' controller
// renders itself and writes no markers. Remove this file once the real
// definitions are merged.
#include "SExportControllerBase.h"

#include "SErrorCodes.h"
#include "SStringPak.h"
#include "SText.h"

SExportControllerBase::SExportControllerBase(SProjectData* project)
    : m_pStrings(SText::Get()->GetStringPak("Cross\\SequenceMgr\\SExportController")), m_pProject(project)
{
}

SExportControllerBase::~SExportControllerBase() = default;

int16_t SExportControllerBase::RenderRange(const SRangeTime&, const SFileSpec&, SSeqTrack*, bool, SExportSettings&,
                                           std::vector<SFileSpec>&)
{
    return kParamErr;
}

void SExportControllerBase::GetMarkerExportData(const SSeqTrack*, const SExportSettings&, const SRangeTime&,
                                                SBeatTimeSet&)
{
}

int16_t SExportControllerBase::EmbedXMPMarkers(SFileSpec&, SSeqTrack*, const SExportSettings&, const SRangeTime&)
{
    return kParamErr;
}

int16_t SExportControllerBase::ExportMarkersToFCPXXML(SFileSpec&, SSeqTrack*, const SExportSettings&, const SRangeTime&)
{
    return kParamErr;
}

int16_t SExportControllerBase::ExportMarkersToAvid(SFileSpec&, SSeqTrack*, const SExportSettings&, const SRangeTime&)
{
    return kParamErr;
}

int16_t SExportControllerBase::EmbedChunkMarkers(SFileSpec&, SSeqTrack*, const SExportSettings&, const SRangeTime&)
{
    return kParamErr;
}
