#include "SAtomBase.h"

#include "SMovieErrors.h"

#include <new>

SAtomBase::SAtomBase(const SAtomBase& other) : m_Container(other.m_Container), m_Atom(other.m_Atom), m_Owns(false) {}

SAtomBase& SAtomBase::operator=(const SAtomBase& other)
{
    if (this != &other)
        Set(other);
    return *this;
}

SAtomBase::~SAtomBase()
{
    DisposeContainer();
}

void SAtomBase::SetContainer(QTAtomContainer container, bool owns)
{
    if (container != m_Container) {
        if (m_Owns)
            delete m_Container;
        m_Container = container;
        m_Atom = SAtomContainer::kRoot;
    }
    m_Owns = owns && container != nullptr;
}

void SAtomBase::SetAtom(long atom)
{
    m_Atom = QTAtom(atom);
}

void SAtomBase::Set(const SAtomBase& other)
{
    const QTAtom atom = other.m_Atom;
    SetContainer(other.m_Container, false);
    SetAtom(atom);
}

short SAtomBase::NewContainer()
{
    auto* container = new (std::nothrow) SAtomContainer;
    if (!container)
        return SMovieErrors::kMemFullErr;
    SetContainer(container, true);
    return SMovieErrors::kNoErr;
}

void SAtomBase::DisposeContainer()
{
    if (m_Owns)
        delete m_Container;
    m_Container = nullptr;
    m_Atom = SAtomContainer::kRoot;
    m_Owns = false;
}

QTAtomContainer SAtomBase::HandOffContainer()
{
    m_Owns = false;
    return m_Container;
}

std::unique_ptr<SAtomContainer> SAtomBase::CopyContainer() const
{
    return m_Container ? m_Container->CopyAtom(SAtomContainer::kRoot) : nullptr;
}

std::unique_ptr<SAtomContainer> SAtomBase::CopyCurrentAtom() const
{
    return m_Container ? m_Container->CopyAtom(m_Atom) : nullptr;
}

QTAtomType SAtomBase::GetAtomType() const
{
    return m_Container ? m_Container->GetType(m_Atom) : 0;
}

QTAtomID SAtomBase::GetAtomID() const
{
    return m_Container ? m_Container->GetID(m_Atom) : 0;
}

void SAtomBase::SetAtomID(long id)
{
    if (m_Container)
        m_Container->SetID(m_Atom, QTAtomID(id));
}
