// Shared by the fuzz targets that read their input as a stored XML document.
#pragma once

#include "FuzzXML.h"
#include "REVODatabase.h"

#include <cstddef>
#include <cstdint>

namespace tf::fuzz {

// Reads the input into db as the program reads a document from outside, with
// the load errors kept out of the log. False when the XML library cannot
// start, the input is over 1 MiB or it is no well-formed document.
inline bool ImportDocument(REVODatabase& db, const uint8_t* data, size_t size)
{
    if (!StartXML() || size > (1u << 20))
        return false;
    db.SetShowLoadErrors(false);
    return db.ImportXMLString(data, static_cast<uint32_t>(size));
}

} // namespace tf::fuzz
