// Link-time stand-ins for the members of SExportControllerBase whose
// definitions are not on this branch yet (its construction with the engine
// render). They are never reached by a test: the export tests' controller
// renders itself. Remove this file once the real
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
