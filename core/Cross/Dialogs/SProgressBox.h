// SProgressBox: the progress box that shows a window (SJuceProgressBox) while
// an operation runs. Values are percentages; byte-based progress is turned
// into one from the total given by SetBytesToTransfer, and an unknown total
// (0 or less) shows an indeterminate bar. The caller owns the box for one
// operation; user-interface thread only.
#pragma once

#include "SJuceProgressBox.h"
#include "SProgressBoxBase.h"

class SProgressBox : public SProgressBoxBase {
public:
    SProgressBox() = default;
    SProgressBox(void* parent, bool canCancel) : SProgressBoxBase(parent, canCancel) {}
    ~SProgressBox() override = default;

    void SetTitle(const SString& title) override;
    void SetTaskMessage(const SString& message) override;
    void SetProgressMessage(const SString& message) override;
    void SetMaximumValue(long maximum) override;
    void SetCurrentValue(long percent) override;
    void SetIndeterminate(bool indeterminate) override;
    void StepCurrentValue() override;
    long GetCurrentValue() const override;
    void SetBytesTransferred(double bytes) override;
    void Begin() override;
    void Finish() override;

    SJuceProgressBox& GetJuceBox() { return m_Box; }

private:
    SJuceProgressBox m_Box;
};
