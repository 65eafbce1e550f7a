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
    return STime::TV2S(int32_t(m_Track ? m_Track->offset : 0), SMovieMedia::kTimeScale);
}

STime STrack::GetLength() const
{
    return STime::TV2S(int32_t(m_Track ? m_Track->duration : 0), SMovieMedia::kTimeScale);
}

STime STrack::MediaTimeAt(const STime& t) const
{
    const long ticks = STime2MovieTime(t);
    long media = -1;
    if (m_Track && ticks >= m_Track->offset && ticks < m_Track->offset + m_Track->duration)
        media = long(ticks - m_Track->offset);
    return STime::TV2S(int32_t(media), SMovieMedia::kTimeScale);
}

bool STrack::IsTimeBusyInTrack(const STime& t) const
{
    const long ticks = STime2MovieTime(t);
    return m_Track && ticks >= m_Track->offset && ticks < m_Track->offset + m_Track->duration;
}

void STrack::Dispose()
{
    if (m_Track && m_Track->movie)
        m_Track->movie->DisposeTrack(m_Track);
}
