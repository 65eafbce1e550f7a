#include "CVideoAudioExtraction.h"

#include "CRegisteredFunction.h"

namespace {

CRegisteredFunction<bool(const std::wstring&, const std::wstring&, int, int&)>& registeredExtractor()
{
    static CRegisteredFunction<bool(const std::wstring&, const std::wstring&, int, int&)> extractor;
    return extractor;
}

} // namespace

void CVideoAudioExtraction::setExtractor(Extractor extractor)
{
    registeredExtractor().set(std::move(extractor));
}

bool CVideoAudioExtraction::hasExtractor()
{
    return registeredExtractor().has();
}

bool CVideoAudioExtraction::extractAudioFromVideoFile(const std::wstring& videoPath, const std::wstring& wavPath,
                                                      int sampleRate, int& error)
{
    const Extractor extractor = registeredExtractor().get();
    if (!extractor) {
        error = kNoExtractor;
        return false;
    }
    return extractor(videoPath, wavPath, sampleRate, error);
}
