#include "SImporterAvid.h"

#include "SElementBase.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"

bool SImporterAvid::Import(SProjectData& project, const SBitFlags& /*options*/, eProjectSaveType& saveType)
{
    if (!Open(kReadPermission, true, m_File))
        return false;
    if (!project.GetTrack())
        return false;
    project.ResetDataToDefaults();
    auto markers = boost::dynamic_pointer_cast<SSeqTrackEdit>(project.GetMasterMarkerTrack());
    if (!markers)
        return false;
    // An edit whose timecode starts at one hour starts the timeline there.
    static constexpr double kOneHour = 3600.0;
    STime time;
    SString name;
    uint32_t count = 0;
    while (GetMarker(time, name)) {
        if (count == 0 && time > STime(kOneHour - 1.0))
            project.SetLeftEdgeOffset(STime(kOneHour));
        SElementPtr marker = markers->CreateElement(SElementBase::kMarkerElement, time);
        if (marker)
            marker->SetName(name);
        ++count;
    }
    if (count == 0)
        return false;
    saveType = kSaveTypeImported;
    return true;
}
