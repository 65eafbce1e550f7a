<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/cuesheet">
    <xsl:value-of select="concat(ProjectProperties/Project, '|', ProjectProperties/AdditionalInfo1, '&#10;')"/>
    <xsl:for-each select="Elements/Element">
      <xsl:value-of select="concat(BlockNumber, '|', @name, '|', @type, '|', @CueID, '|', start, '|', length, '|', variation)"/>
      <xsl:for-each select="Composer">|C <xsl:value-of select="concat(@name, ' ', @affiliation, ' ', @ComposerShare)"/></xsl:for-each>
      <xsl:for-each select="Publisher">|P <xsl:value-of select="concat(@name, ' ', @affiliation, ' ', @PublisherShare)"/></xsl:for-each>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
