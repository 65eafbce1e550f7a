// Element and attribute access through REVOBase: typed values, text forms,
// line-end translation, lists, queries and tree editing.
#include "REVOBase.h"
#include "REVODatabase.h"
#include "SXPathExpression.h"
#include "XMLTestSupport.h"

#include <xercesc/dom/DOM.hpp>

namespace {

// In a raw string the \r\n and \t in Notes are backslashes and letters, not control characters.
// The odd values are deliberate test input: spaces and letters around numbers, mixed-case
// booleans, a name with both kinds of quote, an empty Name, and a second track without gain or on.
const char* kProject = R"(<Project version="3">
  <Title>Night Drive</Title>
  <Count>  -12abc</Count>
  <Flag>TRUE</Flag>
  <One>1</One>
  <Info><Sub>x</Sub></Info>
  <Notes>line one\r\nline two\ttab</Notes>
  <Tracks>
    <Track name="Music" gain="0.5" id="4294967295" on="True"><Name>Music</Name></Track>
    <Track name="it's &quot;quoted&quot;" id="2"><Name></Name></Track>
    <Track name="Third" id="3" gain=" 2.5e1"><Name>Third</Name></Track>
  </Tracks>
</Project>)";

// Gives each test a freshly imported project and an accessor whose default node is the Project
// element, so relative paths start there. The accessor points at the database and is declared
// after it, so it is destroyed first.
class REVOBaseTest : public XMLDocumentTest {
protected:
    void SetUp() override
    {
        XMLDocumentTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running on an empty document.
        ASSERT_TRUE(Import(m_Db, kProject));
        m_Acc.Initialize(&m_Db, m_Db.GetDocumentRootNode());
    }
    // Tests compare this with a value taken earlier in the same test, so the count left by the
    // import does not matter.
    int32_t Changes() const { return m_Db.GetDatabaseModifiedCount(); }

    REVODatabase m_Db;
    REVOBase m_Acc;
};

} // namespace

TEST_F(REVOBaseTest, TypedReads)
{
    EXPECT_EQ(m_Acc.GetValueString(u"Title"), SString(u"Night Drive"));
    EXPECT_EQ(m_Acc.GetValueString(u"Missing"), SString());
    // Leading spaces are skipped and reading stops at the first character that is no digit: "
    // -12abc" gives -12.
    EXPECT_EQ(m_Acc.GetValueLong(u"Count"), -12);
    EXPECT_EQ(m_Acc.GetValueLong(u"Missing"), 0);
    EXPECT_EQ(m_Acc.GetValueDouble(u"Tracks/Track[1]/@gain"), 0.5); // an attribute reads as its value
    // Booleans are the word true in any of the cases used here (TRUE, True); the digit 1 does not
    // count as true.
    EXPECT_TRUE(m_Acc.GetValueBool(u"Flag"));
    EXPECT_FALSE(m_Acc.GetValueBool(u"One"));
    EXPECT_EQ(m_Acc.GetAttributeLong(u"version"), 3);
    EXPECT_EQ(m_Acc.GetAttributeUnsignedLong(u"id", u"Tracks/Track[1]"), -1); // the bits of 4294967295
    EXPECT_DOUBLE_EQ(m_Acc.GetAttributeDouble(u"gain", u"Tracks/Track[@name=\"%s\"]", u"Music"), 0.5);
    EXPECT_DOUBLE_EQ(m_Acc.GetAttributeDouble(u"gain", u"Tracks/Track[3]"), 25.0);
    EXPECT_TRUE(m_Acc.GetAttributeBool(u"on", u"Tracks/Track[1]"));
    // Track 2 has no such attribute, and a missing one reads as false.
    EXPECT_FALSE(m_Acc.GetAttributeBool(u"on", u"Tracks/Track[2]"));
    EXPECT_EQ(m_Acc.GetAttributeString(u"missing", u"Tracks/Track[1]"), SString());

    // Node forms convert whatever text there is.
    xercesc::DOMNode* count = m_Acc.FindOneOf(u"Count");
    EXPECT_EQ(m_Acc.GetValueLong(count), -12);
    // "TRUE" starts with no digit, so the conversion yields 0.
    EXPECT_EQ(m_Acc.GetValueUnsignedLong(m_Acc.FindOneOf(u"Flag")), 0u);

    // The empty path reads the default node's own text.
    SStDefaultNode guard(&m_Acc, m_Acc.FindOneOf(u"Title"));
    EXPECT_EQ(m_Acc.GetValueString(), SString(u"Night Drive"));
}

