// One entry of the application log: a text, its type and the local date and
// time at which it was made. A copyable value.
#pragma once

#include "SDateTime.h"
#include "SString.h"

#include <cstdint>

// The type of a log message. Only two values change what the log does (4 marks
// a start time, 5 appends the seconds since that mark); the others are carried
// through to the listeners unchanged. Other numbers may be cast in as well.
enum eLogType : int32_t {
    kLogPlain = 0,      // a message built without a type
    kLogTestResult = 1, // result lines of self-tests
    kLogType2 = 2,
    kLogType3 = 3,
    kLogMarkTime = 4,    // sets the log's mark; an empty text is not queued
    kLogElapsedTime = 5, // the text gets the seconds since the mark appended
    kLogError = 6        // errors and diagnostics, XML parse errors among them
};

class SLogMessage {
public:
    explicit SLogMessage(const SString& message = SString(), eLogType type = kLogPlain);
    SLogMessage(const SLogMessage& other) = default;
    SLogMessage& operator=(const SLogMessage& other) = default;
    virtual ~SLogMessage() = default;

    SString GetMessage() const { return m_Message; }
    eLogType GetType() const { return m_Type; }
    SDateTime GetDateTime() const { return m_DateTime; }

    // Replaces the text and stamps the current date and time again.
    void SetMessage(const SString& message);
    void SetType(eLogType type) { m_Type = type; }

private:
    eLogType m_Type;
    SString m_Message;
    SDateTime m_DateTime;
};
