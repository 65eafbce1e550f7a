// A progress box for tests: records what it is told and cancels at a chosen value.
#pragma once

#include "SProgressBoxBase.h"
#include "SString.h"

#include <string>
#include <vector>

// Keeps what the code under test reports in public members that a test reads afterwards. Titles,
// task messages and the begin and finish calls share one list, so their relative order can be
// checked; values, bytes and progress messages go to lists of their own. Cancelling happens inside
// a report, so the code under test can notice it as soon as that call returns.
class RecordingProgress : public SProgressBoxBase {
public:
    explicit RecordingProgress(long cancelAt = -1) : m_CancelAt(cancelAt) {}
    void SetTitle(const SString& text) override { calls.push_back("SetTitle " + text.ToUTF8()); }
    void SetTaskMessage(const SString& text) override { calls.push_back("SetTaskMessage " + text.ToUTF8()); }
    void SetCanCancel(bool canCancel) override
    {
        calls.push_back("SetCanCancel");
        SProgressBoxBase::SetCanCancel(canCancel);
    }
    void SetProgressMessage(const SString& text) override { progressMessages.push_back(text.ToUTF8()); }
    void SetIndeterminate(bool on) override
    {
        indeterminate.push_back(on);
        SProgressBoxBase::SetIndeterminate(on);
    }
    void SetMaximumValue(long value) override { maximum = value; }
    void SetCurrentValue(long value) override
    {
        values.push_back(value);
        // With a limit of 3, a jump from 2 to 5 cancels as well; 5 is recorded first. The default
        // of -1 turns cancelling off.
        if (m_CancelAt >= 0 && value >= m_CancelAt)
            SetUserCanceled(true);
    }
    void StepCurrentValue() override {}
    long GetCurrentValue() const override { return values.empty() ? 0 : values.back(); }
    void SetBytesTransferred(double bytes) override
    {
        transferred.push_back(bytes);
        if (m_CancelAt >= 0 && bytes >= double(m_CancelAt))
            SetUserCanceled(true);
    }
    void Begin() override { calls.push_back("Begin"); }
    void Finish() override { calls.push_back("Finish"); }

    std::vector<std::string> calls;
    long maximum = 0;
    std::vector<long> values;
    std::vector<double> transferred;
    std::vector<std::string> progressMessages;
    std::vector<bool> indeterminate;

private:
    long m_CancelAt;
};
