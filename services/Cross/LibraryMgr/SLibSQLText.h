// Texts shared by the statements of the library database: LIKE patterns that match a text as it stands, and
// lists of ids formatted from the numbers alone.
#pragma once

#include <string>
#include <vector>

#include "SString.h"

namespace libsql {

// A text compared with LIKE ... ESCAPE '\' as a plain text: its wildcards and the escape character stand
// for themselves.
inline SString LikeLiteral(const SString& text)
{
    SString escaped = text;
    escaped.ReplaceAll(u"\\", u"\\\\");
    escaped.ReplaceAll(u"%", u"\\%");
    escaped.ReplaceAll(u"_", u"\\_");
    return escaped;
}

// "1,2,3)": the list of a statement that ends in "IN (", formatted from the numbers alone.
inline std::string IdListClose(const std::vector<long>& ids)
{
    std::string list;
    for (const long id : ids) {
        if (!list.empty())
            list += ',';
        list += std::to_string(id);
    }
    return list + ")";
}

} // namespace libsql
