/*
 * Tests three layers that build on each other: a tree of atoms with its flat byte form, typed
 * parameters stored as leaves of that tree, and a list of elements kept as atoms. The container
 * tests compare exact bytes and refuse altered ones. The parameter tests check encodings, neutral
 * results for unusable data, and who owns the container. The array tests follow the current
 * position, which insertion, removal and iteration all move, so the order of calls matters in
 * them.
 */
#include "SAtomArray2.h"
#include "SAtomContainer.h"
#include "SAtomParams.h"
#include "SMemoryHandle.h"
#include "SMovieErrors.h"
#include "SString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Packs the first character into the highest byte, so "list" gives 0x6C697374. The cast to uint8_t
// keeps a negative char from spreading its sign bits, and the array type admits only literals of
// four characters.
constexpr QTAtomType AtomFourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

using AtomBytes = std::vector<uint8_t>;

// A missing parameter and an empty one both give an empty vector. Indexes count from 1.
AtomBytes LeafBytes(const SAtomParams& params, QTAtomType type, long index = 1)
{
    long size = 0;
    const char* p = params.GetParamData(type, index, &size);
    return p ? AtomBytes(p, p + size) : AtomBytes();
}

// Writes big-endian, as the sizes in the flat form are; the caller makes sure that four bytes
// exist from the given position.
void AtomPut32(AtomBytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// root 'sean' -> 'list' (ID 1) -> 'name' (ID 1) holding "abc"
AtomBytes SampleContainer()
{
    SAtomContainer c;
    QTAtom list = 0;
    // An ID of 0 lets the container assign one and an index of 0 appends. The new atom comes back
    // in list and serves as the parent of the next insertion.
    EXPECT_EQ(c.InsertChild(SAtomContainer::kRoot, AtomFourCC("list"), 0, 0, nullptr, 0, &list), 0);
    EXPECT_EQ(c.InsertChild(list, AtomFourCC("name"), 0, 0, "abc", 3, nullptr), 0);
    return c.Flatten();
}

TEST(SAtomContainer, FlattensThePublishedLayoutAndReadsItBack)
{
    // Sizes include the 20-byte atom header and everything inside: 20 + 3 = 23 for the leaf, 20 +
    // 23 = 43 for its parent and 20 + 43 = 63 for the root. With the 12-byte container header that
    // makes 75 bytes.
    const AtomBytes bytes = SampleContainer();
    const AtomBytes expected = {
        0,   0,   0,  0,  0,   0,   0,   0,   0, 0, 0, 0,                         // container header, lock count 0
        0,   0,   0,  63, 's', 'e', 'a', 'n', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, // root, one child
        0,   0,   0,  43, 'l', 'i', 's', 't', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, // parent, one child
        0,   0,   0,  23, 'n', 'a', 'm', 'e', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, // leaf
        'a', 'b', 'c'};
    EXPECT_EQ(bytes, expected);

    const auto parsed = SAtomContainer::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    const QTAtom list = parsed->FindChildByIndex(SAtomContainer::kRoot, AtomFourCC("list"), 1);
    const QTAtom name = parsed->FindChildByID(list, AtomFourCC("name"), 1);
    long size = 0;
    const uint8_t* data = parsed->GetData(name, &size);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::string(data, data + size), "abc");
    // Flattening the parsed tree must give the same bytes again, so nothing is lost or reordered
    // on the way.
    EXPECT_EQ(parsed->Flatten(), bytes);
}

TEST(SAtomContainer, RefusesDamagedBytes)
{
    const AtomBytes good = SampleContainer();
    // The atoms start at 12 (root), 32 (list) and 52 (name), each with its size first; byte 47 is
    // the low byte of the list's child count. The altered sizes miss by one: 64 where 63 bytes
    // remain, 19 under a 20-byte header, 44 in a parent with room for 43. A leaf of 22 instead of
    // 23 leaves one byte over.
    const std::vector<std::pair<const char*, std::function<void(AtomBytes&)>>> damages = {
        {"truncated", [](AtomBytes& b) { b.pop_back(); }},
        {"trailing byte", [](AtomBytes& b) { b.push_back(0); }},
        {"root larger than the bytes", [](AtomBytes& b) { AtomPut32(b, 12, 64); }},
        {"root type", [](AtomBytes& b) { b[16] = 'x'; }},
        {"child smaller than a header", [](AtomBytes& b) { AtomPut32(b, 32, 19); }},
        {"child larger than its parent", [](AtomBytes& b) { AtomPut32(b, 32, 44); }},
        {"leaf reaching past its parent", [](AtomBytes& b) { AtomPut32(b, 52, 24); }},
        {"more children than bytes", [](AtomBytes& b) { b[47] = 2; }},
        {"bytes left after the children", [](AtomBytes& b) { AtomPut32(b, 52, 22); }},
        {"header only", [](AtomBytes& b) { b.resize(12); }},
    };
    for (const auto& [what, damage] : damages) {
        // Each case alters its own copy, so the damages do not add up.
        AtomBytes bytes = good;
        damage(bytes);
        short error = 0;
        EXPECT_EQ(SAtomContainer::Parse(bytes.data(), bytes.size(), &error), nullptr) << what;
        EXPECT_EQ(error, SMovieErrors::kInvalidAtomContainerErr) << what;
    }
}

