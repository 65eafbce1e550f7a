// A cursor into one atom container (SAtomContainer): the container and the
// current atom (0 is the root).
//
// Ownership: exactly one object owns a container and deletes it when it lets
// go of it (another container set, DisposeContainer, destruction). Copies,
// assignment and Set make non-owning views of the source's container and
// atom; a view must not outlive the owner. HandOffContainer passes ownership
// to the caller. One thread at a time.
#pragma once

#include "SAtomContainer.h"

#include <memory>

using QTAtomContainer = SAtomContainer*;

class SAtomBase {
public:
    SAtomBase() = default;
    SAtomBase(const SAtomBase& other);
    SAtomBase& operator=(const SAtomBase& other);
    virtual ~SAtomBase();

    // Takes the container; a different container held before is let go first
    // (deleted when owned) and the atom goes back to the root. The owning flag
    // becomes owns in every case.
    virtual void SetContainer(QTAtomContainer container, bool owns);
    virtual void SetAtom(long atom);
    // A non-owning view of the other's container and atom.
    virtual void Set(const SAtomBase& other);

    // A new, empty, owned container; 0, or -108 when the memory cannot be had.
    short NewContainer();
    void DisposeContainer();
    // Gives up ownership: the caller now owns the returned container.
    QTAtomContainer HandOffContainer();
    // New containers (owned by the caller) holding a copy of the whole
    // container or of the current atom's subtree; null without a container.
    std::unique_ptr<SAtomContainer> CopyContainer() const;
    std::unique_ptr<SAtomContainer> CopyCurrentAtom() const;

    long Atom() const { return m_Atom; }
    QTAtomContainer Container() const { return m_Container; }
    bool OwnsContainer() const { return m_Owns; }
    QTAtomType GetAtomType() const;
    QTAtomID GetAtomID() const;
    void SetAtomID(long id);

protected:
    QTAtomContainer m_Container = nullptr;
    QTAtom m_Atom = SAtomContainer::kRoot;
    bool m_Owns = false;
};
