#include "TNRAppTimer.h"

#include "SBroadcast.h"
#include "SLibraryMgr.h"
#include "SLog.h"
#include "SMediaController.h"
#include "SSoundEngineBase.h"
#include "SSoundFileMgr.h"

#include <vector>

namespace {

// The engines of the transport tree, gathered first: a poll may start or stop playback, which changes
// nothing in the tree, but a listener of its messages may close a document and with it an engine.
std::vector<SSoundEngineBase*> SoundEngines()
{
    std::vector<SSoundEngineBase*> engines;
    SMediaMgr* manager = SMediaMgr::Get();
    for (size_t i = 0; i < manager->NumberControllers(); ++i) {
        SMediaController* controller = manager->GetSubController(i);
        if (controller->GetType() == kMediaControllerSoundEngine)
            if (auto* engine = dynamic_cast<SSoundEngineBase*>(controller))
                engines.push_back(engine);
    }
    return engines;
}

bool InTree(const SSoundEngineBase* engine)
{
    SMediaMgr* manager = SMediaMgr::Get();
    for (size_t i = 0; i < manager->NumberControllers(); ++i)
        if (manager->GetSubController(i) == engine)
            return true;
    return false;
}

} // namespace

void TNRAppTimer::OnPeriodicalAction()
{
    SBroadcast::Get()->BroadcastAllWaiting();
    if (SSoundFileMgr::IsInstance())
        SSoundFileMgr::Get()->OnPeriodicalAction();
    SLibraryMgr::Get()->OnPeriodicalAction();
    for (SSoundEngineBase* engine : SoundEngines())
        if (InTree(engine))
            engine->OnPeriodicalAction();
    SLog::Get()->DoPeriodicAction();
}
