// The stored text form: the direct writer must give the library serializer's
// bytes for every tree it writes, and leave the rest to the library.
#include "SXMLTextWriter.h"
#include "XMLTestSupport.h"

#include <xercesc/dom/DOM.hpp>

#include <random>
#include <string>

namespace {

class SXMLTextWriterTest : public XMLDocumentTest {
protected:
    // Both ways for the document and for its root alone; the direct one must
    // take it (or not, as expected) and agree with the library.
    static void ExpectSameBytes(const REVODatabase& db, bool directDocument, bool directRoot, const std::string& what)
    {
        for (bool whole : {true, false}) {
            const bool direct = whole ? directDocument : directRoot;
            const xercesc::DOMNode* node =
                whole ? static_cast<const xercesc::DOMNode*>(db.GetDocument()) : db.GetDocumentRootNode();
            ASSERT_NE(node, nullptr) << what;
            SXMLTextWriter::Bytes library, mine, chosen;
            ASSERT_TRUE(SXMLTextWriter::WriteWithLibrary(*node, whole, library)) << what;
            EXPECT_EQ(SXMLTextWriter::WriteDirect(*node, whole, mine), direct) << what;
            if (direct)
                EXPECT_EQ(mine, library) << what << (whole ? " (document)" : " (root)");
            else
                EXPECT_TRUE(mine.empty()) << what;
            ASSERT_TRUE(SXMLTextWriter::Write(*node, whole, chosen)) << what;
            EXPECT_EQ(chosen, library) << what;
        }
    }
};

struct ParsedCase {
    const char* name;
    const char* xml;
    bool directDocument; // written directly as a whole document
    bool directRoot;     // and as its root element alone
};

const ParsedCase kParsed[] = {
    {"nested and empty elements", "<A><B><C/></B><D x=\"1\"/><E></E></A>", true, true},
    {"attributes in any order", "<A zeta=\"1\" Alpha=\"2\" beta=\"3\" _x=\"4\"><B b=\"\" a=\"x\"/></A>", true, true},
    {"escapes in text and attributes",
     "<A q=\"&quot;&amp;&lt;&gt;'\"><B>a &amp; b &lt; c &gt; d \" ' </B><C>]]&gt;</C></A>", true, true},
    {"line ends and tabs kept", "<A t=\"a&#9;b&#10;c\"><B>one\ntwo\tthree</B></A>", true, true},
    {"text with outer blanks", "<A><B>  padded  </B></A>", true, true},
    {"non-ASCII and surrogate pairs",
     "<A n=\"caf\xc3\xa9 \xe2\x82\xac\"><B>\xf0\x9f\x8e\xb5 \xe6\x97\xa5\xe6\x9c\xac</B></A>", true, true},
    {"indentation read from a file", "<A>\n  <B>\n    <C>1</C>\n  </B>\n\t<D/>\n</A>", true, true},
    {"standalone document", "<?xml version=\"1.0\" standalone=\"yes\"?><A><B>1</B></A>", true, true},
    {"whitespace-only text", "<A><B> </B></A>", false, false},
    {"mixed content", "<A>text<B/>more</A>", false, false},
    {"comment", "<A><!-- note --><B/></A>", false, false},
    {"comment before the root", "<!-- note --><A/>", false, true},
    {"processing instruction", "<A><?target data?></A>", false, false},
    {"CDATA section", "<A><B><![CDATA[x < y]]></B></A>", false, false},
    {"XML 1.1", "<?xml version=\"1.1\"?><A><B>x</B></A>", false, true},
};

} // namespace

TEST_F(SXMLTextWriterTest, ParsedDocumentsAreWrittenAsTheLibraryWritesThem)
{
    for (const ParsedCase& c : kParsed) {
        REVODatabase db;
        ASSERT_TRUE(Import(db, c.xml)) << c.name;
        ExpectSameBytes(db, c.directDocument, c.directRoot, c.name);
    }
}

