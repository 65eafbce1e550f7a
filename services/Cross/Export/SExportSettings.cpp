/*
 * Maps the stored export choices to sample rates, labels and file extensions, and handles the
 * optional result record and run mode. The mappings are static and depend on their argument alone.
 */
#include "SExportSettings.h"

#include "SAppPrefs.h"
#include "SResult.h"
#include "SRunModeInfo.h"

// Reads the application preferences, so these must be available before any settings object is
// default-constructed.
SExportSettings::SExportSettings() : m_bEmbedProject(SAppPrefs::Get()->GetEmbedProjectDataInExportedFiles()) {}

SExportSettings::~SExportSettings() = default;

uint32_t SExportSettings::SampleRateForQuality(int32_t quality)
{
    switch (quality) {
    case kExportQuality22k:
        return 22050;
    case kExportQuality32k:
        return 32000;
    case kExportQuality44k:
        return 44100;
    case kExportQuality96k:
        return 96000;
    // Also serves kExportQuality48k, which has no case of its own. QualityText differs: an unknown
    // value renders at 48000 Hz but gets no "48k" label.
    default:
        return 48000;
    }
}

SString SExportSettings::QualityText(int32_t quality)
{
    switch (quality) {
    case kExportQuality22k:
        return SString(u"22k");
    case kExportQuality32k:
        return SString(u"32k");
    case kExportQuality44k:
        return SString(u"44k");
    case kExportQuality48k:
        return SString(u"48k");
    case kExportQuality96k:
        return SString(u"96k");
    default:
        return SString();
    }
}

SString SExportSettings::ExtensionForFileType(int32_t fileType)
{
    switch (fileType) {
    case kExportFileWAV:
        return SString(u"wav");
    case kExportFileAIFF:
        return SString(u"aiff");
    default:
        return SString();
    }
}

// Can be const because it changes the record pointed to, not the settings; without a record the
// code is dropped.
void SExportSettings::StoreResultCode(int32_t code) const
{
    if (m_pResult)
        m_pResult->SetCode(code);
}

bool SExportSettings::MayShowFailures() const
{
    // With no run mode set, failures may be shown.
    return !(m_pRunMode && m_pRunMode->GetSuspendBlockingUI());
}
