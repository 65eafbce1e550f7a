#include "STrackSound.h"

#include "SSoundDesc.h"

#include <algorithm>

bool STrackSound::SoundDescription(SSoundDesc& desc) const
{
    if (!m_Track || m_Track->mediaType != kSoundMedia)
        return false;
    if (!desc.GetHandle() && !desc.New())
        return false;
    desc.SetDataFormat(m_Track->dataFormat);
    desc.SetNumChannels(short(m_Track->channels));
    desc.SetSampleSize(short(m_Track->sampleSize));
    // The 16.16 field holds whole rates up to 65,535 Hz.
    desc.SetSampleRate(std::clamp(m_Track->sampleRate, 0, 65535));
    return true;
}
