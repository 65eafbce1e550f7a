/*
 * Carries progress and results between a caller and the two jobs on a video's sound: taking it out
 * of a video and joining a soundtrack to a picture. The constructor puts the callback into one
 * process-wide target; an extraction copies it from there and wraps it in a progress box, so the
 * object itself holds none. Muxing is static, reports no progress and turns a write's errno into
 * an engine error.
 */
#include "CVideoExport.h"

#include "CAudioRenderInfo.h"
#include "CEngineErrors.h"
#include "CVideoRenderMux.h"
#include "SProgressBoxBase.h"
#include "SSoundtrackVideoMux.h"
#include "VideoSoundExtractor.h"

#include <mutex>

namespace {

// The unit's progress callback, kept for the whole process.
struct CVideoExportProgressTarget {
    // Guards callback and context as a pair, so that a reader cannot get the callback of one
    // object with the context of another.
    std::mutex lock;
    CVideoExport::ProgressCallback callback = nullptr;
    void* context = nullptr;
};

CVideoExportProgressTarget& CVideoExportProgress()
{
    // Built on first use, and the language makes that safe between threads, so the order in which
    // units are initialised does not matter.
    static CVideoExportProgressTarget target;
    return target;
}

// Turns an operation's progress into texts for the callback.
class CVideoExportProgressBox : public SProgressBoxBase {
public:
    CVideoExportProgressBox(CVideoExport::ProgressCallback callback, void* context)
        : m_Callback(callback), m_Context(context)
    {
    }
    void SetTitle(const SString& title) override
    {
        m_Title = title.GetJuceString();
        Tell(m_Title);
    }
    void SetTaskMessage(const SString&) override {}
    void SetProgressMessage(const SString&) override {}
    void SetMaximumValue(long) override {}
    void SetCurrentValue(long percent) override
    {
        // Repeated values are dropped: 40, 40, 41 gives two texts. The start value of -1 lets a
        // first 0 through.
        if (percent == m_Percent)
            return;
        m_Percent = percent;
        Tell(m_Title + " " + juce::String(percent) + "%");
    }
    void StepCurrentValue() override {}
    long GetCurrentValue() const override { return m_Percent < 0 ? 0 : m_Percent; }
    void SetBytesTransferred(double) override {}
    void Begin() override {}
    void Finish() override {}

private:
    void Tell(const juce::String& text)
    {
        if (m_Callback != nullptr)
            m_Callback(text, m_Context);
    }
    CVideoExport::ProgressCallback m_Callback;
    void* m_Context;
    juce::String m_Title;
    long m_Percent = -1;
};

} // namespace

CVideoExport::CVideoExport(ProgressCallback callback, void* context)
{
    auto& target = CVideoExportProgress();
    const std::lock_guard<std::mutex> hold(target.lock);
    target.callback = callback;
    target.context = context;
}

bool CVideoExport::ExtractAudioFromVideoFile(const std::wstring& video, const std::wstring& destination, int sampleRate,
                                             int* error)
{
    ProgressCallback callback = nullptr;
    void* context = nullptr;
    {
        // The lock is held for the copy alone. A CVideoExport made during the extraction, even
        // from inside the callback, therefore does not block; it changes the target, while this
        // run keeps the pair it copied. The context must stay valid until the run ends.
        auto& target = CVideoExportProgress();
        const std::lock_guard<std::mutex> hold(target.lock);
        callback = target.callback;
        context = target.context;
    }
    CVideoExportProgressBox progress(callback, context);
    // A local takes the code because the extractor wants a reference, while the caller may pass
    // null for error.
    int code = 0;
    const bool done = VideoSoundExtractor::ExtractAudioFromVideoFile(video, destination, sampleRate, code,
                                                                     callback != nullptr ? &progress : nullptr);
    if (error != nullptr)
        *error = code;
    return done;
}

bool CVideoExport::RenderVideoFile(const std::wstring& audioPath, const CAudioRenderInfo& info, int& error)
{
    // Lets a refused write be told from other muxing failures, for which kMuxFailed is handed
    // over.
    int writeErrno = 0;
    const bool made =
        SSoundtrackVideoMux::Join(juce::File(juce::String(audioPath.c_str())), juce::File(info.videoSource()),
                                  juce::File(info.destination()), &writeErrno);
    error = made ? CEngineError::kNone : CEngineError::fromErrno(writeErrno, CEngineError::kMuxFailed);
    return made;
}

void CVideoExport::RegisterWithEngine()
{
    VideoSoundExtractor::RegisterWithEngine();
    CVideoRenderMux::setMuxer(RenderVideoFile);
}