TEST_F(REVOBaseTest, ArgumentsAreLiteralsAndCannotChangeTheQuery)
{
    // The name contains both quote characters, so neither kind of XPath quotes could simply be put
    // around it. The same argument must work in a template quoted either way.
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", u"Tracks/Track[@name=\"%s\"]", u"it's \"quoted\""), SString(u"2"));
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", u"Tracks/Track[@name='%s']", u"it's \"quoted\""), SString(u"2"));
    // Raw text substitution would make this select every track.
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", u"Tracks/Track[@name=\"%s\"]", u"x\" or \"1\"=\"1"), SString());
    // Were the argument spliced in as text, the condition would become @name="x" or @id!="9" and
    // match tracks. The write must find nothing, and the next line confirms that no id was
    // changed.
    EXPECT_FALSE(m_Acc.SetAttributeString(u"id", u"9", u"Tracks/Track[@name=\"%s\"]", u"x\" or @id!=\"9"));
    EXPECT_EQ(m_Acc.GetCountOf(u"Tracks/Track[@id=\"9\"]"), 0u);
    // A placeholder inside a longer literal cannot end it either.
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", u"Tracks/Track[@name=\"it's %s\"]", u"\"quoted\""), SString(u"2"));
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", u"Tracks/Track[@name='%s \"quoted\"']", u"it's"), SString(u"2"));
    // Here the argument tries to close the function call as well as the literal, which would add a
    // condition that is true for every track.
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", u"Tracks/Track[starts-with(@name, \"x%s\")]", u"\") or (\"1\"=\"1"),
              SString());
    // Two placeholders share a single argument. The query must still evaluate and find track 3 by
    // its name.
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", u"Tracks/Track[@name=\"%s\" or @name=\"%s\"]", u"Third"), SString(u"3"));
    // The argument lands in the middle of a literal: Mus, i and c join to Music.
    EXPECT_EQ(m_Acc.GetValueString(u"Tracks/Track[@name='Mus%sc']/Name", u"i"), SString(u"Music"));
    // An unquoted placeholder takes positions the program builds.
    EXPECT_EQ(m_Acc.GetValueString(u"Tracks/Track[ %s ]/Name", u"3"), SString(u"Third"));
    // Built queries from outside words stay literal too.
    const SString query = SString(u"Tracks/Track[@name=") + REVOBase::MakeXPathLiteral(U("it's \"quoted\"")) + u"]";
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", query), SString(u"2"));
}

