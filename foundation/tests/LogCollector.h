// Test helper: a listener of the application log that keeps what it is
// delivered, and a drain that ticks the log until nothing is pending.
#pragma once

#include "SLog.h"
#include "SLogListener.h"
#include "SLogMessage.h"

#include <string>
#include <vector>

class LogCollector : public SLogListener {
public:
    void OnLogMessage(const SLogMessage& message) override
    {
        texts.push_back(message.GetMessage().ToUTF8());
        types.push_back(message.GetType());
    }

    // Ticks until the queue is empty; returns what was delivered.
    std::vector<std::string> Drain()
    {
        while (true) {
            const size_t before = texts.size();
            SLog::Get()->DoPeriodicAction();
            if (texts.size() == before)
                break;
        }
        return texts;
    }

    std::vector<std::string> texts;
    std::vector<eLogType> types;
};
