// XPath engine: conformance table over small documents shaped like the stored
// formats (library/block files, string packages, update lists), plus the
// malformed expressions that must fail cleanly.
#include "SXPathEvaluator.h"
#include "SXPathExpression.h"
#include "SXPathResult.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using xercesc::DOMNode;

namespace {

const char* kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- library fixture -->
<Libraries>
  <Library id="L1" name="Drama">
    <Cue id="C1" GUID="g-1" Tempo="120">
      <Name>Opening Theme</Name>
      <Blocking><B id="B1" start="0" len="2.5"/><B id="B2" start="2.5" len="4"/><B id="B3" start="6.5" len="1"/></Blocking>
      <CA id="CA1">7</CA><CA id="CA2">9</CA>
      <Notes>  calm   and
 slow </Notes>
    </Cue>
    <Cue id="C2" Tempo="90">
      <Name>Chase</Name>
      <Blocking><B id="B4" start="0" len="3"/></Blocking>
    </Cue>
  </Library>
  <Library id="L2" name="Comedy">
    <Cue id="C3" GUID="g-3" Tempo="140"><Name>Pratfall "quoted" it's</Name><![CDATA[raw <text>]]></Cue>
  </Library>
  <?app-info version="2"?>
</Libraries>
)";

const char* kStrings = R"(<Strings>
  <Package name="Cross\Movie\SMovie" group="core" platform="Cross">
    <File>Cross/Movie/SMovie.cpp</File>
    <Language type="en"><String ID="OK" hash="1A2B3C4D" context="button">OK</String><String ID="CANCEL" hash="5E6F7A8B">Cancel</String></Language>
    <Language type="de"><String ID="OK">OK</String><String ID="CANCEL">Abbrechen</String></Language>
  </Package>
  <Package name="Win\Main" group="ui" platform="Win">
    <File>Win/Main/SMain.cpp</File>
    <Language type="en"><String ID="TITLE" hash="00000001">Main window</String></Language>
  </Package>
</Strings>)";

// Nested elements of one name: child steps from nested contexts must still
// come back in document order.
const char* kNested =
    R"(<r><a id="a1"><b id="b1"/><a id="a2"><b id="b2"/><a id="a3"/></a><b id="b3"/></a><b id="b4"/></r>)";

struct Case {
    const char16_t* context; // evaluated from the document node; empty: the document node
    const char16_t* expression;
    const char* expected;
};

class XPathTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }

    DOMNode* Parse(const char* xml)
    {
        m_Parser = std::make_unique<xercesc::XercesDOMParser>();
        m_Parser->setDoNamespaces(false);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), std::strlen(xml), "fixture");
        m_Parser->parse(source);
        return m_Parser->getDocument();
    }

    static std::string Narrow(std::u16string_view s)
    {
        std::string out;
        for (char16_t c : s)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }

    // Node-sets render as the nodes' "id" attributes (or names), attributes as
    // @name=value, text as 'text'; other values as s:, n: and b:.
    static std::string Render(const SXPathValue& v)
    {
        switch (v.type) {
        case SXPathValue::eType::kString:
            return "s:" + Narrow(v.string);
        case SXPathValue::eType::kNumber:
            return "n:" + Narrow(SXPathEvaluator::NumberToString(v.number));
        case SXPathValue::eType::kBoolean:
            return v.boolean ? "b:true" : "b:false";
        case SXPathValue::eType::kNodeSet:
            break;
        }
        std::string out;
        for (DOMNode* n : v.nodes) {
            if (!out.empty())
                out += ",";
            switch (n->getNodeType()) {
            case DOMNode::ELEMENT_NODE: {
                auto* e = static_cast<xercesc::DOMElement*>(n);
                const std::u16string id = e->getAttribute(u"id");
                out += id.empty() ? Narrow(e->getNodeName()) : Narrow(id);
                break;
            }
            case DOMNode::ATTRIBUTE_NODE:
                out += "@" + Narrow(n->getNodeName()) + "=" + Narrow(n->getNodeValue());
                break;
            case DOMNode::TEXT_NODE:
            case DOMNode::CDATA_SECTION_NODE:
                out += "'" + Narrow(n->getNodeValue()) + "'";
                break;
            default:
                out += "#" + Narrow(n->getNodeName());
            }
        }
        return out;
    }

    std::string Eval(DOMNode* doc, const std::u16string& context, const std::u16string& expression)
    {
        DOMNode* ctx = doc;
        if (!context.empty())
            ctx = SXPathExpression::Compile(context)->SelectFirst(doc);
        EXPECT_NE(ctx, nullptr) << Narrow(context);
        if (!ctx)
            return "<no context>";
        const auto compiled = SXPathExpression::Compile(expression);
        const SXPathValue value = compiled->Evaluate(ctx);
        // The first-node search stops early but must agree with the full result.
        if (value.IsNodeSet()) {
            EXPECT_EQ(compiled->SelectFirst(ctx), value.nodes.empty() ? nullptr : value.nodes.front())
                << Narrow(expression);
        }
        return Render(value);
    }

    void RunTable(DOMNode* doc, std::initializer_list<Case> cases)
    {
        for (const auto& c : cases) {
            std::string got;
            try {
                got = Eval(doc, c.context, c.expression);
            } catch (const SXPathError& e) {
                got = std::string("error: ") + e.what();
            }
            EXPECT_EQ(got, c.expected) << "context " << testing::PrintToString(std::u16string(c.context))
                                       << " expression " << testing::PrintToString(std::u16string(c.expression));
        }
    }

    std::unique_ptr<xercesc::XercesDOMParser> m_Parser;
};

} // namespace