TEST_F(REVOBaseTest, WritesInTheStoredTextForms)
{
    const int32_t start = Changes();
    EXPECT_TRUE(m_Acc.SetValueDouble(0.25, u"Gain")); // created under the default node
    EXPECT_TRUE(m_Acc.SetValueBool(false, u"Flag"));
    EXPECT_TRUE(m_Acc.SetValueLong(-7, u"Count"));
    EXPECT_TRUE(m_Acc.SetValueUnsignedLong(4294967295u, u"Big"));
    EXPECT_TRUE(m_Acc.SetAttributeDouble(u"gain", 1.5, u"Tracks/Track[2]"));
    EXPECT_TRUE(m_Acc.SetAttributeBool(u"on", true, u"Tracks/Track[2]"));
    EXPECT_TRUE(m_Acc.SetAttributeLong(u"level", -3, u"Tracks/Track[2]"));
    EXPECT_TRUE(m_Acc.SetAttributeUnsignedLong(u"id", 7u, u"Tracks/Track[2]"));
    // Eight writes, eight counts. Gain and Big did not exist before, yet creating an element
    // together with its text counts once.
    EXPECT_EQ(Changes(), start + 8);

    // Doubles are stored with ten decimals, so 0.25 becomes 0.2500000000.
    EXPECT_EQ(m_Acc.GetValueString(u"Gain"), SString(u"0.2500000000"));
    EXPECT_EQ(m_Acc.GetValueString(u"Flag"), SString(u"false"));
    EXPECT_EQ(m_Acc.GetValueString(u"Count"), SString(u"-7"));
    // Unsigned values are written without a sign, although GetAttributeUnsignedLong returns the
    // same bits as -1.
    EXPECT_EQ(m_Acc.GetValueString(u"Big"), SString(u"4294967295"));
    EXPECT_EQ(m_Acc.GetAttributeString(u"gain", u"Tracks/Track[2]"), SString(u"1.5000000000"));
    EXPECT_EQ(m_Acc.GetAttributeString(u"on", u"Tracks/Track[2]"), SString(u"true"));
    EXPECT_EQ(m_Acc.GetAttributeString(u"level", u"Tracks/Track[2]"), SString(u"-3"));
    EXPECT_EQ(m_Acc.GetAttributeString(u"id", u"Tracks/Track[2]"), SString(u"7"));

    // Refusals leave the document as it was.
    const int32_t before = Changes();
    EXPECT_FALSE(m_Acc.SetValueString(u"v", u"Info/Title")); // not a plain name, nothing selected
    EXPECT_FALSE(m_Acc.SetValueString(u"v", u"Info"));       // element children but no text
    EXPECT_FALSE(m_Acc.SetValueString(u"v", u"Bad[1]"));
    EXPECT_FALSE(m_Acc.SetAttributeString(u"a", u"v", u"Nowhere"));
    EXPECT_FALSE(m_Acc.SetAttributeString(u"bad name", u"v", u"Title"));
    EXPECT_FALSE(m_Acc.RemoveAttribute(u"absent", u"Title"));
    // None of the six refused calls may move the count, and the next check makes sure that no
    // element was left behind by a path that failed.
    EXPECT_EQ(Changes(), before);
    EXPECT_EQ(m_Acc.GetCountOf(u"Info/Title | Bad | Nowhere"), 0u);

    // The node form appends a text child where the path form refuses.
    EXPECT_TRUE(m_Acc.SetValueString(u"v", m_Acc.FindOneOf(u"Info")));
    // The result is "v", not "xv": the text inside the child element Sub is not part of the value
    // of Info.
    EXPECT_EQ(m_Acc.GetValueString(u"Info"), SString(u"v"));
    EXPECT_TRUE(m_Acc.RemoveAttribute(u"on", u"Tracks/Track[2]"));
    EXPECT_FALSE(m_Acc.GetAttributeBool(u"on", u"Tracks/Track[2]"));
}

TEST_F(REVOBaseTest, CarriageReturnTranslation)
{
    // With translation off, the backslash sequences come back exactly as they stand in the
    // document.
    EXPECT_EQ(m_Acc.GetValueString(u"Notes"), SString(u"line one\\r\\nline two\\ttab"));
    m_Db.SetCarriageReturnTranslation(true);
    // With translation on, the four characters \r\n become one line feed and \t becomes a tab.
    EXPECT_EQ(m_Acc.GetValueString(u"Notes"), SString(u"line one\nline two\ttab"));
    EXPECT_TRUE(m_Acc.SetValueString(u"a\r\nb", u"Text"));
    EXPECT_TRUE(m_Acc.SetValueString(u"c\r\nd", u"Title"));
    // A written CR LF pair comes back whole while translation is on. The reads after it is
    // switched off show a bare line feed, for a created element and an overwritten one alike.
    EXPECT_EQ(m_Acc.GetValueString(u"Text"), SString(u"a\r\nb"));
    m_Db.SetCarriageReturnTranslation(false);
    EXPECT_EQ(m_Acc.GetValueString(u"Text"), SString(u"a\nb"));
    EXPECT_EQ(m_Acc.GetValueString(u"Title"), SString(u"c\nd"));
}

