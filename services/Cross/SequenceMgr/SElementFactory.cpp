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

SElementFactory::Maker SElementFactory::Register(uint32_t type, Maker maker)
{
    const auto found = Makers().find(type);
    const Maker previous = found != Makers().end() ? found->second : nullptr;
    if (maker == nullptr)
        Makers().erase(type);
    else
        Makers()[type] = maker;
    return previous;
}

bool SElementFactory::IsRegistered(uint32_t type)
{
    return Makers().count(type) != 0;
}
