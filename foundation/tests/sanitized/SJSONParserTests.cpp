/*
 * Exercises the JSON parser from text to nodes and back: lookups by name and position, refusal of
 * malformed or oversized input, writing, and building bodies from an empty parser. Text goes into
 * a SJSONParser, and the JSONNode pointers it hands out are used only while that parser lives.
 * Lookups without a node argument start at a current node, which is the root until it is moved. A
 * failed parse leaves the parser not ready, with a fixed error object as its text, until something
 * is added to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SJSONParser.h"
#include "TestSupport.h"

namespace {

using Strings = std::vector<std::string>;

const char* const kErrorText = R"({"Error":{"Error":"Failure parsing"}})";

std::string Fixture(const char* name)
{
    // The directory and "json/" are joined without a separator, so the macro's value has to end in
    // one.
    std::string path = TF_TEST_DATA_DIR;
    path.append("json/").append(name);
    return tf::test::ReadFileBytes(path);
}

TEST(SJSONParser, ReadsCartReplyByNameAndPosition)
{
    const std::string text = Fixture("cart.json");
    // Empty text would only show up as a parser that is not ready, so the fixture is checked
    // first.
    ASSERT_FALSE(text.empty());
    SJSONParser parser(text.c_str());
    ASSERT_TRUE(parser.IsReady());
    EXPECT_TRUE(parser.IsAtRoot());

    EXPECT_EQ(parser.GetChildNames(), (Strings{"status", "count", "total", "ID", "items", "tags"}));
    EXPECT_EQ(parser.GetChildNamedAsString("status"), "ok");
    EXPECT_EQ(parser.GetChildNamedAsLong("count"), 2);
    EXPECT_EQ(parser.GetChildNamedAsString("total"), "12.5");
    // The number lookup drops the fraction, 12.5 to 12, while the text lookup above keeps it.
    EXPECT_EQ(parser.GetChildNamedAsLong("total"), 12);
    EXPECT_EQ(parser.GetChildNamedAsLong("ID"), 7781) << "a number sent as a string";
    EXPECT_EQ(parser.GetChildNamed("id"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(parser.GetChildAtAsString(0), "ok");

    JSONNode* items = parser.GetChildNamed("items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(parser.GetNodeName(items), "items");
    EXPECT_EQ(parser.GetChildAt(2, items), nullptr) << "index equal to the count";
    EXPECT_EQ(parser.GetChildAt(-1, items), nullptr);
    JSONNode* second = parser.GetChildAt(1, items);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(parser.GetChildNamedAsString("title", second), "\xE5\xA4\x9C\xE3\x81\xAE\xE8\xA1\x97");
    EXPECT_EQ(parser.GetChildNamedAsString("price", second), "7.51");
    EXPECT_EQ(parser.GetChildNamedAsLong("qty", second), 2);
    EXPECT_EQ(parser.GetChildNamedAsString("licensed", second), "false");
    EXPECT_EQ(parser.GetChildNamedAsString("note", second), "");
    // A value whose text is empty reads as 0, so a 0 alone does not tell the caller that a number
    // was present.
    EXPECT_EQ(parser.GetChildNamedAsLong("note", second), 0);
    EXPECT_EQ(parser.GetChildNamedAsString("title", parser.GetChildAt(0, items)), "Morning Caf\xC3\xA9");

    EXPECT_EQ(parser.GetArray("tags"), (Strings{"drama", "tension", "uplifting"}));
    EXPECT_TRUE(parser.GetArray("missing").empty());

    // Moving the current node makes lookups start there.
    ASSERT_TRUE(parser.SetCurrentNode(second));
    EXPECT_FALSE(parser.IsAtRoot());
    EXPECT_EQ(parser.GetChildNamedAsString("id"), "C-1002");
    EXPECT_EQ(parser.GetNumChildren(), 6);
    // Null is refused and the earlier current node stays in force, so a failed lookup passed
    // straight to SetCurrentNode does not move the parser.
    EXPECT_FALSE(parser.SetCurrentNode(nullptr));
    EXPECT_EQ(parser.GetCurrentNode(), second);
}

TEST(SJSONParser, ReadsArrayOfRecordsWithComment)
{
    const std::string text = Fixture("purchases.json");
    SJSONParser parser(text.c_str());
    ASSERT_TRUE(parser.IsReady());
    EXPECT_EQ(parser.GetNumChildren(), 2);
    // The root is an array whose elements have no names, so the list holds the field names of the
    // records instead.
    EXPECT_EQ(parser.GetNameList(), (Strings{"order", "library", "state"}));
    JSONNode* first = parser.GetChildAt(0);
    EXPECT_EQ(parser.GetChildNamedAsLong("order", first), 90017);
    EXPECT_EQ(parser.GetNodeName(first), "") << "array elements have no name";
    EXPECT_EQ(parser.GetChildNamedAsString("state", parser.GetChildAt(1)), "installed");

    SJSONParser pair("[1,2]");
    ASSERT_TRUE(pair.IsReady());
    EXPECT_EQ(pair.GetNumChildren(), 2);
    EXPECT_EQ(pair.GetChildAtAsLong(1), 2);
}

TEST(SJSONParser, NumbersAreCutTo32Bits)
{
    SJSONParser parser(R"([4294967297, -7, -2.9, 1e300, "42abc", true, "x", 2147483648])");
    ASSERT_TRUE(parser.IsReady());
    // Whole numbers keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, and 2147483648
    // turns into INT32_MIN. Fractions are cut toward zero, so -2.9 gives -2, and 1e300 gives 0.
    // Strings are read up to the first character that is not a digit, hence 42 for "42abc" and 0
    // for "x".
    const std::vector<int32_t> expected = {1, -7, -2, 0, 42, 1, 0, INT32_MIN};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(parser.GetChildAtAsLong(static_cast<int>(i)), expected[i]) << "element " << i;
    // The text is made from the stored value, not copied from the input, so 1e300 comes back with
    // a signed exponent.
    EXPECT_EQ(parser.GetChildAtAsString(3), "1e+300");
}

TEST(SJSONParser, MalformedInputGivesTheErrorObject)
{
    const std::string tooDeep(SJSONParser::kMaxDepth + 1, '[');
    // A bare number or string is refused too, because the root must be an object or an array. In
    // the entry with \xC3\x28 the first byte opens a two-byte UTF-8 sequence that the second does
    // not continue. The last entry is balanced and fails only for being one level too deep.
    const std::vector<std::string> cases = {
        "",
        "42",
        R"("text")",
        "{\"a\":1",
        "[1,2]x",
        "{'a':1}",
        "[1,]",
        "{\"a\" 1}",
        "[\"\xC3\x28\"]",
        "nul",
        tooDeep + std::string(SJSONParser::kMaxDepth + 1, ']'),
    };
    for (const auto& text : cases) {
        SJSONParser parser(text.c_str());
        EXPECT_FALSE(parser.IsReady()) << text;
        EXPECT_EQ(parser.GetAsText(true), kErrorText) << text;
        EXPECT_EQ(parser.GetNumChildren(), 0) << text;
        EXPECT_EQ(parser.GetChildNamed("Error"), nullptr) << "lookups answer empty when not ready";
        // GetRoot still gives access to the error object, although the count and the lookups above
        // act as if it were not there.
        EXPECT_EQ(parser.GetNodeName(parser.GetRoot()->ChildAt(0)), "Error");
    }
    // The cast picks the text constructor; a plain nullptr would fit the one taking a JSONNode
    // pointer equally well.
    SJSONParser fromNull(static_cast<const char*>(nullptr));
    EXPECT_FALSE(fromNull.IsReady());
    EXPECT_EQ(fromNull.GetAsText(true), kErrorText);

    // The deepest nesting that is still accepted.
    const std::string deepest = std::string(SJSONParser::kMaxDepth, '[') + std::string(SJSONParser::kMaxDepth, ']');
    EXPECT_TRUE(SJSONParser(deepest.c_str()).IsReady());
}

TEST(SJSONParser, RefusesTextOverTheSizeLimit)
{
    std::string text(SJSONParser::kMaxTextSize + 1, ' ');
    text.front() = '[';
    text.back() = ']';
    EXPECT_EQ(SJSONParser::ParseJSON(text.c_str()), nullptr);
    // Dropping the bracket and turning the last space into a new one gives valid JSON of exactly
    // kMaxTextSize bytes, so the size alone decides between the two results.
    text.pop_back();
    text.back() = ']';
    JSONNode* node = SJSONParser::ParseJSON(text.c_str());
    EXPECT_NE(node, nullptr);
    // ParseJSON is static and leaves no parser to own the tree, so the caller has to release it.
    SJSONParser::DeleteNode(node);
}

TEST(SJSONParser, WritesCompactAndIndentedText)
{
    const char* text = R"( { "z" : [ 1, 2.5, "x\"y" ], "a" : { "c" : true, "d" : null }, "e": "\u00e9" } )";
    SJSONParser parser(text);
    ASSERT_TRUE(parser.IsReady());
    const std::string compact = parser.GetAsText(true);
    EXPECT_EQ(compact, "{\"z\":[1,2.5,\"x\\\"y\"],\"a\":{\"c\":true,\"d\":null},\"e\":\"\xC3\xA9\"}");
    EXPECT_EQ(parser.GetAsText(true, parser.GetChildNamed("a")), R"({"c":true,"d":null})");

    const std::string indented = parser.GetAsText(false);
    EXPECT_NE(indented.find('\n'), std::string::npos);
    EXPECT_NE(indented, compact);
    // The exact layout is left open; what counts is that the indented text parses back to the same
    // compact text.
    SJSONParser reread(indented.c_str());
    EXPECT_EQ(reread.GetAsText(true), compact);

    EXPECT_EQ(SJSONParser("{}").GetAsText(true), "") << "an empty node gives no text";
}

TEST(SJSONParser, ARepeatedKeyMeansItsLastValueInLookupAndText)
{
    SJSONParser parser(R"({"price":"1.00","qty":2,"price":"9.99","nested":{"k":1},"nested":{"k":2}})");
    ASSERT_TRUE(parser.IsReady());
    EXPECT_EQ(parser.GetChildNamedAsString("price"), "9.99");
    EXPECT_EQ(parser.GetChildNamedAsLong("k", parser.GetChildNamed("nested")), 2);
    const std::string text = parser.GetAsText(true);
    // The repeated key keeps the place of its first appearance and takes the last value, so price
    // stays ahead of qty but reads 9.99.
    EXPECT_EQ(text, R"({"price":"9.99","qty":2,"nested":{"k":2}})");
    SJSONParser reread(text.c_str());
    EXPECT_EQ(reread.GetChildNamedAsString("price"), parser.GetChildNamedAsString("price"));
}

TEST(SJSONParser, BuildsRequestBodies)
{
    SJSONParser parser;
    ASSERT_TRUE(parser.IsReady());
    // The first call creates the object "cart" under the empty root, and the next one adds to that
    // same object.
    EXPECT_TRUE(parser.AddToNamedNode("cart", "id", "C-1"));
    EXPECT_TRUE(parser.AddToNamedNode("cart", "note", "say \"hi\""));
    const char* libs[] = {"TFL-1", "TFL-2"};
    EXPECT_TRUE(parser.AddToNamedNode("libs", libs, 2));
    auto callback = [](void*, int index) -> const char* { return index == 1 ? nullptr : "TFL-3"; };
    // The callback is asked for indexes 0 to 2 and a null answer is skipped, so this adds two
    // entries, not three, after the two already in "libs".
    EXPECT_TRUE(parser.AddToNamedNode("libs", callback, nullptr, 3));
    // A named node keeps the kind it was created with. Both mismatched calls return false, and the
    // text below shows that they changed nothing.
    EXPECT_FALSE(parser.AddToNamedNode("libs", "k", "v")) << "an array is not an object";
    EXPECT_FALSE(parser.AddToNamedNode("cart", libs, 2)) << "an object is not an array";
    EXPECT_EQ(parser.GetAsText(true),
              R"({"cart":{"id":"C-1","note":"say \"hi\""},"libs":["TFL-1","TFL-2","TFL-3","TFL-3"]})");

    // A failed parse becomes a usable body once something is added, as the store code expects.
    SJSONParser failed("not json");
    EXPECT_TRUE(failed.AddToNamedNode("login", "user", "a"));
    EXPECT_TRUE(failed.IsReady());
}

TEST(SJSONParser, NodeConstructorCopiesTheTree)
{
    SJSONParser source(R"({"a":{"b":"1"}})");
    // The node "a" becomes the root of the new parser, so its text starts at the contents of "a".
    // The copy is deep: the addition below does not reach the source.
    SJSONParser copy(source.GetChildNamed("a"));
    ASSERT_TRUE(copy.IsReady());
    EXPECT_TRUE(copy.AddToNamedNode("c", "k", "v"));
    EXPECT_EQ(copy.GetAsText(true), R"({"b":"1","c":{"k":"v"}})");
    EXPECT_EQ(source.GetAsText(true), R"({"a":{"b":"1"}})");

    SJSONParser none(static_cast<const JSONNode*>(nullptr));
    EXPECT_FALSE(none.IsReady());

    JSONNode* named = SJSONParser::NewNode("req");
    // The constructor copies the node together with its name, so "named" still belongs to this
    // test and is deleted below.
    EXPECT_EQ(SJSONParser(named).GetNodeName(), "req");
    SJSONParser::DeleteNode(named);
    SJSONParser::DeleteNode(nullptr);
}

TEST(SJSONParser, PrintChildrenListsNamesAndValues)
{
    SJSONParser parser(R"({"a":"x","b":7})");
    // PrintChildren writes to standard output, so the capture has to start before the call.
    testing::internal::CaptureStdout();
    parser.PrintChildren();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Node has 2 children\n- Child 0 is 'a' value 'x'\n- Child 1 is 'b' value '7'\n");
}

} // namespace
