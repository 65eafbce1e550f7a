#include "CVideoRenderMux.h"

#include "CRegisteredFunction.h"

namespace {

CRegisteredFunction<bool(const std::wstring&, const CAudioRenderInfo&, int&)>& registeredMuxer()
{
    static CRegisteredFunction<bool(const std::wstring&, const CAudioRenderInfo&, int&)> muxer;
    return muxer;
}

} // namespace

void CVideoRenderMux::setMuxer(Muxer muxer)
{
    registeredMuxer().set(std::move(muxer));
}

bool CVideoRenderMux::hasMuxer()
{
    return registeredMuxer().has();
}

bool CVideoRenderMux::renderVideoFile(const std::wstring& audioPath, const CAudioRenderInfo& info, int& error)
{
    const Muxer muxer = registeredMuxer().get();
    if (!muxer) {
        error = kNoMuxer;
        return false;
    }
    return muxer(audioPath, info, error);
}