TEST_F(REVOBaseTest, ListsAndQueries)
{
    std::vector<SString> names;
    EXPECT_EQ(m_Acc.GetValueStrings(u"Tracks/Track/Name", names), 2); // the empty Name is skipped
    EXPECT_EQ(names, (std::vector<SString>{u"Music", u"Third"}));
    std::set<SString> distinctNames{u"stale"}; // what was in the list before goes
    EXPECT_EQ(m_Acc.GetValueStrings(u"Tracks/Track/Name", distinctNames), 2);
    EXPECT_EQ(distinctNames, (std::set<SString>{u"Music", u"Third"}));
    // Counting includes the empty Name that GetValueStrings leaves out, hence 3 here against 2
    // above.
    EXPECT_EQ(m_Acc.GetCountOf(u"Tracks/Track/Name"), 3u);
    std::set<SString> sorted;
    EXPECT_EQ(m_Acc.GetAttributeStrings(u"name", u"Tracks/Track", sorted), 3u);
    // The set orders capitals before small letters, so Music comes ahead of Third and of the name
    // starting with "it's".
    EXPECT_EQ(*sorted.begin(), SString(u"Music"));
    std::vector<SString> ids;
    EXPECT_EQ(m_Acc.GetAttributeStrings(u"id", u"Tracks/Track", ids), 3u);
    EXPECT_EQ(REVOBase::VectorToString(ids, u", "), SString(u"4294967295, 2, 3"));
    EXPECT_EQ(REVOBase::VectorToString({}, u", "), SString());

    EXPECT_TRUE(m_Acc.SetValueStrings(u"Tag", {u"a", u"b"}));
    // The second call replaces what the first one wrote; with appending, the list would be a, b,
    // c.
    EXPECT_TRUE(m_Acc.SetValueStrings(u"Tag", {u"c"}));
    std::vector<SString> tags;
    m_Acc.GetValueStrings(u"Tag", tags);
    EXPECT_EQ(tags, std::vector<SString>{u"c"});

    EXPECT_EQ(m_Acc.Query(u"Tracks/Track"), 3u);
    EXPECT_EQ(m_Acc.GetQueryCount(), 3u);
    // GetAt counts from 0, unlike XPath positions: index 2 is Track[3], and index 3 is already
    // past the end and gives null.
    EXPECT_EQ(m_Acc.GetAttributeString(u"name", m_Acc.GetAt(2)), SString(u"Third"));
    EXPECT_EQ(m_Acc.GetAt(3), nullptr);
    std::vector<xercesc::DOMNode*> nodes;
    EXPECT_EQ(m_Acc.GetQueryResults(nodes), 3u);
    // The path is looked up relative to the given node instead of the default node.
    EXPECT_TRUE(m_Acc.Exists(u"Name", nodes[0]));
    EXPECT_FALSE(m_Acc.Exists(u"Missing", nodes[0]));

    // Malformed expressions and results of another type give failure values.
    EXPECT_EQ(m_Acc.Query(u"Tracks/["), 0u);
    // The failed query has also dropped the three results of the earlier one.
    EXPECT_EQ(m_Acc.GetAt(0), nullptr);
    EXPECT_EQ(m_Acc.Query(u""), 0u);
    EXPECT_EQ(m_Acc.FindOneOf(u"Tracks/["), nullptr);
    EXPECT_EQ(m_Acc.GetValueString(u"Tracks/["), SString());
    // The expression is valid but yields a number, and only a set of nodes can be counted.
    EXPECT_EQ(m_Acc.GetCountOf(u"count(Tracks/Track)"), 0u);
    EXPECT_FALSE(m_Acc.SetValueString(u"v", u"Tracks/["));

    // Cached by text until Close.
    EXPECT_NE(m_Db.GetExpression(u"Tracks/Track"), nullptr);
    // Close must stay at the end of this test, because m_Acc is bound to this database and finds
    // nothing in it afterwards.
    m_Db.Close();
    EXPECT_EQ(m_Db.GetExpression(u"Tracks/Track"), nullptr);
    EXPECT_EQ(m_Acc.GetValueString(u"Title"), SString());
}

// A query that is a bare name is answered by walking the children: it must
// select what the expression engine selects, names that look like keywords
// included, from every kind of context node.
TEST_F(REVOBaseTest, BareNamesSelectWhatTheExpressionSelects)
{
    REVODatabase db;
    // Names such as text, node, and, div and child also have a meaning in XPath syntax. The two
    // Track elements show which match is taken first, and the nested Title gives a different
    // answer depending on the context node.
    ASSERT_TRUE(Import(db, "<R><text>1</text><node/><and/><div/><_x/><a1/><Track id=\"1\"/><Track id=\"2\"/>"
                           "<child/><Title><Title>inner</Title></Title></R>"));
    REVOBase acc(&db, db.GetDocumentRootNode());
    xercesc::DOMNode* textNode = acc.FindOneOf(u"text")->getFirstChild();
    ASSERT_NE(textNode, nullptr);
    xercesc::DOMNode* attribute = acc.FindOneOf(u"Track/@id");
    ASSERT_NE(attribute, nullptr);
    // R is a child of the document node, Title has a Title of its own, and text and attribute
    // nodes have no children at all.
    const std::vector<xercesc::DOMNode*> contexts{nullptr, db.GetDocument(), acc.FindOneOf(u"Title"), textNode,
                                                  attribute};
    for (const char16_t* name :
         {u"text", u"node", u"and", u"div", u"_x", u"a1", u"Track", u"child", u"Title", u"R", u"Missing", u"id"}) {
        for (xercesc::DOMNode* context : contexts) {
            SCOPED_TRACE(SString(name).ToUTF8());
            // With the axis written out the query is no longer a bare name but means the same, so
            // the engine's answer serves as the expected value.
            xercesc::DOMNode* expected = acc.FindOneOf(SString(std::u16string(u"child::") + name), context);
            EXPECT_EQ(acc.FindOneOf(SString(name), context), expected);
            EXPECT_EQ(acc.Exists(SString(name), context), expected != nullptr);
        }
    }
    EXPECT_EQ(acc.GetAttributeString(u"id", u"Track"), SString(u"1")); // the first in document order
    EXPECT_EQ(acc.GetValueString(u"text"), SString(u"1"));
}