TEST_F(XPathTest, LibraryAndBlockPaths)
{
    DOMNode* doc = Parse(kLibrary);
    RunTable(doc, {
                      {u"", u"/Libraries/Library/Cue", "C1,C2,C3"},
                      {u"", u"//Cue[ @GUID ]", "C1,C3"},
                      {u"", u"//Notes", "Notes"},
                      {u"", u"//Library[@name=\"Comedy\"]//Name", "Name"},
                      {u"", u"//Cue[Name = 'Chase']/@id", "@id=C2"},
                      {u"", u"/Libraries/Library[2]/Cue/@GUID", "@GUID=g-3"},
                      {u"", u"//B[2]", "B2"},
                      {u"", u"(//B)[2]", "B2"},
                      {u"", u"//B[last()]", "B3,B4"},
                      {u"", u"/descendant::B[position() = last()]", "B4"},
                      {u"", u"//B[@start > 1 and @len < 4]", "B3"},
                      {u"", u"//B[@len = 4 or @id = 'B1']", "B1,B2"},
                      {u"", u"//Cue[not(@GUID)]", "C2"},
                      {u"", u"//Cue[Blocking[B[@len='3']]]", "C2"},
                      {u"", u"//*[@id=\"C1\"]//B[@len=\"4\"]", "B2"},
                      {u"", u"//B | //CA", "B1,B2,B3,CA1,CA2,B4"},
                      {u"", u"//CA | //B[1]", "B1,CA1,CA2,B4"},
                      {u"", u"count(//B)", "n:4"},
                      {u"", u"sum(//B/@len)", "n:10.5"},
                      {u"", u"//Cue[@Tempo >= 120]/Name/text()", "'Opening Theme','Pratfall \"quoted\" it's'"},
                      {u"", u"//Cue[starts-with(Name, 'Open')]", "C1"},
                      {u"", u"//Cue[contains(Name, concat('\"quo', 'ted\"'))]", "C3"},
                      {u"", u"normalize-space(//Notes)", "s:calm and slow"},
                      {u"", u"string((//Cue)[3])", "s:Pratfall \"quoted\" it'sraw <text>"},
                      {u"", u"//comment()", "##comment"},
                      {u"", u"//processing-instruction('app-info')", "#app-info"},
                      {u"", u"//text()[contains(., 'Chase')]", "'Chase'"},
                      {u"", u"//Cue[3]/text()", ""},
                      {u"", u"//Cue[@id='C3']/text()", "'raw <text>'"},
                      {u"", u"name(/*)", "s:Libraries"},
                      {u"", u"//B[@id='B2']/following-sibling::B", "B3"},
                      {u"", u"//B[@id='B3']/preceding-sibling::B[1]", "B2"},
                      {u"", u"//B[@id='B3']/preceding-sibling::B", "B1,B2"},
                      {u"", u"//Cue[@id='C3']/preceding::Cue", "C1,C2"},
                      {u"", u"//Cue[@id='C2']/following::*", "L2,C3,Name"},
                      {u"", u"//B[@id='B2']/@len/..", "B2"},
                      {u"", u"//B[@id='B2']/ancestor::*", "Libraries,L1,C1,Blocking"},
                      {u"", u"//B[@id='B2']/ancestor-or-self::*[2]", "Blocking"},
                      {u"//B[@id='B2']", u"ancestor::Cue", "C1"},
                      {u"//B[@id='B2']", u"../../@Tempo", "@Tempo=120"},
                      {u"//B[@id='B2']", u"parent::Blocking/parent::Cue/Name", "Name"},
                      {u"//B[@id='B2']", u"self::B", "B2"},
                      {u"//B[@id='B2']", u"self::Cue", ""},
                      {u"//Cue[1]", u"Blocking/B", "B1,B2,B3"},
                      {u"//Cue[1]", u"Blocking[B]", "Blocking"},
                      {u"//Cue[1]", u"CA[2]", "CA2"},
                      {u"//Cue[1]", u"CA[2]/text()", "'9'"},
                      {u"//Cue[1]", u"number(@Tempo) + 1", "n:121"},
                      {u"//Cue[1]", u"string(@Tempo)", "s:120"},
                      {u"//Cue[1]", u"boolean(@Missing)", "b:false"},
                      {u"//Cue[1]", u"@*", "@GUID=g-1,@Tempo=120,@id=C1"},
                      {u"//Cue[1]", u".//B[position() > 1]", "B2,B3"},
                      {u"//Cue[1]", u"/Libraries/Library[@id='L2']/Cue", "C3"},
                  });
}

