// Big-endian numbers in byte buffers, the order of the movie file's boxes, its
// user data and atom containers. The readers take a pointer that the caller
// has checked to hold the bytes they read.
#pragma once

#include <cstdint>

namespace SBigEndian {

inline uint16_t Get16(const uint8_t* p)
{
    return uint16_t((uint16_t(p[0]) << 8) | p[1]);
}
inline uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t Get64(const uint8_t* p)
{
    return (uint64_t(Get32(p)) << 32) | Get32(p + 4);
}
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void Put64(uint8_t* p, uint64_t v)
{
    Put32(p, uint32_t(v >> 32));
    Put32(p + 4, uint32_t(v));
}

} // namespace SBigEndian
