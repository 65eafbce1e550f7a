#include "CVolumePoint.h"

#include "CEngineXml.h"

#include <algorithm>

CVolumePoint::CVolumePoint(std::uint64_t samplePosition, float volume)
    : m_Position(samplePosition), m_Volume(isValidVolume(volume) ? volume : 1.0f)
{
}

void CVolumePoint::setVolume(float volume)
{
    if (isValidVolume(volume))
        m_Volume = volume;
}

namespace {

// Index of the first point after position, searching on from index `from`.
int nextPointAfter(const CVolumeCurve& curve, std::uint64_t position, int from)
{
    int i = from;
    while (i < curve.size() && curve.getUnchecked(i)->samplePosition() <= position)
        ++i;
    return i;
}

double clampIf(double gain, bool clamp)
{
    return clamp ? std::clamp(gain, 0.0, 2.0) : gain;
}

void multiply(float* const* buffers, int numChannels, int offset, int count, double gain)
{
    if (gain == 1.0)
        return;
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply(buffers[c] + offset, float(gain), count);
}

} // namespace

double curveGainAt(const CVolumeCurve& curve, std::uint64_t position)
{
    if (curve.isEmpty())
        return 1.0;
    const int next = nextPointAfter(curve, position, 0);
    if (next == curve.size())
        return curve.getLast()->volume();
    const std::uint64_t p0 = next == 0 ? 0 : curve.getUnchecked(next - 1)->samplePosition();
    const double v0 = next == 0 ? 1.0 : curve.getUnchecked(next - 1)->volume();
    const auto* p1 = curve.getUnchecked(next);
    return v0 + double(position - p0) * (double(p1->volume()) - v0) / double(p1->samplePosition() - p0);
}

void applyVolumeCurve(const CVolumeCurve& curve, std::uint64_t position, int count, float* const* buffers,
                      int numChannels, bool clampGain)
{
    if (curve.isEmpty() || count <= 0)
        return;
    const std::uint64_t end = position + std::uint64_t(count);
    std::uint64_t x = position;
    int next = nextPointAfter(curve, x, 0);
    while (x < end) {
        const int offset = int(x - position);
        if (next >= curve.size()) {
            multiply(buffers, numChannels, offset, int(end - x), clampIf(curve.getLast()->volume(), clampGain));
            return;
        }
        const std::uint64_t p0 = next == 0 ? 0 : curve.getUnchecked(next - 1)->samplePosition();
        const double v0 = next == 0 ? 1.0 : curve.getUnchecked(next - 1)->volume();
        const CVolumePoint* p1 = curve.getUnchecked(next);
        const std::uint64_t runEnd = std::min(end, p1->samplePosition());
        const int n = int(runEnd - x);
        const double v1 = p1->volume();
        if (v0 == v1) {
            multiply(buffers, numChannels, offset, n, clampIf(v0, clampGain));
        } else {
            const double slope = (v1 - v0) / double(p1->samplePosition() - p0);
            for (int c = 0; c < numChannels; ++c) {
                float* d = buffers[c] + offset;
                for (int i = 0; i < n; ++i)
                    d[i] = float(double(d[i]) * clampIf(v0 + double(x + std::uint64_t(i) - p0) * slope, clampGain));
            }
        }
        x = runEnd;
        next = nextPointAfter(curve, x, next);
    }
}

void applyGainRamp(float* const* buffers, int numChannels, int offset, int count, double startGain, double endGain)
{
    if (count <= 0)
        return;
    if (startGain == endGain) {
        multiply(buffers, numChannels, offset, count, startGain);
        return;
    }
    const double step = (endGain - startGain) / double(count);
    for (int c = 0; c < numChannels; ++c) {
        float* d = buffers[c] + offset;
        for (int i = 0; i < count; ++i)
            d[i] = float(double(d[i]) * (startGain + step * double(i)));
    }
}

bool loadVolumePoints(const juce::XmlElement& element, CVolumeCurve& curve)
{
    bool result = true;
    for (const auto* child : element.getChildWithTagNameIterator("VolumePoint")) {
        std::uint64_t position = 0;
        if (!CEngineXml::readPosition(*child, "Position", position)) {
            result = false;
            continue;
        }
        float volume = 1.0f;
        CEngineXml::readFloat(*child, "Volume", volume);
        curve.add(new CVolumePoint(position, volume));
    }
    return result;
}
