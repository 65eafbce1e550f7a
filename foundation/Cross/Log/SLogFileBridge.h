// Copies the text of every message the application log delivers into the
// debug log file (type and date are not written). One instance per process,
// made by SLogFile::CreateBridge; runs on the UI thread.
#pragma once

#include "SLogListener.h"

class SLogFileBridge : public SLogListener {
public:
    SLogFileBridge() = default;
    ~SLogFileBridge() override = default;

    void OnLogMessage(const SLogMessage& message) override;
};
