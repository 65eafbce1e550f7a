/*
 * Passes delivered texts to SLogFile, which drops them while disabled.
 */
#include "SLogFileBridge.h"

#include "SLogFile.h"
#include "SLogMessage.h"

void SLogFileBridge::OnLogMessage(const SLogMessage& message)
{
    SLogFile::Get()->Log(message.GetMessage());
}
