// The marker writers of the export controller: each gathers the markers of
// the exported track's music in the rendered range and hands them to the
// writer of its form (SExportMarkers).
#include "SExportControllerBase.h"

#include "SExportMarkers.h"
#include "SProjectData.h"

// Shared first step of the four writers below, which start with an empty set and pass on whatever
// this leaves in it.
void SExportControllerBase::GetMarkerExportData(const SSeqTrack* track, const SExportSettings& settings,
                                                const SRangeTime& range, SBeatTimeSet& out)
{
    SSeqTrack* source = const_cast<SSeqTrack*>(track); // only copied: MakeCopy is not const
    // A null track stands for the whole project and takes its soundtrack. With no project either,
    // source stays null and out is left untouched, so the writer is still called, with an empty
    // set.
    if (source == nullptr && m_pProject != nullptr)
        source = m_pProject->GetTrack().get();
    // The marker resolution setting decides which kinds of marker are gathered, by way of the
    // mask.
    if (source != nullptr)
        SExportMarkers::Gather(*source, SExportMarkers::KindMask(settings.GetMarkerResolution()), range, out);
}

// The writer's result code goes back unchanged, as in the other three. The sample rate is passed
// along with the markers here and in EmbedChunkMarkers, but not for FCPX or Avid.
int16_t SExportControllerBase::EmbedXMPMarkers(SFileSpec& file, SSeqTrack* track, const SExportSettings& settings,
                                               const SRangeTime& range)
{
    SBeatTimeSet markers;
    GetMarkerExportData(track, settings, range, markers);
    return SExportMarkers::WriteXMPMarkers(file, markers, settings.GetSampleRate());
}

int16_t SExportControllerBase::ExportMarkersToFCPXXML(SFileSpec& file, SSeqTrack* track,
                                                      const SExportSettings& settings, const SRangeTime& range)
{
    SBeatTimeSet markers;
    GetMarkerExportData(track, settings, range, markers);
    return SExportMarkers::WriteFCPXMarkers(file, markers);
}

int16_t SExportControllerBase::ExportMarkersToAvid(SFileSpec& file, SSeqTrack* track, const SExportSettings& settings,
                                                   const SRangeTime& range)
{
    SBeatTimeSet markers;
    GetMarkerExportData(track, settings, range, markers);
    // The setting is worded as a negative and the argument as a positive, hence the "!":
    // GetNoHourOffset() true passes false.
    return SExportMarkers::WriteAvidMarkers(file, markers, !settings.GetNoHourOffset());
}

int16_t SExportControllerBase::EmbedChunkMarkers(SFileSpec& file, SSeqTrack* track, const SExportSettings& settings,
                                                 const SRangeTime& range)
{
    SBeatTimeSet markers;
    GetMarkerExportData(track, settings, range, markers);
    return SExportMarkers::WriteChunkMarkers(file, markers, settings.GetSampleRate());
}