TEST(SAtomContainer, RefusesTreesDeeperThanTheLimit)
{
    SAtomContainer c;
    QTAtom parent = SAtomContainer::kRoot;
    // The <= makes one level more than kMaxDepth. Each insertion replaces parent with the new
    // atom, so the chain goes down by one each time. Insertion accepts this depth; the refusal
    // comes from Parse.
    for (int depth = 0; depth <= SAtomContainer::kMaxDepth; ++depth)
        ASSERT_EQ(c.InsertChild(parent, AtomFourCC("deep"), 0, 0, nullptr, 0, &parent), 0);
    c.SetData(parent, "x", 1);
    const AtomBytes bytes = c.Flatten();
    EXPECT_EQ(SAtomContainer::Parse(bytes.data(), bytes.size()), nullptr);
}

TEST(SAtomContainer, InsertsByIndexAndKeepsIDsUnique)
{
    SAtomContainer c;
    QTAtom a = 0, b = 0, front = 0;
    c.InsertChild(SAtomContainer::kRoot, AtomFourCC("item"), 0, 0, "a", 1, &a);
    c.InsertChild(SAtomContainer::kRoot, AtomFourCC("item"), 0, 0, "b", 1, &b);
    c.InsertChild(SAtomContainer::kRoot, AtomFourCC("item"), 0, 1, "f", 1, &front);
    EXPECT_EQ(c.FindChildByIndex(SAtomContainer::kRoot, AtomFourCC("item"), 1), front);
    EXPECT_EQ(c.FindChildByIndex(SAtomContainer::kRoot, AtomFourCC("item"), 3), b);
    // The order is now front, a, b, but IDs follow the order of creation: a and b took 1 and 2, so
    // the atom in first place has ID 3.
    EXPECT_EQ(c.GetID(front), 3);
    // ID 2 already belongs to b, and siblings of one type may not share an ID.
    EXPECT_EQ(c.InsertChild(SAtomContainer::kRoot, AtomFourCC("item"), 2, 0, nullptr, 0, nullptr),
              SMovieErrors::kInvalidAtomErr);
    // A leaf holding data takes no children.
    EXPECT_EQ(c.InsertChild(a, AtomFourCC("kid "), 0, 0, nullptr, 0, nullptr), SMovieErrors::kParamErr);
}

