/*
 * The controller wraps each movie it is given in a SMovieEdit of its own, and the transport calls
 * act on that wrapper. They test for it first, so without a movie they do nothing or report the
 * "none" values.
 */
#include "SQTMediaControllerBase.h"

void SQTMediaControllerBase::SetMovie(SMovieEdit& movie, bool take)
{
    // ClearMovie is virtual, so a derived class's clean-up runs too before the new wrapper is
    // made.
    ClearMovie();
    m_Movie = std::make_unique<SMovieEdit>();
    m_Movie->Set(movie, take);
}

void SQTMediaControllerBase::SetMovie(Movie movie, bool take)
{
    ClearMovie();
    m_Movie = std::make_unique<SMovieEdit>();
    m_Movie->SetMovie(movie, take);
}

STime SQTMediaControllerBase::GetLength()
{
    return m_Movie && m_Movie->HasMovie() ? m_Movie->GetLength() : STime(-1.0);
}

STime SQTMediaControllerBase::GetTime()
{
    return m_Movie && m_Movie->HasMovie() ? m_Movie->GetTime() : STime(-1.0);
}

bool SQTMediaControllerBase::IsPlaying()
{
    return m_Movie && m_Movie->HasMovie() && m_Movie->IsPlaying();
}

void SQTPlayerController::PlayEngine()
{
    if (m_Movie && m_Movie->HasMovie() && !m_Movie->IsPlaying())
        m_Movie->Play(STime(-1.0), STime(0.0));
}

void SQTPlayerController::SetTimeEngine(const STime& t, bool)
{
    // The force flag is not used: a locate at 0 or later is passed on each time.
    if (m_Movie && m_Movie->HasMovie() && t >= STime(0.0))
        m_Movie->SetTime(t);
}

void SQTPlayerController::StopEngine()
{
    if (m_Movie)
        m_Movie->Stop();
}
