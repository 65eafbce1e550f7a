#include "CVideoAudioExtraction.h"

#include <mutex>

namespace {

std::mutex& extractorLock()
{
    static std::mutex lock;
    return lock;
}

CVideoAudioExtraction::Extractor& registeredExtractor()
{
    static CVideoAudioExtraction::Extractor extractor;
    return extractor;
}

} // namespace

void CVideoAudioExtraction::setExtractor(Extractor extractor)
{
    const std::lock_guard<std::mutex> hold(extractorLock());
    registeredExtractor() = std::move(extractor);
}

bool CVideoAudioExtraction::hasExtractor()
{
    const std::lock_guard<std::mutex> hold(extractorLock());
    return static_cast<bool>(registeredExtractor());
}

bool CVideoAudioExtraction::extractAudioFromVideoFile(const std::wstring& videoPath, const std::wstring& wavPath,
                                                      int sampleRate, int& error)
{
    Extractor extractor;
    {
        const std::lock_guard<std::mutex> hold(extractorLock());
        extractor = registeredExtractor();
    }
    if (!extractor) {
        error = kNoExtractor;
        return false;
    }
    return extractor(videoPath, wavPath, sampleRate, error);
}
