<?xml version="1.0" encoding="UTF-8"?>
<!-- The cue sheet as a page: each piece of music with its composers and publishers, their affiliations and shares. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/cuesheet">
    <html>
      <head><title><xsl:value-of select="title"/> - <xsl:value-of select="ProjectProperties/Project"/></title></head>
      <body>
        <h1><xsl:value-of select="title"/>: <xsl:value-of select="ProjectProperties/Project"/></h1>
        <p>
          <xsl:value-of select="ProjectProperties/Date"/><br/>
          Project length <xsl:value-of select="ProjectProperties/ProjectLength"/>,
          music <xsl:value-of select="ProjectProperties/TotalAudioLength"/>
          <xsl:if test="string(ProjectProperties/VideoFile)"><br/>Video: <xsl:value-of select="ProjectProperties/VideoFile"/></xsl:if>
        </p>
        <p style="white-space: pre-wrap"><xsl:value-of select="ProjectProperties/AdditionalInfo1"/></p>
        <table border="1" cellpadding="4" cellspacing="0">
          <tr><th>#</th><th>Title</th><th>Cue ID</th><th>Start</th><th>Length</th><th>Composers</th><th>Publishers</th></tr>
          <xsl:for-each select="Elements/Element">
            <tr>
              <td><xsl:value-of select="BlockNumber"/></td>
              <td><xsl:value-of select="@name"/><xsl:if test="string(variation)"> (<xsl:value-of select="variation"/>)</xsl:if></td>
              <td><xsl:value-of select="@CueID"/></td>
              <td><xsl:value-of select="start"/></td>
              <td><xsl:value-of select="length"/></td>
              <td><xsl:for-each select="Composer"><xsl:call-template name="person"><xsl:with-param name="share" select="@ComposerShare"/></xsl:call-template></xsl:for-each></td>
              <td><xsl:for-each select="Publisher"><xsl:call-template name="person"><xsl:with-param name="share" select="@PublisherShare"/></xsl:call-template></xsl:for-each></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
  <xsl:template name="person">
    <xsl:param name="share"/>
    <xsl:value-of select="@name"/>
    <xsl:if test="string(@affiliation)"> (<xsl:value-of select="@affiliation"/>)</xsl:if>
    <xsl:if test="string($share)"><xsl:text> </xsl:text><xsl:value-of select="$share"/></xsl:if>
    <br/>
  </xsl:template>
</xsl:stylesheet>
