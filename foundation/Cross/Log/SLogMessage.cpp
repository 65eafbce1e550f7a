/*
 * Stamps the time whenever a text is set; SetType leaves it alone.
 */
#include "SLogMessage.h"

SLogMessage::SLogMessage(const SString& message, eLogType type) : m_Type(type), m_Message(message)
{
    m_DateTime.SetCurrentDateTime();
}

void SLogMessage::SetMessage(const SString& message)
{
    m_Message = message;
    m_DateTime.SetCurrentDateTime();
}
