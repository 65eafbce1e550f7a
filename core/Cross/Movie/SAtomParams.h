// Typed parameters under the current atom of a container: a parameter is a
// child atom addressed by its four-character type and 1-based index.
//
// Every setter appends a new child (never replaces one of the same type).
// Encodings of the leaf bytes, the layout of the older project files:
//   long, bool   4 bytes, signed big-endian (bool: 1 or 0; any non-zero reads true)
//   short        2 bytes, signed big-endian (read only)
//   double       8 bytes, IEEE 754 little-endian
//   range        start and end, each 4 bytes big-endian, in 1/44100 s
//   rectangle    top, left, bottom, right, 4 bytes big-endian each
//   string       the 8-bit text, no terminator
//   handle/alias the raw bytes of a memory handle
// A getter whose parameter is missing, or too short to hold its value,
// answers the neutral value (0, false, empty); a range or rectangle of any
// other size is ignored. Results are 0 or a negative code (-50 for a missing
// container or a null handle). One thread at a time.
#pragma once

#include "SAtomBase.h"
#include "SRangeTime.h"
#include "SRect.h"

class SString;

class SAtomParams : public SAtomBase {
public:
    // The application's format version written by AddAppVersionTag.
    static constexpr long kAppVersion = 0x00020000;
    static constexpr QTAtomType kAppVersionTag = 0x56727341;       // 'VrsA'
    static constexpr QTAtomType kContainerVersionTag = 0x56727343; // 'VrsC'

    SAtomParams() = default;
    SAtomParams(const SAtomParams& other) = default;
    SAtomParams& operator=(const SAtomParams& other) = default;
    ~SAtomParams() override = default;

    virtual void LogObject();

    QTAtom GetParamAtom(QTAtomType type, long index = 1) const;
    long HasParamType(QTAtomType type) const;
    bool HasParams() const;
    bool IsEmpty() const { return !HasParams(); }
    QTAtomType FirstParamType() const;
    QTAtomType NextParamType(QTAtomType type) const;

    // A new empty child (0 when it cannot be made).
    QTAtom AddParamAtom(QTAtomType type);
    short AddParamData(QTAtomType type, const void* data, long size);
    // The leaf data (valid until the container changes) or null.
    const char* GetParamData(QTAtomType type, long index, long* size) const;
    void RemoveParam(QTAtomType type, long index = 1);

    // The current atom's own data.
    const char* GetData(long* size) const;
    short SetData(const void* data, long size);
    bool HasData() const;

    short SetLongParam(QTAtomType type, long value);
    long GetLongParam(QTAtomType type, long index = 1) const;
    short GetShortParam(QTAtomType type, long index = 1) const;
    short SetBoolParam(QTAtomType type, bool value);
    bool GetBoolParam(QTAtomType type, long index = 1) const;
    short SetDoubleParam(QTAtomType type, double value);
    double GetDoubleParam(QTAtomType type, long index = 1) const;
    short SetRangeParam(QTAtomType type, const SRangeTime& range);
    SRangeTime GetRangeParam(QTAtomType type, long index = 1) const;
    short SetRectParam(QTAtomType type, const SRect& rect);
    SRect GetRectParam(QTAtomType type, long index = 1) const;
    short SetStringParam(QTAtomType type, const SString& text);
    // The text of the parameter; cleared when it is missing or empty. True
    // when the parameter held text.
    bool GetStringParam(QTAtomType type, SString& text, long index = 1) const;
    // A null handle gives -50 and stores nothing.
    short SetHandleParam(QTAtomType type, char** handle);
    // A new memory handle (SMemoryHandle, owned by the caller) holding a copy
    // of the bytes; null when the parameter is missing or empty.
    char** GetHandleParam(QTAtomType type, long index = 1) const;
    short SetAliasParam(QTAtomType type, char** alias) { return SetHandleParam(type, alias); }
    char** GetAliasParam(QTAtomType type, long index = 1) const { return GetHandleParam(type, index); }

    // The version tags replace an earlier tag of their type under the current
    // atom. GetContainerVersionTag moves the cursor to the root first.
    short AddAppVersionTag();
    short AddContainerVersionTag(long version);
    long GetAppVersionTag() const;
    long GetContainerVersionTag();

    // A short description for diagnostics: "HasData", "HasParams", a space.
    void GetSayString(SString& text) const;
};
