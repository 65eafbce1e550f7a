<?xml version="1.0" encoding="UTF-8"?>
<!-- The cue sheet as plain text: one block of lines per piece of music. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:variable name="nl"><xsl:text>&#10;</xsl:text></xsl:variable>
  <xsl:template match="/cuesheet">
    <xsl:value-of select="concat(title, ': ', ProjectProperties/Project, $nl)"/>
    <xsl:value-of select="concat(ProjectProperties/Date, $nl)"/>
    <xsl:value-of select="concat('Project length ', ProjectProperties/ProjectLength, ', music ', ProjectProperties/TotalAudioLength, $nl)"/>
    <xsl:if test="string(ProjectProperties/VideoFile)">
      <xsl:value-of select="concat('Video: ', ProjectProperties/VideoFile, $nl)"/>
    </xsl:if>
    <xsl:if test="string(ProjectProperties/AdditionalInfo1)">
      <xsl:value-of select="concat($nl, ProjectProperties/AdditionalInfo1, $nl)"/>
    </xsl:if>
    <xsl:value-of select="concat($nl, AudioBlocksDescriptionsTitle, $nl)"/>
    <xsl:for-each select="Elements/Element">
      <xsl:value-of select="concat($nl, BlockNumber, '. ', @name)"/>
      <xsl:if test="string(variation)"><xsl:value-of select="concat(' (', variation, ')')"/></xsl:if>
      <xsl:if test="string(@CueID)"><xsl:value-of select="concat(' [', @CueID, ']')"/></xsl:if>
      <xsl:value-of select="concat($nl, '   start ', start, '  length ', length, $nl)"/>
      <xsl:for-each select="Composer">
        <xsl:value-of select="concat('   Composer: ', @name)"/>
        <xsl:if test="string(@affiliation)"><xsl:value-of select="concat(' (', @affiliation, ')')"/></xsl:if>
        <xsl:value-of select="concat(' ', @ComposerShare, $nl)"/>
      </xsl:for-each>
      <xsl:for-each select="Publisher">
        <xsl:value-of select="concat('   Publisher: ', @name)"/>
        <xsl:if test="string(@affiliation)"><xsl:value-of select="concat(' (', @affiliation, ')')"/></xsl:if>
        <xsl:value-of select="concat(' ', @PublisherShare, $nl)"/>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
