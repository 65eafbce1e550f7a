/*
 * Checks the packets that SXMPTrack writes by parsing them again with exempi and reading
 * properties by path, so that the layout of the XML does not matter. Markers go in as seconds with
 * a name, are stored as frame counts at the track's rate, and reach the packet through
 * GenerateXMP. The marker ids differ from one packet to the next, so they are checked for their
 * form and masked when two packets are compared. The last test covers copying and moving.
 */
#include "SXMPTrack.h"

#include <exempi/xmp.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const char* kDM = SXMPTrack::kDynamicMediaNS;

// A parsed packet and typed reads of its properties through exempi.
class ParsedPacket {
public:
    // A constructor cannot use the fatal ASSERT checks, so the parse result is kept for the test
    // to check through ok() before it reads anything.
    explicit ParsedPacket(const std::string& packet) : m_Xmp(xmp_new_empty(), xmp_free)
    {
        m_Ok = xmp_parse(m_Xmp.get(), packet.data(), packet.size());
    }
    bool ok() const { return m_Ok; }
    bool Has(const std::string& path) const { return xmp_has_property(m_Xmp.get(), kDM, path.c_str()); }
    std::string Get(const std::string& path, uint32_t* bits = nullptr) const
    {
        std::unique_ptr<_XmpString, void (*)(XmpStringPtr)> s(xmp_string_new(), xmp_string_free);
        // The marker text keeps an absent property apart from one that is present but empty.
        // "bits" receives the property's option flags and may be null when only the text is
        // wanted.
        if (!xmp_get_property(m_Xmp.get(), kDM, path.c_str(), s.get(), bits))
            return "<missing>";
        return xmp_string_cstr(s.get());
    }
    std::string Marker(int n, const std::string& field) const
    {
        // XMP arrays count from 1, so n is 1 for the marker that was added first.
        return Get("Tracks[1]/xmpDM:markers[" + std::to_string(n) + "]/xmpDM:" + field);
    }

private:
    std::unique_ptr<_Xmp, bool (*)(XmpPtr)> m_Xmp;
    bool m_Ok = false;
};