TEST_F(REVOBaseTest, TreeEditing)
{
    const int32_t start = Changes();
    EXPECT_TRUE(m_Acc.Delete(u"Tracks/Track"));
    // Each removed node counts once, so three tracks add 3.
    EXPECT_EQ(Changes(), start + 3);
    EXPECT_EQ(m_Acc.GetCountOf(u"Tracks/Track"), 0u);
    // Deleting what is not there succeeds and leaves the count alone.
    EXPECT_TRUE(m_Acc.Delete(u"Tracks/Track"));
    EXPECT_EQ(Changes(), start + 3);
    EXPECT_EQ(m_Acc.GetQueryCount(), 0u);

    EXPECT_EQ(m_Acc.CreateNode(u"a[b"), nullptr);
    EXPECT_EQ(m_Acc.CreateNode(u"a b"), nullptr);
    EXPECT_EQ(m_Acc.CreateNodeWithValue(u"x<y", u"v"), nullptr);
    EXPECT_FALSE(m_Acc.CreateAttribute(u"a]", u"v"));
    // The four names above are not valid XML names, and refusing them must not count as a change.
    EXPECT_EQ(Changes(), start + 3);

    xercesc::DOMNode* tracks = m_Acc.FindOneOf(u"Tracks");
    ASSERT_NE(m_Acc.CreateNodeWithAttribute(u"Track", u"name", u"New", tracks), nullptr);
    // The location is found through the name attribute given to the new Track just before, so
    // these two calls depend on their order.
    ASSERT_NE(m_Acc.CreateNodeWithValueAtLocation(u"Name", u"New one", u"Tracks/Track[@name=\"%s\"]", u"New"), nullptr);
    EXPECT_EQ(m_Acc.CreateNodeWithValueAtLocation(u"Name", u"x", u"Nowhere"), nullptr);
    EXPECT_EQ(m_Acc.GetValueString(u"Tracks/Track[@name='New']/Name"), SString(u"New one"));
    ASSERT_NE(m_Acc.InsertNode(u"Before", m_Acc.FindOneOf(u"Title")), nullptr);
    // Looking backwards from Title proves that the new element went in front of the given node and
    // not after it.
    EXPECT_EQ(m_Acc.GetCountOf(u"Title/preceding-sibling::Before"), 1u);
    EXPECT_TRUE(m_Acc.CreateModificationNode(tracks));
    EXPECT_TRUE(m_Acc.GetValueString(u"Tracks/ModDate").IsValid());
    EXPECT_FALSE(m_Acc.CreateModificationNode(nullptr));
    EXPECT_TRUE(m_Acc.CreateAttribute(u"edited", u"yes"));
    EXPECT_EQ(m_Acc.GetAttributeString(u"edited"), SString(u"yes"));
    // An attribute found by a query is itself a node and can be deleted like an element.
    EXPECT_TRUE(m_Acc.Delete(m_Acc.FindOneOf(u"@edited")));
    EXPECT_EQ(m_Acc.GetAttributeString(u"edited"), SString());

    // Import from another document, under the default node or a path.
    REVODatabase other;
    ASSERT_TRUE(Import(other, "<Lib><Cue id='9'><Name>Imported</Name></Cue></Lib>"));
    // The accessor refers into the other document, so that database has to outlive it.
    REVOBase cue(&other, other.FindOneOf(u"/Lib/Cue"));
    EXPECT_TRUE(m_Acc.Import(cue, u"Tracks"));
    // The same source node is imported a second time, which works because the first import made a
    // copy and did not move it.
    EXPECT_NE(m_Acc.ImportNode(cue.GetDefaultNode()), nullptr);
    EXPECT_EQ(m_Acc.ImportNode(cue.GetDefaultNode(), u"Nowhere"), nullptr);
    EXPECT_EQ(m_Acc.GetValueString(u"Tracks/Cue[@id='9']/Name"), SString(u"Imported"));
    // Counts direct children of Project only, so the Cue imported under Tracks is not included.
    EXPECT_EQ(m_Acc.GetCountOf(u"Cue"), 1u);

    // Paths that select what cannot be removed fail instead of looping.
    EXPECT_FALSE(m_Acc.SetValueStrings(u"/", {u"x"}));
    EXPECT_FALSE(m_Acc.Delete(m_Db.GetDocument()));
    EXPECT_NE(m_Db.GetDocumentRootNode(), nullptr);
}

