/*
 * Ties registration to the listener's lifetime; the default handler ignores messages.
 */
#include "SLogListener.h"

#include "SLog.h"

SLogListener::SLogListener()
{
    SLog::Get()->Register(this);
}

SLogListener::~SLogListener()
{
    SLog::Get()->UnRegister(this);
}

void SLogListener::OnLogMessage(const SLogMessage&) {}
