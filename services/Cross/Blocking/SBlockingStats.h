// SBlockingStats: logs how richly a cue's blocks are connected, the average
// number of successors of the blocks that are not Unused.
//
// The blocking is not owned. User-interface thread.
#pragma once

class SCueBlockingInfo;

class SBlockingStats {
public:
    SBlockingStats() = default;
    virtual ~SBlockingStats();

    virtual void SetBlocking(const SCueBlockingInfo* blocking) { m_pBlocking = blocking; }
    virtual bool HasBlocking() const { return m_pBlocking != nullptr; }

    // Successors per block that is not Unused (single precision); 0 without any.
    float GetCompatAverage() const;
    // Logs "<average> compat average".
    void LogStats() const;

private:
    const SCueBlockingInfo* m_pBlocking = nullptr;
};
