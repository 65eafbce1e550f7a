// SProgressBoxNonUI: a progress box that shows nothing. It remembers the last
// value set, so that a caller without a window (tools, background work, tests)
// can still hand a box to an operation and read where it got to. It never
// cancels by itself; SetUserCanceled works on it as on any box.
#pragma once

#include "SProgressBoxBase.h"

class SProgressBoxNonUI : public SProgressBoxBase {
public:
    SProgressBoxNonUI() = default;
    SProgressBoxNonUI(void* parent, bool canCancel) : SProgressBoxBase(parent, canCancel) {}

    void SetTitle(const SString&) override {}
    void SetTaskMessage(const SString&) override {}
    void SetProgressMessage(const SString&) override {}
    void SetMaximumValue(long) override {}
    void SetCurrentValue(long percent) override { m_Current = static_cast<int32_t>(percent); }
    void StepCurrentValue() override {}
    long GetCurrentValue() const override { return m_Current; }
    void SetBytesTransferred(double) override {}
    void SetCanCancel(bool) override {}
    void Begin() override { m_Current = 0; }
    void Finish() override {}

private:
    int32_t m_Current = 0;
};
