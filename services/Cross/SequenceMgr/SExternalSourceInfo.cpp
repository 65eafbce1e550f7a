/*
 * Stores and compares the origin of a project's sequence. Serialize works in two different places:
 * reading takes the values from the given node itself, while writing first creates a child element
 * under it and fills that.
 */
#include "SExternalSourceInfo.h"

#include "REVOBase.h"

void SExternalSourceInfo::Clear()
{
    m_ProjectName.Clear();
    m_SourceFile.Reset();
    m_SequenceName.Clear();
    m_SourceApplication.Clear();
    m_TargetID.Clear();
}

// The source files are compared by path text, so two spellings of one location count as different.
bool SExternalSourceInfo::operator==(const SExternalSourceInfo& other) const
{
    return m_ProjectName == other.m_ProjectName && m_SourceFile.GetPath() == other.m_SourceFile.GetPath() &&
           m_SequenceName == other.m_SequenceName && m_SourceApplication == other.m_SourceApplication &&
           m_TargetID == other.m_TargetID;
}

bool SExternalSourceInfo::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, int32_t /*version*/)
{
    if (xml == nullptr || node == nullptr)
        return false;
    if (read) {
        SStDefaultNode defaultNode(xml, node);
        m_ProjectName = xml->GetAttributeString(SString(u"ProjectName"));
        const SString path = xml->GetAttributeString(SString(u"SourceFile"));
        // An empty path resets the spec instead of building one from empty text, which also clears
        // a file left from an earlier read.
        if (path.IsEmpty())
            m_SourceFile.Reset();
        else
            m_SourceFile = SFileSpec(path, false);
        m_SequenceName = xml->GetAttributeString(SString(u"SequenceName"));
        m_SourceApplication = xml->GetAttributeString(SString(u"SourceApplication"));
        m_TargetID = xml->GetAttributeString(SString(u"TargetID"));
        return true;
    }
    xercesc::DOMNode* element = xml->CreateNode(SString(u"ExternalSource"), node);
    if (element == nullptr)
        return false;
    SStDefaultNode defaultNode(xml, element);
    // The chain stops at the first attribute that fails, with the ones before it already set on
    // the new element.
    return xml->SetAttributeString(SString(u"ProjectName"), m_ProjectName) &&
           xml->SetAttributeString(SString(u"SequenceName"), m_SequenceName) &&
           xml->SetAttributeString(SString(u"SourceApplication"), m_SourceApplication) &&
           xml->SetAttributeString(SString(u"SourceFile"), m_SourceFile.GetPath()) &&
           xml->SetAttributeString(SString(u"TargetID"), m_TargetID);
}
