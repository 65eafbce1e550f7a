#include "SElementFactory.h"

#include "SElementBase.h"

#include <map>

namespace {
std::map<uint32_t, SElementFactory::Maker>& Makers()
{
    static std::map<uint32_t, SElementFactory::Maker> makers;
    return makers;
}
} // namespace

boost::shared_ptr<SElementBase> SElementFactory::Create(uint32_t type)
{
    const auto found = Makers().find(type);
    if (found == Makers().end())
        return {};
    return found->second();
}

void SElementFactory::Register(uint32_t type, Maker maker)
{
    if (maker == nullptr)
        Makers().erase(type);
    else
        Makers()[type] = maker;
}

bool SElementFactory::IsRegistered(uint32_t type)
{
    return Makers().count(type) != 0;
}
