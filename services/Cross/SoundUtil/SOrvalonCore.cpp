#include "SOrvalonCore.h"

#include "SCrossThreadRequestBase.h"

SOrvalonCore* SOrvalonCore::s_pInstance = nullptr;
std::atomic<bool> SOrvalonCore::s_bDestructionInProgress{false};

SOrvalonCore* SOrvalonCore::Get()
{
    if (s_pInstance == nullptr)
        s_pInstance = new SOrvalonCore();
    return s_pInstance;
}

void SOrvalonCore::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

void SOrvalonCore::Shutdown()
{
    s_bDestructionInProgress.store(true, std::memory_order_release);
    SCrossThreadRequestBase::AbandonPending();
}
