// SVolumeBase: the interface of a disk volume (name, id, capacity, free space,
// signature, read-only state, drive kind, presence). SVolume is its implementation.
#pragma once

#include "SString.h"

#include <cstdint>

class SFileSpec;
class SVolume;

class SVolumeBase {
public:
    virtual ~SVolumeBase() = default;

    virtual bool operator==(const SVolume& other) const = 0;
    virtual SString GetName() const = 0;
    virtual SString GetID() const = 0;
    virtual uint64_t Capacity() const = 0;
    virtual SString GetSignature() const = 0;
    virtual uint64_t FreeSpace() const = 0;
    virtual bool IsCDRom() const = 0;
    virtual bool IsAudioCD() const = 0;
    virtual SFileSpec GetRootDirectory() const = 0;
    virtual bool GetReadOnly(bool* readOnly, bool* second) const = 0;
    virtual bool IsEjected() const = 0;
    virtual bool IsEjectable() const = 0;
    virtual bool IsSharable() const = 0;
    virtual bool IsOnline() const = 0;
    virtual bool IsNetwork() const = 0;
    virtual bool IsValid() const = 0;

    bool operator!=(const SVolume& other) const;

protected:
    SVolumeBase() = default;
    SVolumeBase(const SVolumeBase&) = default;
    SVolumeBase& operator=(const SVolumeBase&) = default;
};
