// A function that another library installs for the engine to call (the
// engine does not link that library). Installing, asking and calling may
// happen on any thread: the lock guards the function, and a caller runs its
// own copy outside the lock.
#pragma once

#include <functional>
#include <mutex>

template <typename Signature> class CRegisteredFunction {
public:
    using Function = std::function<Signature>;

    // An empty function removes the installed one.
    void set(Function function)
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        m_Function = std::move(function);
    }
    bool has() const
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        return static_cast<bool>(m_Function);
    }
    Function get() const
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        return m_Function;
    }

private:
    mutable std::mutex m_Lock;
    Function m_Function;
};
