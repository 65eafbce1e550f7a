#include "SStringBase.h"

#include "SString.h"

SStringBase::~SStringBase() = default;

char* SStringBase::NewNarrowCache(size_t bytes) const
{
    m_pNarrow.reset();
    m_pNarrow = std::make_unique<char[]>(bytes);
    return m_pNarrow.get();
}

SString SStringBase::TrimUniqueSuffix() const
{
    SString copy(std::u16string_view(c_str(), Length()));
    const uint32_t length = Length();
    if (length < 4 || GetCharAtIndex(length - 1) != u')')
        return copy;
    const int32_t p = copy.ReverseFind(u'(');
    if (p < 1 || static_cast<uint32_t>(p) > length - 3)
        return copy;
    for (uint32_t i = static_cast<uint32_t>(p) + 1; i <= length - 2; ++i) {
        const char16_t c = GetCharAtIndex(i);
        if (c < u'0' || c > u'9')
            return copy;
    }
    uint32_t n = static_cast<uint32_t>(p);
    if (GetCharAtIndex(n - 1) == u' ')
        --n;
    return copy.Left(n);
}
