#include "SUserDataMixin.h"

#include "SAtomContainer.h"
#include "SBigEndian.h"
#include "SMovieErrors.h"
#include "SString.h"
#include "SUserData.h"

#include <algorithm>

long SUserDataMixin::GetUserDataLong(uint32_t type) const
{
    const SUserData* ud = TheUserData();
    const SUserData::Bytes* item = ud ? ud->GetItem(type, 1) : nullptr;
    return item && item->size() >= 4 ? long(int32_t(SBigEndian::Get32(item->data()))) : 0;
}

void SUserDataMixin::SetUserDataLong(long value, uint32_t type)
{
    if (SUserData* ud = TheUserData()) {
        SUserData::Bytes bytes(4);
        SBigEndian::Put32(bytes.data(), uint32_t(int32_t(value)));
        ud->SetItem(type, 1, std::move(bytes));
    }
}

bool SUserDataMixin::GetUserDataString(SString& out, uint32_t type) const
{
    const SUserData* ud = TheUserData();
    const SUserData::Bytes* item = ud ? ud->GetItem(type, 1) : nullptr;
    if (!item)
        return false;
    const auto end = std::find(item->begin(), item->end(), uint8_t(0));
    const std::string text(item->begin(), end);
    out.AssignCString(text.c_str(), int32_t(text.size()));
    return true;
}

void SUserDataMixin::SetUserDataString(const SString& text, uint32_t type)
{
    if (SUserData* ud = TheUserData()) {
        const auto* p = reinterpret_cast<const uint8_t*>(text.GetCString());
        ud->AddItem(type, SUserData::Bytes(p, p + text.Length()));
    }
}

std::unique_ptr<SAtomContainer> SUserDataMixin::RetrieveContainer(uint32_t type) const
{
    const SUserData* ud = TheUserData();
    const SUserData::Bytes* item = ud ? ud->GetItem(type, 1) : nullptr;
    return item ? SAtomContainer::Parse(item->data(), item->size()) : nullptr;
}

short SUserDataMixin::RetrieveContainer(uint32_t type, std::unique_ptr<SAtomContainer>& container) const
{
    container.reset();
    const SUserData* ud = TheUserData();
    const SUserData::Bytes* item = ud ? ud->GetItem(type, 1) : nullptr;
    if (!item)
        return SMovieErrors::kResNotFoundErr;
    container = SAtomContainer::Parse(item->data(), item->size());
    return container ? SMovieErrors::kNoErr : SMovieErrors::kInvalidAtomContainerErr;
}

short SUserDataMixin::StoreContainer(uint32_t type, const SAtomContainer& container)
{
    SUserData* ud = TheUserData();
    if (!ud)
        return SMovieErrors::kParamErr;
    ud->AddItem(type, container.Flatten());
    return SMovieErrors::kNoErr;
}

short SUserDataMixin::RemoveUserDataType(uint32_t type)
{
    SUserData* ud = TheUserData();
    if (!ud)
        return SMovieErrors::kParamErr;
    return ud->RemoveItem(type, 1) ? SMovieErrors::kNoErr : SMovieErrors::kResNotFoundErr;
}
