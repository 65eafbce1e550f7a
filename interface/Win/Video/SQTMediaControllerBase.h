// SQTMediaControllerBase: a window-less member of the transport tree that
// plays a movie of the movie engine (SMovieEdit, owned: a copy that shares
// the given movie's ownership). SQTPlayerController is the concrete one: it
// plays, stops and locates its movie as the tree tells it. Times are the
// movie's own seconds; without a movie the length and time are -1 s.
// Message thread only.
#pragma once

#include "SMediaController.h"
#include "SMovieEdit.h"

#include <memory>

class SQTMediaControllerBase : public SMediaController {
public:
    explicit SQTMediaControllerBase(eMediaControllerType type = kMediaControllerMovie) : SMediaController(type) {}
    ~SQTMediaControllerBase() override = default;

    // Clears the movie, then takes one of its own on the given movie.
    virtual void SetMovie(SMovieEdit& movie, bool take);
    virtual void SetMovie(Movie movie, bool take);
    virtual void ClearMovie() { m_Movie.reset(); }
    Movie GetMovie() const { return m_Movie ? m_Movie->GetMovie() : nullptr; }

    STime GetLength() override;
    STime GetTime() override;
    bool IsPlaying() override;

protected:
    std::unique_ptr<SMovieEdit> m_Movie;
};

class SQTPlayerController : public SQTMediaControllerBase {
public:
    using SQTMediaControllerBase::SQTMediaControllerBase;

    // Plays on from where the movie stands, unless it plays already.
    void PlayEngine() override;
    // Locates the movie; a negative time is ignored.
    void SetTimeEngine(const STime& t, bool force) override;
    void StopEngine() override;
};
