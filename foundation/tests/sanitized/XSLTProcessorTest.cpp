// XSLT transforms by file: the result replaces the output file; a failed
// transform reports false and leaves the output path as it was.
#include "SFileSpec.h"
#include "SXSLTProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* kSheet = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/CueSheet">
    <html><body><h1><xsl:value-of select="@title"/></h1>
      <xsl:for-each select="Cue[@used='true']"><p><xsl:value-of select="position()"/>. <xsl:value-of select="Name"/></p></xsl:for-each>
    </body></html>
  </xsl:template>
</xsl:stylesheet>)XSL";

const char* kSource = R"(<?xml version="1.0" encoding="UTF-8"?>
<CueSheet title="Night &amp; Day">
  <Cue used="true"><Name>Opening</Name></Cue>
  <Cue used="false"><Name>Unused</Name></Cue>
  <Cue used="true"><Name>Caf&#233;</Name></Cue>
</CueSheet>)";

class XSLTProcessorTest : public ::testing::Test {
protected:
    SFileSpec Spec(const std::string& name) const { return SFileSpec(SString::FromUTF8((m_Dir / name).string())); }
    void Write(const std::string& name, const std::string& text) const { tf::test::WriteFileBytes(m_Dir / name, text); }
    std::string Read(const std::string& name) const { return tf::test::ReadFileBytes(m_Dir / name); }

    tf::test::ScopedTempDir m_Dir;
    SXSLTProcessor m_Processor;
};

} // namespace

TEST_F(XSLTProcessorTest, TransformReplacesTheOutput)
{
    Write("report.xml", kSource);
    Write("report.xsl", kSheet);
    Write("report.html", std::string(5000, 'x'));
    ASSERT_TRUE(m_Processor.Process(Spec("report.xml"), Spec("report.xsl"), Spec("report.html")));
    const std::string html = Read("report.html");
    EXPECT_EQ(html.find('x'), std::string::npos); // replaced, not appended to
    EXPECT_NE(html.find("<h1>Night &amp; Day</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>1. Opening</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>2. Caf\xc3\xa9</p>"), std::string::npos) << html;
    EXPECT_EQ(html.find("Unused"), std::string::npos);
}

TEST_F(XSLTProcessorTest, FailuresLeaveTheOutputAlone)
{
    Write("report.xml", kSource);
    Write("report.xsl", kSheet);
    Write("broken.xml", "<CueSheet><Cue></CueSheet>");
    Write("broken.xsl", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                        "<xsl:template match=\"/\"><xsl:value-of select=\"(\"/></xsl:template></xsl:stylesheet>");
    Write("not-a-sheet.xsl", "<html/>");
    Write("writes.xsl", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                        "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                        "<xsl:template match=\"/\"><exsl:document href=\"" +
                            (m_Dir / "escaped.txt").string() + "\">x</exsl:document></xsl:template></xsl:stylesheet>");
    Write("old.html", "previous page");

    struct Case {
        const char* xml;
        const char* sheet;
    };
    const Case cases[] = {
        {"missing.xml", "report.xsl"}, {"report.xml", "missing.xsl"},     {"broken.xml", "report.xsl"},
        {"report.xml", "broken.xsl"},  {"report.xml", "not-a-sheet.xsl"}, {"report.xml", "writes.xsl"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(m_Processor.Process(Spec(c.xml), Spec(c.sheet), Spec("old.html"))) << c.xml << " " << c.sheet;
        EXPECT_EQ(Read("old.html"), "previous page") << c.xml << " " << c.sheet;
        EXPECT_FALSE(m_Processor.Process(Spec(c.xml), Spec(c.sheet), Spec("new.html")));
        EXPECT_FALSE(std::filesystem::exists(m_Dir / "new.html"));
    }
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "escaped.txt"));
}