TEST(SAtomParams, EncodesTypedParameters)
{
    SAtomParams p;
    ASSERT_EQ(p.NewContainer(), 0);

    p.SetLongParam(AtomFourCC("long"), 1);
    // Setting a type again adds a second parameter instead of replacing the first, hence the count
    // of 2.
    p.SetLongParam(AtomFourCC("long"), 1);
    EXPECT_EQ(p.HasParamType(AtomFourCC("long")), 2);
    EXPECT_EQ(p.GetLongParam(AtomFourCC("long"), 1), 1);
    EXPECT_EQ(LeafBytes(p, AtomFourCC("long")), (AtomBytes{0, 0, 0, 1}));
    p.SetLongParam(AtomFourCC("negl"), -2);
    // The value is stored in four bytes, so reading must extend the sign to get -2 back in a wider
    // long.
    EXPECT_EQ(p.GetLongParam(AtomFourCC("negl")), -2);

    p.SetDoubleParam(AtomFourCC("dbl "), 1.0);
    // 1.0 is 0x3FF0000000000000, stored here with the lowest byte first, unlike the big-endian
    // integers around it.
    EXPECT_EQ(LeafBytes(p, AtomFourCC("dbl ")), (AtomBytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(p.GetDoubleParam(AtomFourCC("dbl ")), 1.0);

    p.SetRangeParam(AtomFourCC("rang"), SRangeTime(STime(1.0), STime(2.0)));
    // Two big-endian counts at 44100 per second: 0xAC44 is 44100 for 1 s and 0x15888 is 88200 for
    // 2 s.
    EXPECT_EQ(LeafBytes(p, AtomFourCC("rang")), (AtomBytes{0, 0, 0xAC, 0x44, 0, 1, 0x58, 0x88}));
    const SRangeTime range = p.GetRangeParam(AtomFourCC("rang"));
    EXPECT_DOUBLE_EQ(range.GetStart().GetDoubleValue(), 1.0);
    EXPECT_DOUBLE_EQ(range.GetEnd().GetDoubleValue(), 2.0);

    p.SetRectParam(AtomFourCC("rect"), SRect(2, 1, 4, 3)); // left, top, right, bottom
    // The stored order is top, left, bottom, right, which differs from the order of the
    // constructor's arguments.
    EXPECT_EQ(LeafBytes(p, AtomFourCC("rect")), (AtomBytes{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}));
    const SRect rect = p.GetRectParam(AtomFourCC("rect"));
    EXPECT_EQ(rect.Top(), 1);
    EXPECT_EQ(rect.Left(), 2);
    EXPECT_EQ(rect.Bottom(), 3);
    EXPECT_EQ(rect.Right(), 4);

    p.SetStringParam(AtomFourCC("str "), SString(u"abc"));
    // Neither a length nor a terminator is stored; the size of the leaf gives the length.
    EXPECT_EQ(LeafBytes(p, AtomFourCC("str ")), (AtomBytes{'a', 'b', 'c'}));
    SString text;
    EXPECT_TRUE(p.GetStringParam(AtomFourCC("str "), text));
    EXPECT_EQ(text, SString(u"abc"));

    p.SetBoolParam(AtomFourCC("bool"), true);
    EXPECT_EQ(LeafBytes(p, AtomFourCC("bool")), (AtomBytes{0, 0, 0, 1}));
    const uint8_t seven[4] = {0, 0, 0, 7};
    // Added raw as a second "bool", hence index 2 below: a value other than 1 reads as true as
    // long as it is not zero.
    p.AddParamData(AtomFourCC("bool"), seven, 4);
    EXPECT_TRUE(p.GetBoolParam(AtomFourCC("bool"), 2));

    const uint8_t shortValue[2] = {0xFF, 0xFE};
    p.AddParamData(AtomFourCC("shrt"), shortValue, 2);
    EXPECT_EQ(p.GetShortParam(AtomFourCC("shrt")), -2);
}

TEST(SAtomParams, ReadsOddOrMissingParametersAsNeutralValues)
{
    SAtomParams p;
    ASSERT_EQ(p.NewContainer(), 0);
    // Holds the big-endian values 9 and 8; the sizes passed below decide how much of it each
    // parameter gets.
    const uint8_t nine[8] = {0, 0, 0, 9, 0, 0, 0, 8};
    p.AddParamData(AtomFourCC("rang"), nine, 7);    // one byte short of a range
    p.AddParamData(AtomFourCC("rect"), nine, 8);    // half a rectangle
    p.AddParamData(AtomFourCC("long"), nine, 3);    // too short for a long
    p.AddParamData(AtomFourCC("strg"), nullptr, 0); // an empty string
    p.AddParamData(AtomFourCC("odd "), nine, 8);    // any 8 bytes read as a range
    const SRangeTime shortRange = p.GetRangeParam(AtomFourCC("rang"));
    EXPECT_EQ(shortRange.GetStart().GetDoubleValue(), 0.0);
    EXPECT_EQ(shortRange.GetEnd().GetDoubleValue(), 0.0);
    // The first four bytes are the start, 9 units at 44100 per second. That the end, 8, lies
    // before it does not make the range unreadable.
    EXPECT_EQ(p.GetRangeParam(AtomFourCC("odd ")).GetStart().GetTimeValue(44100), 9);
    EXPECT_EQ(p.GetRectParam(AtomFourCC("rect")).Width(), 0);
    EXPECT_EQ(p.GetLongParam(AtomFourCC("long")), 0);
    EXPECT_EQ(p.GetLongParam(AtomFourCC("none")), 0);
    EXPECT_EQ(p.GetDoubleParam(AtomFourCC("none")), 0.0);
    // Filled beforehand to show that a failed read clears the string instead of leaving the old
    // text.
    SString text(u"left over");
    EXPECT_FALSE(p.GetStringParam(AtomFourCC("strg"), text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(p.GetHandleParam(AtomFourCC("strg")), nullptr);

    // Without NewContainer, reads give the neutral value while writes report an error.
    SAtomParams empty; // no container at all
    EXPECT_EQ(empty.GetLongParam(AtomFourCC("long")), 0);
    EXPECT_EQ(empty.SetLongParam(AtomFourCC("long"), 1), SMovieErrors::kParamErr);
}

TEST(SAtomParams, CopiesHandles)
{
    SAtomParams p;
    ASSERT_EQ(p.NewContainer(), 0);
    EXPECT_EQ(p.SetHandleParam(AtomFourCC("hndl"), nullptr), SMovieErrors::kParamErr);
    // The null handle was refused before an atom was added, so no empty parameter is left behind.
    EXPECT_EQ(p.HasParamType(AtomFourCC("hndl")), 0);
    char** handle = SMemoryHandle::New(5);
    std::memcpy(*handle, "alias", 5);
    EXPECT_EQ(p.SetAliasParam(AtomFourCC("alis"), handle), 0);
    // The parameter has its own copy of the bytes, so the source can go. The handle read back is a
    // copy too, and the caller must release it.
    SMemoryHandle::Release(handle);
    char** copy = p.GetAliasParam(AtomFourCC("alis"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SMemoryHandle::Size(copy), 5u);
    EXPECT_EQ(std::string(*copy, 5), "alias");
    SMemoryHandle::Release(copy);
}

TEST(SAtomParams, VersionTagsReplaceEachOtherAndAreReadFromTheirPlaces)
{
    SAtomParams p;
    ASSERT_EQ(p.NewContainer(), 0);
    p.AddContainerVersionTag(3);
    p.AddContainerVersionTag(4);
    EXPECT_EQ(p.HasParamType(SAtomParams::kContainerVersionTag), 1);
    const QTAtom child = p.AddParamAtom(AtomFourCC("sub "));
    // From here on parameters are added to and read from the child, so the app version tag lands
    // there and not in the root.
    p.SetAtom(child);
    p.AddAppVersionTag();
    p.AddAppVersionTag();
    EXPECT_EQ(p.HasParamType(SAtomParams::kAppVersionTag), 1);
    EXPECT_EQ(LeafBytes(p, SAtomParams::kAppVersionTag), (AtomBytes{0, 2, 0, 0}));
    EXPECT_EQ(p.GetAppVersionTag(), 0x00020000);
    // Reading this tag also moves the current atom back to the root. The app version, found a
    // moment ago, then reads as 0 because its tag is in the child.
    EXPECT_EQ(p.GetContainerVersionTag(), 4); // read from the root
    EXPECT_EQ(p.Atom(), SAtomContainer::kRoot);
    EXPECT_EQ(p.GetAppVersionTag(), 0);
}

TEST(SAtomParams, OneOwnerAndViews)
{
    SAtomParams owner;
    ASSERT_EQ(owner.NewContainer(), 0);
    owner.SetLongParam(AtomFourCC("long"), 7);
    {
        SAtomParams view;
        // Assignment and copy construction both give views that share the container without owning
        // it; the end of this block must not free it.
        view = owner;
        EXPECT_FALSE(view.OwnsContainer());
        SAtomParams copy(owner);
        EXPECT_FALSE(copy.OwnsContainer());
        EXPECT_EQ(copy.GetLongParam(AtomFourCC("long")), 7);
    }
    EXPECT_EQ(owner.GetLongParam(AtomFourCC("long")), 7); // the views left it alone

    QTAtomContainer held = owner.Container();
    // Passing the container already held must not dispose of it first, or the pointer would be
    // left dangling.
    owner.SetContainer(held, false); // the same container: only the flag changes
    EXPECT_EQ(owner.Container(), held);
    EXPECT_FALSE(owner.OwnsContainer());
    owner.SetContainer(held, true);
    // The unique_ptr now has to delete the container. DisposeContainer on the former owner must
    // leave it alone, which the child count below confirms.
    std::unique_ptr<SAtomContainer> mine(owner.HandOffContainer());
    EXPECT_FALSE(owner.OwnsContainer());
    owner.DisposeContainer();
    EXPECT_EQ(mine->CountChildren(SAtomContainer::kRoot), 1);

    SString say;
    SAtomParams root;
    // A view without ownership; mine is declared earlier and so outlives it.
    root.SetContainer(mine.get(), false);
    root.GetSayString(say);
    EXPECT_EQ(say, SString(u"HasParams "));
}

// Walks with the array's own position and leaves it past the end, so the tests read
// GetCurrentIndex before calling this or set the position again after it.
std::string Order(SAtomArray2& array)
{
    std::string order;
    for (array.First(); !array.Done(); array.Next()) {
        long size = 0;
        const char* data = array.Current().GetData(&size);
        order += std::string(data, data + size) + ",";
    }
    return order;
}

TEST(SAtomArray, UnsortedInsertionAppendsOutOfRange)
{
    SAtomArray2 array;
    EXPECT_EQ(array.Type(), AtomFourCC("list"));
    // Index 5 is out of range in an empty array, so the element is appended as number 1 and
    // becomes the current one. Index 0 appends in the same way further down.
    EXPECT_EQ(array.AddAt(5, "x", 1), 0);
    EXPECT_EQ(array.GetCurrentIndex(), 1);
    array.AddAt(1, "w", 1);
    array.AddAt(0, "z", 1);
    EXPECT_EQ(Order(array), "w,x,z,");
    // The target counts places before the move: w is put in front of element 3 and so ends up
    // second.
    array.Move(1, 3); // before z
    EXPECT_EQ(Order(array), "x,w,z,");
    array.Move(3, 1);
    EXPECT_EQ(Order(array), "z,x,w,");
    array.SetCurrent(2);
    array.RemoveCurrent();
    // 0 means that there is no current element after the removal.
    EXPECT_EQ(array.GetCurrentIndex(), 0);
    EXPECT_EQ(Order(array), "z,w,");
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
}

TEST(SAtomArray, SortedByBlockPutsLongerEqualPrefixesAfter)
{
    SAtomArray2 array(AtomFourCC("elem"));
    array.SetKeepSorted(true);
    for (const char* block : {"b", "a", "c"})
        array.AddAt(0, block, 1);
    EXPECT_EQ(Order(array), "a,b,c,");
    // "a" is a prefix of "ab", so the shorter block comes first and the new one gets place 2,
    // ahead of "b".
    array.AddAt(0, "ab", 2);
    EXPECT_EQ(array.GetCurrentIndex(), 2);
    EXPECT_EQ(Order(array), "a,ab,b,c,");
    EXPECT_TRUE(array.IsEqualTo(array.SetCurrent(2), "ab", 2));
    // Read as signed characters, 0xFF would be -1 and sort before 1.
    EXPECT_GT(SAtomArray::CompareBlock("\xff", "\x01", 1, 1), 0); // bytes compare unsigned
}

TEST(SAtomArray, SortedByKeyMovesElementsByValue)
{
    SAtomArray2 array(AtomFourCC("mark"));
    // Names the parameter that holds each element's sort key; it is set before sorting is switched
    // on and before elements are added.
    array.SortKeyType() = long(AtomFourCC("time"));
    array.SetKeepSorted(true);
    const auto add = [&](long key, const char* name) {
        // With a key type set, the first argument is the key that decides the place, not an index.
        // The new element becomes current, and the key is then stored in it so that later
        // insertions can compare against it.
        array.AddAt(key, nullptr, 0);
        array.Current().SetLongParam(AtomFourCC("time"), key);
        array.Current().SetStringParam(AtomFourCC("name"), SString(name));
    };
    add(20, "b");
    add(10, "a");
    add(30, "c");
    const auto names = [&]() {
        std::string out;
        for (array.First(); !array.Done(); array.Next()) {
            SString name;
            array.Current().GetStringParam(AtomFourCC("name"), name);
            out += std::string(name.GetCString()) + ",";
        }
        return out;
    };
    EXPECT_EQ(names(), "a,b,c,");
    array.SetCurrent(1);
    // The key of "a" goes from 10 to 40, past 20 and 30, so it moves to the end. The stored "time"
    // is updated as well, as the last check shows.
    array.MoveCurrentByValue(40);
    EXPECT_EQ(names(), "b,c,a,");
    // Needed because names() has moved the position past the end.
    array.SetCurrent(3);
    EXPECT_EQ(array.Current().GetLongParam(AtomFourCC("time")), 40);
}

TEST(SAtomArray, IterationEnds)
{
    SAtomArray2 array;
    array.AddAt(0, "a", 1);
    array.AddAt(0, "b", 1);
    array.Last();
    array.Next();
    // One past the count of 2 is the position that Done reports as the end.
    EXPECT_EQ(array.GetCurrentIndex(), 3);
    EXPECT_TRUE(array.Done());
    array.SetCurrent(0);
    // Stepping back from 0, where nothing is current, goes to the last element.
    array.Prev();
    EXPECT_EQ(array.GetCurrentIndex(), 2);
    EXPECT_FALSE(array.Done());

    // The copy shares the elements and also starts at the position the original had, 2.
    SAtomArray2 view(array);
    EXPECT_FALSE(view.OwnsContainer());
    EXPECT_EQ(view.GetCurrentIndex(), 2);
    EXPECT_EQ(Order(view), "a,b,");
}

} // namespace
