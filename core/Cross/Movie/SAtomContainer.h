// A QuickTime atom container: a tree of atoms, each with a four-character
// type and a 32-bit ID, either a parent of child atoms or a leaf holding data
// bytes. It stands where the media platform's container handle stands, and
// reads and writes the container's published byte layout:
//
//   container header: 10 reserved bytes (0), a 16-bit lock count (0);
//   then one root atom of type 'sean' and ID 1;
//   every atom: size (32 bits, header included), type, ID (32 bits),
//   2 reserved bytes, the 16-bit child count, 4 reserved bytes; then its
//   children, or, when it has none, its data.
//
// All numbers are big-endian. Atoms are named by references that stay valid
// until the atom is removed (0 is the root); a child's index is its 1-based
// position among its parent's children of the same type. Parse treats the
// bytes as outside input: every size and count is checked against the bytes
// present and damaged bytes are refused. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

using QTAtom = int32_t;
using QTAtomType = uint32_t;
using QTAtomID = int32_t;

class SAtomContainer {
public:
    static constexpr QTAtom kRoot = 0;
    static constexpr size_t kHeaderSize = 12; // the container's own header
    static constexpr size_t kAtomHeaderSize = 20;
    static constexpr int kMaxDepth = 64; // deeper trees are refused when read

    SAtomContainer();

    bool IsAtom(QTAtom atom) const { return m_Atoms.count(atom) != 0; }
    // 0 for an atom that does not exist.
    QTAtomType GetType(QTAtom atom) const;
    QTAtomID GetID(QTAtom atom) const;
    // -50 when the atom does not exist or is the root.
    short SetID(QTAtom atom, QTAtomID id);

    // Children of every type, and of one type.
    long CountChildren(QTAtom parent) const;
    long CountChildrenOfType(QTAtom parent, QTAtomType type) const;
    // The index-th child (1-based) of the type, 0 when there is none.
    QTAtom FindChildByIndex(QTAtom parent, QTAtomType type, long index) const;
    QTAtom FindChildByID(QTAtom parent, QTAtomType type, QTAtomID id) const;
    // The distinct types of the parent's children in the order they first
    // occur; 0 after the last one (and for a type the parent has no child of).
    QTAtomType FirstChildType(QTAtom parent) const;
    QTAtomType NextChildType(QTAtom parent, QTAtomType type) const;

    // Inserts a child before the index-th child of its type (an index of 0 or
    // past the end appends it after the last child). An ID of 0 asks for a
    // new ID, one above the highest of the siblings of that type. The new
    // atom is stored through newAtom when given. -50 when the parent does not
    // exist or is a leaf holding data; -2021 when the ID is taken.
    short InsertChild(QTAtom parent, QTAtomType type, QTAtomID id, long index, const void* data, long size,
                      QTAtom* newAtom);
    // Replaces a leaf's data; -50 for a missing atom, a parent with children
    // or a negative size.
    short SetData(QTAtom atom, const void* data, long size);
    // The leaf's data (valid until the container changes) and its size; null
    // (size 0) for an atom without data.
    const uint8_t* GetData(QTAtom atom, long* size) const;
    bool HasData(QTAtom atom) const;
    // Removes an atom and its subtree (never the root).
    short RemoveAtom(QTAtom atom);
    short RemoveChildren(QTAtom parent);
    // Exchanges the two atoms' places: each takes the other's type, ID, data
    // and children. -50 when either is missing, is the root, or holds the other.
    short SwapAtoms(QTAtom a, QTAtom b);

    // A new container holding a copy of the atom's subtree under its root (for
    // the root, a copy of the whole container).
    std::unique_ptr<SAtomContainer> CopyAtom(QTAtom atom) const;

    // The published byte layout.
    std::vector<uint8_t> Flatten() const;
    // A container read from bytes; null (and, when asked, -2022 in error)
    // when they are not a whole, undamaged container.
    static std::unique_ptr<SAtomContainer> Parse(const uint8_t* bytes, size_t size, short* error = nullptr);

private:
    struct Atom {
        QTAtomType type = 0;
        QTAtomID id = 0;
        QTAtom parent = kRoot;
        std::vector<QTAtom> children;
        std::vector<uint8_t> data;
    };

    const Atom* Find(QTAtom atom) const;
    Atom* Find(QTAtom atom);
    QTAtom NewAtom(QTAtom parent, QTAtomType type, QTAtomID id);
    bool Holds(QTAtom ancestor, QTAtom atom) const;
    void CopySubtree(const SAtomContainer& from, QTAtom source, QTAtom parent);
    size_t FlatSize(QTAtom atom) const;
    void FlattenAtom(QTAtom atom, std::vector<uint8_t>& out) const;
    bool ParseChildren(const uint8_t* bytes, size_t size, long count, QTAtom parent, int depth);

    std::map<QTAtom, Atom> m_Atoms;
    QTAtom m_Next = 1;
};
