#include "STrack.h"

void STrack::SetTrack(Track track)
{
    m_Track = track;
    m_MediaType = track ? track->mediaType : 0;
}

void STrack::Enable(bool enable)
{
    if (m_Track)
        m_Track->enabled = enable;
}

long STrack::GetVolume() const
{
    return long(double(GetRawVolume()) / 2.56);
}

void STrack::SetVolume(long percent)
{
    if (m_Track)
        m_Track->volume = long(float(percent) * 2.56f);
}

void STrack::FullVolume()
{
    if (m_Track)
        m_Track->volume = 256;
}

STime STrack::GetStart() const
{
    int64_t first = 0, end = 0;
    if (m_Track)
        m_Track->MediaSpan(first, end);
    return STime::TV2S(int32_t(first), SMovieMedia::kTimeScale);
}

STime STrack::GetLength() const
{
    int64_t first = 0, end = 0;
    if (m_Track)
        m_Track->MediaSpan(first, end);
    return STime::TV2S(int32_t(end - first), SMovieMedia::kTimeScale);
}

STime STrack::MediaTimeAt(const STime& t) const
{
    return STime::TV2S(int32_t(m_Track ? m_Track->MediaTimeAt(STime2MovieTime(t)) : -1), SMovieMedia::kTimeScale);
}

bool STrack::IsTimeBusyInTrack(const STime& t) const
{
    return m_Track && m_Track->MediaTimeAt(STime2MovieTime(t)) >= 0;
}

void STrack::Dispose()
{
    if (m_Track && m_Track->movie)
        m_Track->movie->DisposeTrack(m_Track);
}
