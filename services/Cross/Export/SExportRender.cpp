// The export controller's life, and the render of one export entry through a
// temporary sound engine.
#include "SExportControllerBase.h"

#include "SJuceSoundEngine.h"
#include "SProgressBoxBase.h"
#include "SProjectData.h"
#include "SStringPak.h"
#include "SText.h"

SExportControllerBase::SExportControllerBase(SProjectData* project)
    : m_pStrings(SText::Get()->GetStringPak("Cross\\SequenceMgr\\SExportController")), m_pProject(project)
{
}

SExportControllerBase::~SExportControllerBase() = default;

int16_t SExportControllerBase::RenderRange(const SRangeTime& range, const SFileSpec& file, SSeqTrack* track, bool solo,
                                           SExportSettings& settings, std::vector<SFileSpec>& written)
{
    SJuceSoundEngine engine(track, SJuceSoundEngine::kExportEngine);
    engine.OnDocumentOpened(solo);
    engine.SetTime(range.GetStart(), true);
    engine.SetProjectLength(range.GetEnd() - range.GetStart());
    if (m_pProject) {
        engine.SetMasterLevel(m_pProject->GetSoundTrackVolume());
        engine.SetProjectOffset(m_pProject->GetLeftEdgeOffset());
    }
    // A box of our own for this render when the caller brought none.
    std::unique_ptr<SProgressBoxBase> ownBox;
    if (!settings.GetProgressBox()) {
        ownBox = CreateRenderProgressBox();
        settings.SetProgressBox(ownBox.get());
    }
    const int16_t code = engine.ExportFile(file, settings);
    if (ownBox)
        settings.SetProgressBox(nullptr);
    written = engine.GetExportedFiles();
    return code;
}
