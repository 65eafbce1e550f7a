// SProgressBoxBase: the one progress interface of every long operation
// (encryption, ZIP expansion, downloads, codecs, exports, library work).
//
// An operation receives a pointer to a progress box, or none, and never knows
// whether a window is shown: it sets the title, texts and maximum (or the bytes
// to transfer), calls Begin, updates after each block or file, polls
// UserHasCanceled after each update, and calls Finish. Cancellation comes back
// as a flag and, optionally, a plain callback.
//
// The progress boxes are used on the user-interface thread only; the window
// variants pump the message loop inside their updates, so an operation that
// updates must tolerate other UI events running in between. The box belongs to
// whoever created it (usually the operation's caller, on the stack).
#pragma once

#include "SString.h"

#include <cstdint>

class SProgressBoxBase {
public:
    using CancelFunc = void (*)();

    SProgressBoxBase(const SProgressBoxBase&) = default;
    SProgressBoxBase& operator=(const SProgressBoxBase&) = default;
    virtual ~SProgressBoxBase();

    virtual void SetTitle(const SString& title) = 0;
    // The upper text line: what is being done.
    virtual void SetTaskMessage(const SString& message) = 0;
    // The lower text line: which item is being worked on.
    virtual void SetProgressMessage(const SString& message) = 0;
    // The number of steps that StepCurrentValue counts up to.
    virtual void SetMaximumValue(long maximum) = 0;
    // The progress as a percentage, 0 to 100.
    virtual void SetCurrentValue(long percent) = 0;
    // A box that cannot tell the amount of work shows an indeterminate bar.
    virtual void SetIndeterminate(bool indeterminate);
    virtual void StepCurrentValue() = 0;
    // The progress as a percentage.
    virtual long GetCurrentValue() const = 0;
    // The total for byte-based progress; 0 or less means the total is unknown.
    virtual void SetBytesToTransfer(double bytes);
    virtual void SetBytesTransferred(double bytes) = 0;
    virtual void SetCanCancel(bool canCancel);
    virtual void Begin() = 0;
    virtual void Finish() = 0;

    void SetCancelFunc(CancelFunc func) { m_CancelFunc = func; }
    void SetOperation(long operation) { m_Operation = static_cast<int32_t>(operation); }
    long GetOperation() const { return m_Operation; }
    void SetRefCon(long refCon) { m_RefCon = static_cast<int32_t>(refCon); }
    long GetRefCon() const { return m_RefCon; }
    // Marks the operation as cancelled by the user, then calls the cancel function.
    void SetUserCanceled(bool canceled);
    bool UserHasCanceled() const { return m_UserCanceled; }

    bool GetCanCancel() const { return m_CanCancel; }
    double GetBytesToTransfer() const { return m_BytesToTransfer; }
    void* GetParent() const { return m_Parent; }

protected:
    // parent: the native window the box belongs to (a juce::Component* here);
    // kept for the implementations, never owned.
    SProgressBoxBase();
    SProgressBoxBase(void* parent, bool canCancel);

    bool m_CanCancel = true;
    bool m_UserCanceled = false;
    double m_BytesToTransfer = 0.0;
    void* m_Parent = nullptr;
    int32_t m_RefCon = 0;
    int32_t m_Operation = 0;
    CancelFunc m_CancelFunc = nullptr;
};
