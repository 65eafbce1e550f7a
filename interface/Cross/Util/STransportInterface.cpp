/*
 * Both calls name the same message and the same interface, so a withdrawal matches the
 * announcement PlayerFocused made.
 */
#include "STransportInterface.h"

#include "SBroadcast.h"

STransportInterface::~STransportInterface() = default;

void STransportInterface::PlayerFocused()
{
    SBroadcast::Get()->BroadcastGlobal(kMsgPlayerFocused, this, nullptr);
}

void STransportInterface::DeleteFocusedMessage()
{
    SBroadcast::Get()->DeleteGlobal(kMsgPlayerFocused, this, nullptr);
}