TEST_F(XPathTest, StringPackageQueries)
{
    DOMNode* doc = Parse(kStrings);
    const std::u16string upper = u"translate(.,\"abcdefghijklmnopqrstuvwxyz\", \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\")";
    const std::u16string byFile = u"/Strings/Package[ File[ contains(" + upper + u",\"SMOVIE\")]]";
    const std::u16string fullText =
        u"/Strings/Package[ *[contains(" + upper + u",\"MAIN\")] and *[contains(" + upper + u",\"WINDOW\")] ]";
    const std::u16string noMatch =
        u"/Strings/Package[ *[contains(" + upper + u",\"ABBRECHEN\")] and *[contains(" + upper + u",\"WINDOW\")] ]";
    RunTable(doc,
             {
                 {u"", byFile.c_str(), "Package"},
                 {u"", fullText.c_str(), "Package"},
                 {u"", noMatch.c_str(), ""},
                 {u"",
                  u"count(/Strings/Package[@platform=\"Cross\" and (@group=\"core\" or @group=\"ui\") and "
                  u"Language[@type=\"de\"]])",
                  "n:1"},
                 {u"", u"count(/Strings/Package[(@platform=\"Cross\" or @platform = \"Win\")])", "n:2"},
                 {u"", u"count(/Strings/Package[])", "error: XPath syntax error: expression expected at offset 23"},
                 {u"", u"/Strings/Package/@group", "@group=core,@group=ui"},
                 {u"", u"count(/Strings/Package/Language)", "n:3"},
                 {u"/Strings/Package[1]", u"Language[ @type=\"en\" ]/String[ @ID=\"CANCEL\"]/text()", "'Cancel'"},
                 {u"/Strings/Package[1]", u"Language[ @type=\"de\" ]/String[ 2 ]/text()", "'Abbrechen'"},
                 {u"/Strings/Package[1]", u"Language[ @type=\"en\" ]/String[ @hash=\"1A2B3C4D\" ]/@ID", "@ID=OK"},
                 {u"/Strings/Package[1]", u"Language/String[ @ID=\"OK\" ]/../@type", "@type=en,@type=de"},
                 {u"/Strings/Package[1]", u"count(Language[ @type=\"en\" ]/String)", "n:2"},
                 {u"/Strings/Package[2]", u"string(@name)", "s:Win\\Main"},
             });
}