// 31 characters: lower-case hexadecimal groups of 8, 4, 4 and 12 digits.
bool IsMarkerId(const std::string& id)
{
    // 8 + 4 + 4 + 12 digits and three hyphens make 31, one group of four and its hyphen less than
    // the usual 36-character GUID.
    if (id.size() != 31)
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18;
        const char c = id[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The packet with every marker id blanked out.
std::string WithoutMarkerIds(std::string packet)
{
    const std::string tag = "<xmpDM:value>";
    // The mask has the same length as the id, so the rest of the packet does not shift. The search
    // depends on this exact tag, written without attributes.
    for (size_t at = packet.find(tag); at != std::string::npos; at = packet.find(tag, at + 1))
        packet.replace(at + tag.size(), 31, 31, '*');
    return packet;
}

std::string Generate(const SXMPTrack& track)
{
    std::string packet;
    // The function returns a value, which rules out ASSERT_TRUE; after a failure the test goes on
    // with whatever the packet holds.
    EXPECT_TRUE(track.GenerateXMP(packet));
    return packet;
}

} // namespace

TEST(XMPTrack, WritesTrackAndMarkersInTheDynamicMediaSchema)
{
    SXMPTrack track(44100);
    track.AddMarker(1.5, "Verse");
    track.AddMarker(0.25, "Intro <&> \"x\"");
    // 1.5 s at 44100 frames per second is 66150 frames, and 0.25 s is 11025.
    ASSERT_EQ(track.GetMarkers()[0].GetFrameCount(), 66150);

    const ParsedPacket xmp(Generate(track));
    ASSERT_TRUE(xmp.ok());
    uint32_t bits = 0;
    // Called for the flags alone, as it is the items of an array that hold the content.
    xmp.Get("Tracks", &bits);
    EXPECT_TRUE(XMP_IS_PROP_ARRAY(bits));
    EXPECT_TRUE(XMP_IS_ARRAY_UNORDERED(bits));
    EXPECT_FALSE(xmp.Has("Tracks[2]"));
    EXPECT_EQ(xmp.Get("Tracks[1]/xmpDM:trackName"), "Comment");
    EXPECT_EQ(xmp.Get("Tracks[1]/xmpDM:trackType"), "Comment");
    // The rate is written with an "f" in front, and the start times below are counts of frames at
    // that rate.
    EXPECT_EQ(xmp.Get("Tracks[1]/xmpDM:frameRate"), "f44100");
    xmp.Get("Tracks[1]/xmpDM:markers", &bits);
    EXPECT_TRUE(XMP_IS_ARRAY_ORDERED(bits));

    // Order of AddMarker, not of time; XML specials come back as given.
    EXPECT_EQ(xmp.Marker(1, "startTime"), "66150");
    EXPECT_EQ(xmp.Marker(1, "name"), "Verse");
    EXPECT_EQ(xmp.Marker(2, "startTime"), "11025");
    EXPECT_EQ(xmp.Marker(2, "name"), "Intro <&> \"x\"");
    EXPECT_FALSE(xmp.Has("Tracks[1]/xmpDM:markers[3]"));

    for (int n : {1, 2}) {
        const std::string params = "Tracks[1]/xmpDM:markers[" + std::to_string(n) + "]/xmpDM:cuePointParams";
        EXPECT_EQ(xmp.Get(params + "[1]/xmpDM:key"), "marker_guid");
        EXPECT_TRUE(IsMarkerId(xmp.Get(params + "[1]/xmpDM:value")));
        EXPECT_FALSE(xmp.Has(params + "[2]"));
    }
}

TEST(XMPTrack, FrameCountsTruncateTowardZeroAndStayInRange)
{
    SXMPTrack track(48000);
    track.AddMarker(0.00001, "a");
    track.AddMarker(-0.00003, "b");
    track.AddMarker(1e12, "c");
    // 0.00001 s is 0.48 frames and gives 0. -0.00003 s is -1.44 frames and gives -1, where
    // rounding down would give -2. 1e12 s is far beyond 32 bits and is held at the largest value.
    EXPECT_EQ(track.GetMarkers()[0].GetFrameCount(), 0);
    EXPECT_EQ(track.GetMarkers()[1].GetFrameCount(), -1);
    EXPECT_EQ(track.GetMarkers()[2].GetFrameCount(), 2147483647);
}

TEST(XMPTrack, WithoutMarkersTheMarkerListHoldsOneEmptyItem)
{
    const ParsedPacket xmp(Generate(SXMPTrack(32000)));
    ASSERT_TRUE(xmp.ok());
    EXPECT_EQ(xmp.Get("Tracks[1]/xmpDM:frameRate"), "f32000");
    uint32_t bits = 0;
    xmp.Get("Tracks[1]/xmpDM:markers[1]", &bits);
    // The single item is a struct without a name, so a reader that counts items sees one even
    // though no marker was added.
    EXPECT_TRUE(XMP_IS_PROP_STRUCT(bits));
    EXPECT_FALSE(xmp.Has("Tracks[1]/xmpDM:markers[1]/xmpDM:name"));
    EXPECT_FALSE(xmp.Has("Tracks[1]/xmpDM:markers[2]"));
}

TEST(XMPTrack, TwoPacketsDifferOnlyInTheMarkerIds)
{
    SXMPTrack track(44100);
    track.AddMarker(1.0, "One");
    track.AddMarker(2.0, "Two");
    const std::string first = Generate(track), second = Generate(track);
    EXPECT_NE(first, second);
    // With the ids masked, everything else has to match byte for byte, including the order of the
    // markers.
    EXPECT_EQ(WithoutMarkerIds(first), WithoutMarkerIds(second));
    EXPECT_NE(WithoutMarkerIds(first), first);
}

TEST(XMPTrack, NamesThatAreNotUtf8AreTakenAsLatin1)
{
    SXMPTrack track(44100);
    track.AddMarker(0, "Caf\xE9");                  // Latin-1 bytes, as GetCString gives them
    track.AddMarker(0, "Caf\xC3\xA9 \xE2\x82\xAC"); // already UTF-8
    track.AddMarker(0, "bad \xC0\x80 seq");         // an overlong form is not UTF-8 either
    // Starting with other text shows that GenerateXMP replaces the contents; anything left over
    // would end up in front of the packet that is parsed.
    std::string packet = "unchanged";
    ASSERT_TRUE(track.GenerateXMP(packet));
    const ParsedPacket xmp(packet);
    ASSERT_TRUE(xmp.ok());
    EXPECT_EQ(xmp.Marker(1, "name"), "Caf\xC3\xA9");
    EXPECT_EQ(xmp.Marker(2, "name"), "Caf\xC3\xA9 \xE2\x82\xAC");
    // The whole name falls back to Latin-1, so the bytes C0 and 80 each become a character that
    // takes two bytes in UTF-8.
    EXPECT_EQ(xmp.Marker(3, "name"), "bad \xC3\x80\xC2\x80 seq");
}

TEST(XMPTrack, CopiesAreIndependentAndMovesLeaveTheSourceEmpty)
{
    SXMPTrack track(44100);
    track.AddMarker(1.0, "A");
    SXMPTrack copy(track);
    copy.AddMarker(2.0, "B");
    EXPECT_EQ(track.GetMarkers().size(), 1u);

    SXMPTrack moved(std::move(copy));
    EXPECT_EQ(moved.GetMarkers().size(), 2u);
    // The language promises no particular state for a moved-from object, but this class does: its
    // marker list is empty.
    EXPECT_TRUE(copy.GetMarkers().empty()); // NOLINT(bugprone-use-after-move)

    SXMPMarker marker(5, "Name");
    SXMPMarker target;
    target = std::move(marker);
    EXPECT_STREQ(target.GetName(), "Name");
    EXPECT_EQ(target.GetFrameCount(), 5);
    // The name of a moved-from marker is an empty string and not null, so it can still be read as
    // a C string.
    EXPECT_STREQ(marker.GetName(), ""); // NOLINT(bugprone-use-after-move)
}
