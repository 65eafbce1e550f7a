#include "STempestoSupport.h"

STempestoSupport& STempestoSupport::operator=(const STempestoSupport& other)
{
    m_CueSubChanged = true;
    if (this == &other)
        return *this;
    m_SearchText = other.m_SearchText;
    m_SelectedScopes = other.m_SelectedScopes;
    m_Search1Type = other.m_Search1Type;
    m_Search1Value = other.m_Search1Value;
    m_Search2Type = other.m_Search2Type;
    m_Search2Value = other.m_Search2Value;
    m_SelectedCueID = other.m_SelectedCueID;
    m_ScopeSubList = other.m_ScopeSubList;
    m_Search1SubList = other.m_Search1SubList;
    m_Search2SubList = other.m_Search2SubList;
    return *this;
}

bool STempestoSupport::operator==(const STempestoSupport& other) const
{
    return m_SearchText == other.m_SearchText && m_SelectedScopes == other.m_SelectedScopes &&
           m_Search1Type == other.m_Search1Type && m_Search1Value == other.m_Search1Value &&
           m_Search2Type == other.m_Search2Type && m_Search2Value == other.m_Search2Value;
}

void STempestoSupport::Clear()
{
    m_CueSubChanged = true;
    m_SearchText.Clear();
    m_SelectedScopes.clear();
    m_ScopeSubList.clear();
    m_Search1SubList.clear();
    m_Search2SubList.clear();
    m_Search1Type = kQueryNone;
    m_Search1Value = 0;
    m_Search2Type = kQueryNone;
    m_Search2Value = 0;
    m_SelectedCueID = 0;
}

SCueIdList* STempestoSupport::GetCueSubList()
{
    m_CueSubChanged = false;
    if (m_Search2Value > 0 || !m_Search2SubList.empty() || !m_SearchText.IsEmpty())
        return &m_Search2SubList;
    if (m_Search1Value > 0 || !m_Search1SubList.empty())
        return &m_Search1SubList;
    return &m_ScopeSubList;
}
