#include "SFileOpsBase.h"

#include "SFolder.h"
#include "SVolume.h"

SFileOpsBase::SFileOpsBase(const std::vector<SFileSpec>& list) : m_List(list) {}

SFileOpsBase::SFileOpsBase(const SFileSpec& spec)
{
    SFileOpsBase::Set(spec);
}

int32_t SFileOpsBase::Set(const std::vector<SFileSpec>& list)
{
    m_List = list;
    return 0;
}

int32_t SFileOpsBase::Set(const SFileSpec& spec)
{
    m_List.clear();
    if (!spec.IsValid())
        return 0;
    if (spec.IsFile())
        m_List.push_back(spec);
    else
        SFolder(spec).GetFiles(m_List, false);
    return 0;
}

int32_t SFileOpsBase::VantrelMove(const SFileSpec& destination, const SString& title, void* owner)
{
    if (m_List.empty())
        return 0;
    const SFileSpec folder = destination.GetSpecNoFileName();
    if (SVolume(folder).GetID() == SVolume(m_List.front()).GetID())
        return Move(folder, title, owner);
    const int32_t result = Copy(destination, title, owner);
    if (result != 0)
        return result;
    return Delete(owner);
}
