// Base of anything that wants the messages the application log delivers.
// A listener registers itself with SLog::Get() when constructed and
// unregisters when destroyed; delivery happens on the UI thread, from
// SLog::DoPeriodicAction, with no lock of the log held (so a listener may log).
// Listeners are destroyed before SLog::Destroy.
#pragma once

class SLogMessage;

class SLogListener {
public:
    SLogListener();
    virtual ~SLogListener();
    SLogListener(const SLogListener&) = delete;
    SLogListener& operator=(const SLogListener&) = delete;

    virtual void OnLogMessage(const SLogMessage& message);
};
