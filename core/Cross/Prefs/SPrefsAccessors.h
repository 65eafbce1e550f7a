// Macros that declare and define the three accessors of a settings key.
//
// A settings class lists its keys once, as X(kind, Stem, "value_name", default),
// and expands the list with these macros: the getter GetStem (the default when the
// value is missing), the setter SetStem (true when the store wrote the value) and
// ResetStem (writes the default). Kinds: Int (int32_t), Bool, Double, String, Rect.
#pragma once

#include "SPrefs.h"

#include <cstdint>

namespace tf_prefs {
using IntType = int32_t;
using BoolType = bool;
using DoubleType = double;
using StringType = SString;
using RectType = SRect;
using IntArg = int32_t;
using BoolArg = bool;
using DoubleArg = double;
using StringArg = const SString&;
using RectArg = const SRect&;

// The missing-value rules of the settings: the store's markers give the default.
inline int32_t ReadInt(const SPrefs& p, const char16_t* key, int32_t def)
{
    const int32_t v = p.GetIntegerValue(SString(key));
    return v == SPrefs::kMissingInteger ? def : v;
}
inline bool ReadBool(const SPrefs& p, const char16_t* key, bool def)
{
    const int16_t v = p.GetBooleanValue(SString(key));
    return v == SPrefs::kMissingBoolean ? def : v == 1;
}
inline double ReadDouble(const SPrefs& p, const char16_t* key, double def)
{
    const double v = p.GetDoubleValue(SString(key));
    return v == SPrefs::kMissingDouble ? def : v;
}
// A missing or empty text gives the default.
inline SString ReadString(const SPrefs& p, const char16_t* key, const char16_t* def)
{
    SString v = p.GetStringValue(SString(key));
    return v.IsEmpty() ? SString(def) : v;
}

// A missing or empty rectangle gives the all-zero one.
inline SRect ReadRect(const SPrefs& p, const char16_t* key, const SRect&)
{
    const SRect r = p.GetRectValue(SString(key));
    return r.IsEmpty() ? SRect() : r;
}

inline bool WriteInt(SPrefs& p, const char16_t* key, int32_t v)
{
    return p.SetIntegerValue(SString(key), v);
}
inline bool WriteBool(SPrefs& p, const char16_t* key, bool v)
{
    return p.SetBooleanValue(SString(key), v);
}
inline bool WriteDouble(SPrefs& p, const char16_t* key, double v)
{
    return p.SetDoubleValue(SString(key), v);
}
inline bool WriteString(SPrefs& p, const char16_t* key, const SString& v)
{
    return p.SetStringValue(SString(key), v);
}
inline bool WriteRect(SPrefs& p, const char16_t* key, const SRect& v)
{
    return p.SetRectValue(SString(key), v);
}
} // namespace tf_prefs

#define TF_PREFS_DECLARE(kind, stem, key, def)                                                                         \
    tf_prefs::kind##Type Get##stem() const;                                                                            \
    bool Set##stem(tf_prefs::kind##Arg value);                                                                         \
    void Reset##stem();

#define TF_PREFS_DEFINE(cls, kind, stem, key, def)                                                                     \
    tf_prefs::kind##Type cls::Get##stem() const                                                                        \
    {                                                                                                                  \
        return tf_prefs::Read##kind(*this, key, def);                                                                  \
    }                                                                                                                  \
    bool cls::Set##stem(tf_prefs::kind##Arg value)                                                                     \
    {                                                                                                                  \
        return tf_prefs::Write##kind(*this, key, value);                                                               \
    }                                                                                                                  \
    void cls::Reset##stem()                                                                                            \
    {                                                                                                                  \
        tf_prefs::Write##kind(*this, key, def);                                                                        \
    }
