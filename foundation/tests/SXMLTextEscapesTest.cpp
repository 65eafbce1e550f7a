// Texts that XML 1.0 cannot carry: a document holding one is written escaped
// and read back to the same texts; every other document is left as it is.
#include "SXMLTextEscapes.h"
#include "SDataBlock.h"
#include "XMLTestSupport.h"

#include <xercesc/dom/DOM.hpp>

#include <string>
#include <vector>

namespace {

class SXMLTextEscapesTest : public XMLDocumentTest {
protected:
    // The document's text as the system stores it.
    static std::string Text(const REVODatabase& db)
    {
        SDataBlock block;
        if (!db.ExportXMLString(block))
            return {};
        return std::string(reinterpret_cast<const char*>(block.GetPtr()), block.GetSize());
    }
};

TEST_F(SXMLTextEscapesTest, TextsRoundTripAndOnlyUnwritableOnesNeedEscapes)
{
    struct Row {
        const char* name;
        std::u16string text;
        bool writable;
    };
    const std::vector<Row> rows{
        {"plain", u"Cue 12 - Main.wav", true},
        {"tab, line feed, carriage return", u"a\tb\nc\rd", true},
        {"backslashes and an escape look-alike", u"C:\\Music\\u0001.wav", true},
        {"a surrogate pair", u"\U0001F3B5 theme", true},
        {"control characters", u"take\x01\x02\x1f.wav", false},
        {"U+FFFE and U+FFFF",
         u"a\xfffe"
         u"b\xffff",
         false},
        {"a lone high surrogate", std::u16string(u"x") + char16_t(0xd834) + u"y", false},
        {"a lone low surrogate at the start", std::u16string(1, char16_t(0xdd1e)) + u"z", false},
        {"everything together", u"\\\x01\\u0041\xfffe", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SXMLTextEscapes::IsWritable(row.text), row.writable);
        const std::u16string escaped = SXMLTextEscapes::EscapeText(row.text);
        EXPECT_TRUE(SXMLTextEscapes::IsWritable(escaped));
        EXPECT_EQ(SXMLTextEscapes::UnescapeText(escaped), row.text);
    }
    // The written form of one unit, and a reader that leaves what is no escape.
    EXPECT_EQ(SXMLTextEscapes::EscapeText(u"a\x01"), u"a\\u0001");
    EXPECT_EQ(SXMLTextEscapes::UnescapeText(u"\\x \\u12 \\uZZZZ \\u0000 end\\"), u"\\x \\u12 \\uZZZZ \\u0000 end\\");
}

TEST_F(SXMLTextEscapesTest, ADocumentWithUnwritableTextsIsWrittenMarkedAndReadBack)
{
    REVODatabase db;
    ASSERT_TRUE(db.CreateDocument(U("Project")));
    xercesc::DOMElement* root = db.GetDocumentRootNode();
    ASSERT_NE(root, nullptr);
    REVOBase xml(&db, root);
    ASSERT_TRUE(xml.SetAttributeString(U("name"), SString(u"Mix \\ \x02")));
    ASSERT_TRUE(xml.SetValueString(SString(u"/music/take\x01.wav"), U("URL")));
    ASSERT_TRUE(xml.SetValueString(SString(u"C:\\old\\path.wav"), U("Old")));
    // As it stands the document cannot be written at all.
    EXPECT_TRUE(Text(db).empty());

    ASSERT_TRUE(SXMLTextEscapes::EscapeIfNeeded(*root));
    const std::string text = Text(db);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("textEscapes=\"true\""), std::string::npos) << text;
    EXPECT_NE(text.find("<URL>/music/take\\u0001.wav</URL>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Old>C:\\\\old\\\\path.wav</Old>"), std::string::npos) << text;

    REVODatabase read;
    ASSERT_TRUE(Import(read, text));
    xercesc::DOMElement* readRoot = read.GetDocumentRootNode();
    ASSERT_NE(readRoot, nullptr);
    EXPECT_TRUE(SXMLTextEscapes::Unescape(*readRoot));
    EXPECT_FALSE(readRoot->hasAttribute(SXMLTextEscapes::kMarker));
    const REVOBase readXml(&read, readRoot);
    EXPECT_EQ(readXml.GetAttributeString(U("name")), SString(u"Mix \\ \x02"));
    EXPECT_EQ(readXml.GetValueString(U("URL")), SString(u"/music/take\x01.wav"));
    EXPECT_EQ(readXml.GetValueString(U("Old")), SString(u"C:\\old\\path.wav"));
}

TEST_F(SXMLTextEscapesTest, DocumentsThatCanBeWrittenStayByteForByte)
{
    // Written as before (no mark), and read as stored: a backslash sequence
    // in a file without the mark is text, not an escape.
    const std::string stored = "<Project a=\"C:\\u0001\"><URL>C:\\\\x\\u0041.wav</URL></Project>";
    REVODatabase db;
    ASSERT_TRUE(Import(db, stored));
    const std::string before = Text(db);
    EXPECT_FALSE(SXMLTextEscapes::EscapeIfNeeded(*db.GetDocumentRootNode()));
    EXPECT_EQ(Text(db), before);
    EXPECT_FALSE(SXMLTextEscapes::Unescape(*db.GetDocumentRootNode()));
    const REVOBase xml(&db, db.GetDocumentRootNode());
    EXPECT_EQ(xml.GetAttributeString(U("a")), U("C:\\u0001"));
    EXPECT_EQ(xml.GetValueString(U("URL")), U("C:\\\\x\\u0041.wav"));
}

} // namespace