TEST_F(SXMLTextWriterTest, BuiltDocumentsAreWrittenAsTheLibraryWritesThem)
{
    // Documents built through the accessors, as the system's writers build them.
    REVODatabase db;
    ASSERT_TRUE(db.CreateDocument(U("Project")));
    REVOBase xml(&db, db.GetDocumentRootNode());
    ASSERT_TRUE(xml.SetAttributeString(U("version"), U("101")));
    ASSERT_TRUE(xml.SetAttributeString(U("apptag"), U("")));
    ASSERT_TRUE(xml.SetValueString(U(""), U("Empty")));
    ASSERT_TRUE(xml.SetValueString(U("Caf\xc3\xa9 & <friends>"), U("Name")));
    xercesc::DOMNode* track = xml.CreateNodeWithAttribute(U("SeqTrack"), U("class"), U("Edit"));
    ASSERT_NE(track, nullptr);
    xercesc::DOMNode* element = xml.CreateNode(U("Element"), track);
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(xml.CreateAttribute(U("name"), U("\"quoted\" & 'single'"), element));
    xml.CreateNodeWithValue(U("start"), U("1.5000000000"), element);
    xml.CreateNode(U("Nothing"), track);
    ExpectSameBytes(db, true, true, "built project");

    // A document without a root element has only its declaration.
    REVODatabase bare;
    ASSERT_TRUE(bare.CreateDocument(SString()));
    SXMLTextWriter::Bytes library, mine;
    ASSERT_TRUE(SXMLTextWriter::WriteWithLibrary(*bare.GetDocument(), true, library));
    ASSERT_TRUE(SXMLTextWriter::WriteDirect(*bare.GetDocument(), true, mine));
    EXPECT_EQ(mine, library);
}

TEST_F(SXMLTextWriterTest, RandomTreesAgreeWithTheLibrary)
{
    // Random names, attributes and texts drawn from characters that need
    // escaping, line ends, blanks, non-ASCII and surrogate pairs.
    const std::u16string pieces[] = {u"a",  u"Z",  u"0",  u" ",   u"&",      u"<",      u">",          u"\"", u"'",
                                     u"\t", u"\n", u"\r", u"]]>", u"\u00e9", u"\u20ac", u"\U0001F3B5", u"%s", u";"};
    const std::u16string names[] = {u"A", u"b", u"Element", u"start", u"_x", u"n1", u"Z-z", u"\u00e9l"};
    std::mt19937 random(20261214);
    auto text = [&](int most) {
        std::u16string out;
        const int n = static_cast<int>(random() % static_cast<unsigned>(most + 1));
        for (int i = 0; i < n; ++i)
            out += pieces[random() % std::size(pieces)];
        return out;
    };
    int direct = 0;
    for (int round = 0; round < 200; ++round) {
        REVODatabase db;
        ASSERT_TRUE(db.CreateDocument(U("Root")));
        xercesc::DOMDocument* doc = db.GetDocument();
        std::vector<xercesc::DOMElement*> elements{db.GetDocumentRootNode()};
        const int count = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            xercesc::DOMElement* parent = elements[random() % elements.size()];
            // Elements that hold text get no element children and the other way round.
            if (parent->getFirstChild() && parent->getFirstChild()->getNodeType() == xercesc::DOMNode::TEXT_NODE)
                continue;
            xercesc::DOMElement* child = doc->createElement(names[random() % std::size(names)].c_str());
            for (unsigned a = random() % 4; a > 0; --a)
                child->setAttribute(names[random() % std::size(names)].c_str(), text(6).c_str());
            if (random() % 2)
                child->appendChild(doc->createTextNode(text(8).c_str()));
            else
                elements.push_back(child);
            parent->appendChild(child);
        }
        if (round % 10 == 9) // a control character XML 1.0 cannot hold
            elements[random() % elements.size()]->setAttribute(u"ctl", u"a\x01b");
        for (bool whole : {true, false}) {
            const xercesc::DOMNode* node = whole ? static_cast<const xercesc::DOMNode*>(doc) : db.GetDocumentRootNode();
            SXMLTextWriter::Bytes library, mine, chosen;
            // The library refuses characters that XML cannot hold; so must the direct way.
            const bool libraryWrote = SXMLTextWriter::WriteWithLibrary(*node, whole, library);
            if (SXMLTextWriter::WriteDirect(*node, whole, mine)) {
                ++direct;
                ASSERT_TRUE(libraryWrote) << round;
                ASSERT_EQ(mine, library) << "round " << round << (whole ? " (document)" : " (root)");
            }
            EXPECT_EQ(SXMLTextWriter::Write(*node, whole, chosen), libraryWrote) << round;
        }
    }
    // Whitespace-only texts and control characters go to the library; most
    // trees are written directly.
    EXPECT_GT(direct, 150);
}
