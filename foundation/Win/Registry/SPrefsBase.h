// SPrefsBase: the interface of a store of typed, named settings values.
//
// The settings classes of the core services reach their values only through these
// operations, so a subclass of the store may change how values are kept.
#pragma once

#include <cstdint>

class SString;
class SRect;
class SColor;
class SDataBlock;

class SPrefsBase {
public:
    virtual ~SPrefsBase() = default;
    virtual void Flush() {}

    virtual bool SetIntegerValue(const SString& name, int32_t value) = 0;
    virtual int32_t GetIntegerValue(const SString& name) const = 0;
    virtual bool SetDoubleValue(const SString& name, double value) = 0;
    virtual double GetDoubleValue(const SString& name) const = 0;
    virtual bool SetBooleanValue(const SString& name, bool value) = 0;
    virtual int16_t GetBooleanValue(const SString& name) const = 0;
    virtual bool SetRectValue(const SString& name, const SRect& value) = 0;
    virtual SRect GetRectValue(const SString& name) const = 0;
    virtual bool SetStringValue(const SString& name, const SString& value) = 0;
    virtual SString GetStringValue(const SString& name) const = 0;
    virtual bool SetBinaryValue(const SString& name, const SDataBlock& value) = 0;
    virtual SDataBlock GetBinaryValue(const SString& name) const = 0;
    virtual bool SetSColorValue(const SString& name, const SColor& value) = 0;
    virtual SColor GetSColorValue(const SString& name) const = 0;
    virtual void Purge() = 0;

protected:
    SPrefsBase() = default;
    SPrefsBase(const SPrefsBase&) = default;
    SPrefsBase& operator=(const SPrefsBase&) = default;
};
