#include "CVideoExport.h"

#include "CAudioRenderInfo.h"
#include "CEngineErrors.h"
#include "CVideoRenderMux.h"
#include "SSoundtrackVideoMux.h"
#include "VideoSoundExtractor.h"

bool CVideoExport::RenderVideoFile(const std::wstring& audioPath, const CAudioRenderInfo& info, int& error)
{
    const bool made = SSoundtrackVideoMux::Join(juce::File(juce::String(audioPath.c_str())),
                                                juce::File(info.videoSource()), juce::File(info.destination()));
    error = made ? CEngineError::kNone : CEngineError::kMuxFailed;
    return made;
}

void CVideoExport::RegisterWithEngine()
{
    VideoSoundExtractor::RegisterWithEngine();
    CVideoRenderMux::setMuxer(RenderVideoFile);
}
