#include "SLocationInfo.h"

bool SLocationInfo::IsAcceptableAsDefaultFolder() const
{
    if (IsCommon())
        return true;
    return !m_Temporary && m_Writable;
}

void SLocationInfo::SetFolder(const SFileSpec& folder)
{
    m_Folder = folder;
    m_Online = folder.Exists();
    m_Writable = m_Online && folder.IsWritable();
}
