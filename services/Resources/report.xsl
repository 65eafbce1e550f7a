<?xml version="1.0" encoding="UTF-8"?>
<!-- The report as a page: the project's properties, then one row per piece of music. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/cuesheet">
    <html>
      <head><title><xsl:value-of select="title"/> - <xsl:value-of select="ProjectProperties/Project"/></title></head>
      <body>
        <h1><xsl:value-of select="title"/></h1>
        <xsl:apply-templates select="ProjectProperties"/>
        <h2><xsl:value-of select="AudioBlocksDescriptionsTitle"/></h2>
        <table border="1" cellpadding="4" cellspacing="0">
          <tr><th>#</th><th>Music</th><th>Cue ID</th><th>Start</th><th>Length</th><th>Version</th></tr>
          <xsl:for-each select="Elements/Element">
            <tr>
              <td><xsl:value-of select="BlockNumber"/></td>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:value-of select="@CueID"/></td>
              <td><xsl:value-of select="start"/></td>
              <td><xsl:value-of select="length"/></td>
              <td><xsl:value-of select="variation"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="ProjectProperties">
    <table>
      <tr><td>Project</td><td><xsl:value-of select="Project"/></td></tr>
      <tr><td>Date</td><td><xsl:value-of select="Date"/></td></tr>
      <tr><td>File</td><td><xsl:value-of select="URL"/></td></tr>
      <tr><td>Project length</td><td><xsl:value-of select="ProjectLength"/></td></tr>
      <tr><td>Music length</td><td><xsl:value-of select="TotalAudioLength"/></td></tr>
      <tr><td>Video</td><td><xsl:value-of select="VideoFile"/></td></tr>
    </table>
    <p style="white-space: pre-wrap"><xsl:value-of select="AdditionalInfo1"/></p>
  </xsl:template>
</xsl:stylesheet>
