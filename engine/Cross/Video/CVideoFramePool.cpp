#include "CVideoFramePool.h"

#include <algorithm>
#include <cstring>

namespace {

// libVLC's advice for pictures it writes: rows and row counts in multiples of 32.
constexpr int kVideoFrameAlign = 32;

int VideoFrameRoundUp(int value, int step)
{
    return (value + step - 1) / step * step;
}

// A picture's identity for libVLC: its buffer and the format it was made for.
void* VideoFrameId(uint32_t format, int index)
{
    return reinterpret_cast<void*>(uintptr_t(format) << 8 | uintptr_t(index + 1));
}

// A buffer libVLC writes its 32-bit pixels into (B, G, R and a fourth byte it
// leaves as it likes), seen by JUCE as an opaque RGB picture of four bytes a
// pixel: painted, it is a copy of the colour bytes, not a blend through an
// alpha channel that holds nothing.
class VideoFramePixels : public juce::ImagePixelData {
public:
    VideoFramePixels(int width, int height) : juce::ImagePixelData(juce::Image::RGB, width, height)
    {
        m_Data.allocate(size_t(width) * size_t(height) * kPixelBytes, true);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(*this));
    }
    void initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const size_t offset = size_t(x) * kPixelBytes + size_t(y) * size_t(LineBytes());
        bitmap.data = m_Data + offset;
        bitmap.size = size_t(height) * size_t(LineBytes()) - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = LineBytes();
        bitmap.pixelStride = int(kPixelBytes);
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }
    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new VideoFramePixels(width, height);
        std::memcpy(copy->m_Data, m_Data, size_t(height) * size_t(LineBytes()));
        return *copy;
    }
    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    static constexpr size_t kPixelBytes = 4;
    int LineBytes() const { return width * int(kPixelBytes); }

    juce::HeapBlock<uint8_t> m_Data;
};

} // namespace

void CVideoFramePool::configure(int width, int height, unsigned& pitch, unsigned& lines)
{
    width = std::max(1, width);
    height = std::max(1, height);
    // Eight pixels of four bytes make the 32 bytes a row is rounded to.
    const int rowPixels = VideoFrameRoundUp(width, kVideoFrameAlign / 4);
    const int rows = VideoFrameRoundUp(height, kVideoFrameAlign);
    std::vector<Buffer> buffers(kBuffers + 1);
    for (Buffer& buffer : buffers) {
        buffer.image = juce::Image(new VideoFramePixels(rowPixels, rows));
        buffer.view = buffer.image.getClippedImage({0, 0, width, height});
    }
    const std::lock_guard<std::mutex> hold(m_Lock);
    m_Buffers = std::move(buffers);
    m_Width = width;
    m_Height = height;
    m_Waiting = m_Taken = -1;
    ++m_Format;
    pitch = unsigned(rowPixels * 4);
    lines = unsigned(rows);
}

void* CVideoFramePool::acquire(void** planes)
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Buffers.empty())
        return nullptr;
    int index = kSpare;
    for (int i = 0; i < kBuffers; ++i)
        if (m_Buffers[size_t(i)].state == State::kFree) {
            index = i;
            break;
        }
    Buffer& buffer = m_Buffers[size_t(index)];
    buffer.state = State::kWriting;
    const juce::Image::BitmapData pixels(buffer.image, juce::Image::BitmapData::readWrite);
    planes[0] = pixels.data;
    return VideoFrameId(m_Format, index);
}

bool CVideoFramePool::present(void* picture, bool shown)
{
    const auto id = reinterpret_cast<uintptr_t>(picture);
    const int index = int(id & 0xFF) - 1;
    const std::lock_guard<std::mutex> hold(m_Lock);
    if (uint32_t(id >> 8) != m_Format || index < 0 || index >= int(m_Buffers.size()))
        return false; // a picture of a format that is gone
    Buffer& buffer = m_Buffers[size_t(index)];
    if (!shown || index == kSpare) {
        buffer.state = State::kFree;
        return false;
    }
    if (m_Waiting >= 0) {
        m_Buffers[size_t(m_Waiting)].state = State::kFree;
        ++m_Dropped;
    }
    buffer.state = State::kWaiting;
    m_Waiting = index;
    ++m_Shown;
    return true;
}

bool CVideoFramePool::take(juce::Image& picture, uint64_t& number)
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Waiting < 0)
        return false;
    if (m_Taken >= 0)
        m_Buffers[size_t(m_Taken)].state = State::kFree;
    m_Taken = m_Waiting;
    m_Waiting = -1;
    Buffer& buffer = m_Buffers[size_t(m_Taken)];
    buffer.state = State::kTaken;
    picture = buffer.view;
    number = m_Shown;
    return true;
}

void CVideoFramePool::clear()
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    m_Buffers.clear();
    m_Width = m_Height = 0;
    m_Waiting = m_Taken = -1;
    ++m_Format;
}

int CVideoFramePool::width() const
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    return m_Width;
}

int CVideoFramePool::height() const
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    return m_Height;
}

uint64_t CVideoFramePool::shown() const
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    return m_Shown;
}

uint64_t CVideoFramePool::dropped() const
{
    const std::lock_guard<std::mutex> hold(m_Lock);
    return m_Dropped;
}
