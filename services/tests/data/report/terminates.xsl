<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/cuesheet">
    <xsl:if test="Elements/Element"><xsl:message terminate="yes">a cue sheet with music</xsl:message></xsl:if>
  </xsl:template>
</xsl:stylesheet>