TEST_F(REVOBaseTest, BindingAndGuards)
{
    // An accessor without a database answers reads with empty values and refuses writes, so
    // callers need no check of their own.
    REVOBase unbound;
    EXPECT_FALSE(unbound.IsValid());
    EXPECT_EQ(unbound.GetValueString(u"Title"), SString());
    EXPECT_FALSE(unbound.SetValueString(u"v", u"Title"));
    EXPECT_EQ(unbound.Query(u"*"), 0u);
    EXPECT_FALSE(unbound.Delete());
    EXPECT_FALSE(unbound.Delete(u"*"));
    EXPECT_EQ(unbound.CreateNode(u"A"), nullptr);

    xercesc::DOMNode* root = m_Acc.GetDefaultNode();
    xercesc::DOMNode* tracks = m_Acc.FindOneOf(u"Tracks");
    {
        SStDefaultNode outer(&m_Acc, tracks);
        EXPECT_EQ(m_Acc.GetCountOf(u"Track"), 3u);
        {
            // The path Track[3] is resolved before the inner guard takes effect, so it still
            // starts at Tracks. Name is then read from the third track.
            SStDefaultNode inner(&m_Acc, m_Acc.FindOneOf(u"Track[3]"));
            EXPECT_EQ(m_Acc.GetValueString(u"Name"), SString(u"Third"));
        }
        // Each guard puts back the node it found, so leaving the inner scope returns to Tracks and
        // leaving the outer one returns to the root.
        EXPECT_EQ(m_Acc.GetDefaultNode(), tracks);
    }
    EXPECT_EQ(m_Acc.GetDefaultNode(), root);
    {
        // A guard without an accessor has nothing to switch or restore.
        SStDefaultNode nothing(nullptr, tracks);
    }
    EXPECT_EQ(m_Acc.GetDefaultNode(), root);

    // A copy has the binding but not the query result.
    m_Acc.Query(u"Tracks/Track");
    REVOBase copy(m_Acc);
    EXPECT_EQ(copy.GetQueryCount(), 0u);
    EXPECT_EQ(copy.GetValueString(u"Title"), SString(u"Night Drive"));
    // Reset removes the binding, so it comes after the last use of m_Acc.
    m_Acc.Reset();
    EXPECT_FALSE(m_Acc.IsValid());
}

// Hostile queries through the accessors give their failure values, never a crash.
TEST_F(REVOBaseTest, HostileQueriesGiveFailureValues)
{
    std::u16string sum = u"1";
    std::u16string unions = u"Tracks";
    // Builds a sum of 60001 terms and a union of 60001 paths, long enough to strain a parser or
    // evaluator that recurses once per term.
    for (int i = 0; i < 60000; ++i) {
        sum += u"+1";
        unions += u"|Tracks";
    }
    EXPECT_EQ(m_Acc.GetValueString(sum), SString());
    // The union is well formed and would select the single Tracks element, so 0 here means the
    // query was refused.
    EXPECT_EQ(m_Acc.GetCountOf(unions), 0u);
    EXPECT_EQ(m_Acc.Query(unions), 0u);
    EXPECT_EQ(m_Acc.FindOneOf(u"x:Tracks"), nullptr);
    // With one colon, ancestor is read as a namespace prefix and not as the axis, which needs two.
    EXPECT_EQ(m_Acc.GetCountOf(u"ancestor:Tracks"), 0u);
    EXPECT_EQ(m_Acc.GetCountOf(u"Tracks"), 1u) << "the accessor still works";
}
