// Typed access to the user data of a movie-like object (a movie or a track):
// longs are stored as 4 big-endian bytes, strings as their 8-bit text without
// a terminator, atom containers in their published byte layout. Index 1 is
// the first item of a type. The holder answers TheUserData; without user data
// (null) every read gives its neutral value and every write -50.
#pragma once

#include <cstdint>
#include <memory>

class SAtomContainer;
class SString;
class SUserData;

class SUserDataMixin {
public:
    virtual ~SUserDataMixin() = default;
    virtual SUserData* TheUserData() const = 0;

    // 0 for a missing item and for one shorter than 4 bytes.
    long GetUserDataLong(uint32_t type) const;
    // Replaces the first item of the type (adds it when there is none).
    void SetUserDataLong(long value, uint32_t type);
    // The first item's text up to its first zero byte; false when there is none.
    bool GetUserDataString(SString& out, uint32_t type) const;
    // Adds a further item; an earlier item of the type stays first.
    void SetUserDataString(const SString& text, uint32_t type);
    // The first item of the type read as an atom container (owned by the
    // caller); null when it is missing or its bytes are damaged.
    std::unique_ptr<SAtomContainer> RetrieveContainer(uint32_t type) const;
    // The same, telling a missing item (kResNotFoundErr) from damaged bytes
    // (kInvalidAtomContainerErr); 0 with the container.
    short RetrieveContainer(uint32_t type, std::unique_ptr<SAtomContainer>& container) const;
    // Adds the container's bytes as a further item; the caller keeps it.
    short StoreContainer(uint32_t type, const SAtomContainer& container);
    // Removes the first item of the type; -192 when there is none.
    short RemoveUserDataType(uint32_t type);
};
