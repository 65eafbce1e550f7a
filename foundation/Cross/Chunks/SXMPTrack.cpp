#include "SXMPTrack.h"

#include "SString.h"

#include <charconv>
#include <cmath>
#include <exempi/xmp.h>
#include <limits>
#include <memory>
#include <random>

const char* const SXMPTrack::kDynamicMediaNS = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";

namespace {

struct XmpDeleter {
    void operator()(void* p) const { xmp_free(static_cast<XmpPtr>(p)); }
};
struct XmpStringDeleter {
    void operator()(void* p) const { xmp_string_free(static_cast<XmpStringPtr>(p)); }
};
using XmpHolder = std::unique_ptr<std::remove_pointer_t<XmpPtr>, XmpDeleter>;
using XmpStringHolder = std::unique_ptr<std::remove_pointer_t<XmpStringPtr>, XmpStringDeleter>;

std::string Decimal(long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// A marker id of 31 characters: hexadecimal groups 8-4-4-12. Drawn from an
// engine seeded once per thread, so that ids differ between runs of the program.
std::string NewMarkerId()
{
    thread_local std::mt19937 engine{std::random_device{}()};
    static const char kDigits[] = "0123456789abcdef";
    std::string id;
    for (int group : {8, 4, 4, 12}) {
        if (!id.empty())
            id += '-';
        for (int i = 0; i < group; ++i)
            id += kDigits[engine() % 16];
    }
    return id;
}

} // namespace

SXMPMarker::SXMPMarker(int32_t frameCount, const char* name) : m_FrameCount(frameCount), m_Name(name ? name : "") {}

SXMPMarker::SXMPMarker(SXMPMarker&& other) noexcept : m_FrameCount(other.m_FrameCount), m_Name(std::move(other.m_Name))
{
    other.m_FrameCount = 0;
    other.m_Name.clear();
}

SXMPMarker& SXMPMarker::operator=(SXMPMarker&& other) noexcept
{
    if (this != &other) {
        m_FrameCount = other.m_FrameCount;
        m_Name = std::move(other.m_Name);
        other.m_FrameCount = 0;
        other.m_Name.clear();
    }
    return *this;
}

void SXMPMarker::Set(int32_t frameCount, const char* name)
{
    m_FrameCount = frameCount;
    m_Name = name ? name : "";
}

SXMPTrack::SXMPTrack(SXMPTrack&& other) noexcept
    : m_SampleRate(other.m_SampleRate), m_Markers(std::move(other.m_Markers))
{
    other.m_SampleRate = 0;
    other.m_Markers.clear();
}

SXMPTrack& SXMPTrack::operator=(SXMPTrack&& other) noexcept
{
    if (this != &other) {
        m_SampleRate = other.m_SampleRate;
        m_Markers = std::move(other.m_Markers);
        other.m_SampleRate = 0;
        other.m_Markers.clear();
    }
    return *this;
}

void SXMPTrack::AddMarker(double time, const char* name)
{
    const double frames = std::trunc(static_cast<double>(m_SampleRate) * time);
    int32_t count = 0;
    if (frames >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        count = std::numeric_limits<int32_t>::max();
    else if (frames <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        count = std::numeric_limits<int32_t>::min();
    else if (!std::isnan(frames))
        count = static_cast<int32_t>(frames);
    m_Markers.emplace_back(count, name);
}

bool SXMPTrack::GenerateXMP(std::string& packet) const
{
    try {
        if (!xmp_init())
            return false;
        XmpHolder xmp(xmp_new_empty());
        if (!xmp)
            return false;
        const char* ns = kDynamicMediaNS;
        const auto set = [&](const std::string& path, const std::string& value) {
            return xmp_set_property(xmp.get(), ns, path.c_str(), value.c_str(), 0);
        };

        if (!xmp_append_array_item(xmp.get(), ns, "Tracks", XMP_PROP_VALUE_IS_ARRAY, nullptr, XMP_PROP_VALUE_IS_STRUCT))
            return false;
        const std::string track = "Tracks[1]";
        if (!set(track + "/xmpDM:trackName", "Comment") || !set(track + "/xmpDM:trackType", "Comment") ||
            !set(track + "/xmpDM:frameRate", "f" + Decimal(m_SampleRate)))
            return false;

        const std::string markers = track + "/xmpDM:markers";
        if (!xmp_append_array_item(xmp.get(), ns, markers.c_str(), XMP_PROP_ARRAY_IS_ORDERED, nullptr,
                                   XMP_PROP_VALUE_IS_STRUCT))
            return false;
        for (size_t n = 0; n < m_Markers.size(); ++n) {
            const SXMPMarker& marker = m_Markers[n];
            const std::string item = markers + "[" + Decimal(static_cast<long>(n + 1)) + "]";
            if (!set(item + "/xmpDM:startTime", Decimal(marker.GetFrameCount())) ||
                !set(item + "/xmpDM:name", SString::FromUTF8OrLatin1(marker.GetName()).ToUTF8()))
                return false;
            const std::string params = item + "/xmpDM:cuePointParams";
            if (!xmp_append_array_item(xmp.get(), ns, params.c_str(), XMP_PROP_ARRAY_IS_ORDERED, nullptr,
                                       XMP_PROP_VALUE_IS_STRUCT))
                return false;
            const std::string param = params + "[1]";
            if (!set(param + "/xmpDM:key", "marker_guid") || !set(param + "/xmpDM:value", NewMarkerId()))
                return false;
        }

        XmpStringHolder text(xmp_string_new());
        if (!text || !xmp_serialize_and_format(xmp.get(), text.get(), 0, 0, "", "", 0))
            return false;
        packet.assign(xmp_string_cstr(text.get()), xmp_string_len(text.get()));
        return true;
    } catch (...) {
        // The library reports its own failures by result; this catches what our
        // own string building may throw (out of memory).
        return false;
    }
}