TEST_F(XPathTest, UpdateListAndProjectQueries)
{
    DOMNode* doc = Parse(R"(<Updates packname="p1">
  <ItemInfo><notify name="Cue" UID="12" LibID="3">http://x/y</notify></ItemInfo>
  <Update name="Lib" status="Done"><Message lang="de" title="T">Hallo</Message><Message lang="en">Hello</Message></Update>
  <Update name="MoveFiles" status="Ready"><Source local="True">/a/</Source><File location="SoundFiles" mode="Move">/a/</File></Update>
  <Version>7</Version>
</Updates>)");
    RunTable(doc, {
                      {u"", u"/Updates/Update[@name=\"MoveFiles\"]/@status", "@status=Ready"},
                      {u"", u"/Updates/ItemInfo/notify/@UID", "@UID=12"},
                      {u"", u"//Version", "Version"},
                      {u"", u"count(/Updates/Update[@status='Ready' or @status='Failed'])", "n:1"},
                      {u"/Updates/Update[1]", u"Message[ @lang=\"en\" ]/text()", "'Hello'"},
                      {u"/Updates/Update[1]", u"Message[ @lang=\"fr\" ]", ""},
                      {u"/Updates/Update[2]", u"File[@mode='Move' and @location='SoundFiles']", "File"},
                      {u"", u"/Updates/Update[last()]/Source[@local='True']", "Source"},
                  });
}

TEST_F(XPathTest, NestedContextsStayInDocumentOrder)
{
    DOMNode* doc = Parse(kNested);
    RunTable(doc, {
                      {u"", u"//a/b", "b1,b2,b3"},
                      {u"", u"//a/a", "a2,a3"},
                      {u"", u"//a//b", "b1,b2,b3"},
                      {u"", u"//b/..", "r,a1,a2"},
                      {u"", u"//b/ancestor::a", "a1,a2"},
                      {u"", u"//a/b[1]", "b1,b2"},
                      {u"", u"//a[b]/b[last()]", "b2,b3"},
                      {u"", u"//a[@id='a3']/preceding::*", "b1,b2"},
                      {u"", u"//*[self::b or self::a][position() mod 2 = 1]", "a1,b1,b2,b3"},
                  });
}

TEST_F(XPathTest, ValuesAndConversions)
{
    DOMNode* doc = Parse("<r/>");
    RunTable(doc, {
                      {u"", u"1 div 0", "n:Infinity"},
                      {u"", u"-1 div 0", "n:-Infinity"},
                      {u"", u"0 div 0", "n:NaN"},
                      {u"", u"string(1.5)", "s:1.5"},
                      {u"", u"100000000000000000000", "n:100000000000000000000"},
                      {u"", u"0.1 + 0.2 = 0.3", "b:false"},
                      {u"", u"7 mod -3", "n:1"},
                      {u"", u"-7 mod 3", "n:-1"},
                      {u"", u"- - 2", "n:2"},
                      {u"", u"number(' 12.5 ')", "n:12.5"},
                      {u"", u"number('1e3')", "n:NaN"},
                      {u"", u"number('+1')", "n:NaN"},
                      {u"", u"round(-0.5)", "n:0"},
                      {u"", u"round(2.5)", "n:3"},
                      {u"", u"floor(-1.5) + ceiling(1.2)", "n:0"},
                      {u"", u"substring('12345', 1.5, 2.6)", "s:234"},
                      {u"", u"substring('12345', 0, 3)", "s:12"},
                      {u"", u"substring('12345', 0 div 0, 3)", "s:"},
                      {u"", u"substring-before('1999/04/01', '/')", "s:1999"},
                      {u"", u"substring-after('1999/04/01', '/')", "s:04/01"},
                      {u"", u"string-length('abc')", "n:3"},
                      {u"", u"translate('--aaa--', 'abc-', 'ABC')", "s:AAA"},
                      {u"", u"'abc' < 'abd'", "b:false"},
                      {u"", u"'2' < '10'", "b:true"},
                      {u"", u"true() = 'x'", "b:true"},
                      {u"", u"/r = ''", "b:true"},
                      {u"", u"/r/missing = ''", "b:false"},
                      {u"", u"/r/missing != ''", "b:false"},
                      {u"", u"not(/r/missing) and 3 > 2 or false()", "b:true"},
                      {u"", u"div", ""},
                      {u"", u"2*3", "n:6"},
                  });
}

