#include "CAudioSignal.h"

#include <cerrno>
#include <ctime>

CAudioSignal::CAudioSignal()
{
    sem_init(&m_Semaphore, 0, 0);
}

CAudioSignal::~CAudioSignal()
{
    sem_destroy(&m_Semaphore);
}

void CAudioSignal::signal()
{
    sem_post(&m_Semaphore);
}

bool CAudioSignal::wait(int timeoutMs)
{
    int rc = 0;
    if (timeoutMs < 0) {
        do
            rc = sem_wait(&m_Semaphore);
        while (rc != 0 && errno == EINTR);
    } else {
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += timeoutMs / 1000;
        until.tv_nsec += long(timeoutMs % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        do
            rc = sem_timedwait(&m_Semaphore, &until);
        while (rc != 0 && errno == EINTR);
    }
    if (rc != 0)
        return false;
    reset();
    return true;
}

void CAudioSignal::reset()
{
    while (sem_trywait(&m_Semaphore) == 0) {
    }
}
