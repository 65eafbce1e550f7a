// SBroadcastBase: the registry of message listeners and the delivery walk.
//
// Listeners are not owned: each SMessageListener registers itself when it is
// built and unregisters when it dies. A delivery walks the listeners in
// registration order and stops at the first one that returns false. Listeners
// may register or unregister (themselves or others) from inside a delivery:
// a listener added during a delivery receives the message being delivered; a
// listener that removes itself ends that delivery.
//
// Threads: registration and delivery take the class-wide recursive listener
// mutex, so a listener may be built or destroyed on another thread while the
// interface thread delivers (it waits for the delivery to end). Handlers run on
// the thread that delivers, which is the interface thread for every deferred
// message.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class SMessageId;
class SMessageListener;

class SBroadcastBase {
public:
    SBroadcastBase() = default;
    virtual ~SBroadcastBase() = default;
    SBroadcastBase(const SBroadcastBase&) = delete;
    SBroadcastBase& operator=(const SBroadcastBase&) = delete;

    // Both ignore a null listener; a second registration of one listener is
    // ignored.
    void AddListener(SMessageListener* listener);
    void RemoveListener(SMessageListener* listener);
    size_t NumListeners() const;

protected:
    // Delivers to every listening listener (see the class comment).
    void BroadcastMessage(int32_t message, SMessageId* id, void* param1, void* param2);

    static std::recursive_mutex s_ListenerMutex;

private:
    std::vector<SMessageListener*> m_Listeners;
    uint32_t m_DeliveryDepth = 0;
    bool m_bListChanged = false;
};
