// SElementFactory: makes elements by type, for the project file reader and
// for tracks that create elements.
//
// Each element class registers its maker for its type (Register); Create
// gives an empty pointer for a type that has no maker, so a file naming an
// element kind this build does not know is refused by its reader rather than
// read wrongly.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>

class SElementBase;

class SElementFactory {
public:
    using Maker = boost::shared_ptr<SElementBase> (*)();

    // A new, default-constructed element of the type; empty when none is
    // registered for it.
    static boost::shared_ptr<SElementBase> Create(uint32_t type);
    // Sets the maker of a type (replacing any); null removes it. Returns the
    // maker it replaced (null when none), so that a stand-in can put it back.
    static Maker Register(uint32_t type, Maker maker);
    static bool IsRegistered(uint32_t type);
};