TEST_F(XPathTest, MalformedExpressionsFailCleanly)
{
    const char16_t* bad[] = {
        u"",
        u"   ",
        u"/Strings/[",
        u"Package[@name=\"x]",
        u"Package[@name=\"x\"",
        u"foo(",
        u"unknown()",
        u"contains(1)",
        u"translate('a','b')",
        u"$var",
        u"1 +",
        u"@",
        u"a::b",
        u"//",
        u"a/",
        u")",
        u"a b",
        u"'unterminated",
        u"Package[]",
        u"a!b",
        u"#",
        u"child::",
        u"processing-instruction(1)",
        // No namespace resolver is ever given, so every prefix is unbound.
        u"ancestor:Cue",
        u"x:y",
        u"//Cue/x:*",
        u"@x:id",
    };
    for (const char16_t* text : bad)
        EXPECT_THROW(SXPathExpression::Compile(text), SXPathError) << testing::PrintToString(std::u16string(text));

    // Nesting beyond the limit is refused rather than exhausting the stack.
    std::u16string deep(5000, u'(');
    deep += u"1";
    deep += std::u16string(5000, u')');
    EXPECT_THROW(SXPathExpression::Compile(deep), SXPathError);
    std::u16string predicates = u"a";
    for (int i = 0; i < 5000; ++i)
        predicates += u"[a";
    EXPECT_THROW(SXPathExpression::Compile(predicates), SXPathError);

    // Long flat chains of operators build trees as deep as they are long: beyond
    // the limit they are a syntax error, below it they evaluate.
    const auto chain = [](const std::u16string& term, const std::u16string& op, int terms) {
        std::u16string text = term;
        for (int i = 1; i < terms; ++i)
            text += op + term;
        return text;
    };
    for (const auto& [term, op] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"1", u"+"}, {u"a", u"|"}, {u"x=1", u" or "}, {u"1", u" * "}, {u"1", u"="}})
        EXPECT_THROW(SXPathExpression::Compile(chain(term, op, 50000)), SXPathError) << testing::PrintToString(op);
    DOMNode* numbers = Parse("<r><a/></r>");
    EXPECT_EQ(SXPathExpression::Compile(chain(u"1", u"+", 1000))->Evaluate(numbers).number, 1000.0);

    // Well-formed but of the wrong type where nodes are wanted.
    DOMNode* doc = Parse("<r><a/></r>");
    EXPECT_THROW(SXPathExpression::Compile(u"count(//a)")->SelectNodes(doc), SXPathError);
    EXPECT_THROW(SXPathExpression::Compile(u"1 | //a")->Evaluate(doc), SXPathError);
    EXPECT_THROW(SXPathExpression::Compile(u"'a'/b")->Evaluate(doc), SXPathError);
    EXPECT_THROW(SXPathExpression::Compile(u"//a")->Evaluate(nullptr), SXPathError);
    SXPathEvaluator evaluator;
    const auto expr = evaluator.CreateExpression(u"//a");
    EXPECT_THROW(evaluator.Evaluate(*expr, doc, 2), SXPathError);
    EXPECT_EQ(evaluator.Evaluate(*expr, doc, SXPathEvaluator::kFirstOrderedNodeType)->GetSnapshotLength(), 1u);
}

TEST_F(XPathTest, LiteralsCannotChangeTheQuery)
{
    DOMNode* doc = Parse(
        R"(<r><i n="plain"/><i n="it's"/><i n='say "hi"'/><i n="both &quot;'"/><i n="x&quot; or &quot;1&quot;=&quot;1"/></r>)");
    const char16_t* values[] = {u"plain", u"it's", u"say \"hi\"", u"both \"'", u"x\" or \"1\"=\"1",
                                u"\"",    u"'",    u"",           u"\"'\"'"};
    for (const char16_t* value : values) {
        const std::u16string query = u"/r/i[@n=" + SXPathExpression::MakeLiteral(value) + u"]";
        const auto nodes = SXPathExpression::Compile(query)->SelectNodes(doc);
        size_t expected = 0;
        for (auto* n = doc->getFirstChild()->getFirstChild(); n; n = n->getNextSibling())
            expected += std::u16string(static_cast<xercesc::DOMElement*>(n)->getAttribute(u"n")) == value;
        EXPECT_EQ(nodes.size(), expected) << testing::PrintToString(query);
        for (DOMNode* n : nodes)
            EXPECT_EQ(std::u16string(static_cast<xercesc::DOMElement*>(n)->getAttribute(u"n")), value);
        EXPECT_EQ(
            SXPathEvaluator::ToString(SXPathExpression::Compile(SXPathExpression::MakeLiteral(value))->Evaluate(doc)),
            value);
    }
}
