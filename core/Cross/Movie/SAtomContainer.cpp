#include "SAtomContainer.h"

#include "SBigEndian.h"
#include "SMovieErrors.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr QTAtomType kRootType = 0x7365616E; // 'sean'
constexpr QTAtomID kRootID = 1;

} // namespace

SAtomContainer::SAtomContainer()
{
    Atom root;
    root.type = kRootType;
    root.id = kRootID;
    m_Atoms.emplace(kRoot, std::move(root));
}

const SAtomContainer::Atom* SAtomContainer::Find(QTAtom atom) const
{
    const auto it = m_Atoms.find(atom);
    return it == m_Atoms.end() ? nullptr : &it->second;
}

SAtomContainer::Atom* SAtomContainer::Find(QTAtom atom)
{
    const auto it = m_Atoms.find(atom);
    return it == m_Atoms.end() ? nullptr : &it->second;
}

QTAtomType SAtomContainer::GetType(QTAtom atom) const
{
    const Atom* a = Find(atom);
    return a ? a->type : 0;
}

QTAtomID SAtomContainer::GetID(QTAtom atom) const
{
    const Atom* a = Find(atom);
    return a ? a->id : 0;
}

short SAtomContainer::SetID(QTAtom atom, QTAtomID id)
{
    Atom* a = atom == kRoot ? nullptr : Find(atom);
    if (!a)
        return SMovieErrors::kParamErr;
    a->id = id;
    return SMovieErrors::kNoErr;
}

long SAtomContainer::CountChildren(QTAtom parent) const
{
    const Atom* a = Find(parent);
    return a ? long(a->children.size()) : 0;
}

long SAtomContainer::CountChildrenOfType(QTAtom parent, QTAtomType type) const
{
    const Atom* a = Find(parent);
    if (!a)
        return 0;
    return long(
        std::count_if(a->children.begin(), a->children.end(), [&](QTAtom c) { return m_Atoms.at(c).type == type; }));
}

QTAtom SAtomContainer::FindChildByIndex(QTAtom parent, QTAtomType type, long index) const
{
    const Atom* a = Find(parent);
    if (!a || index < 1)
        return 0;
    for (QTAtom c : a->children)
        if (m_Atoms.at(c).type == type && --index == 0)
            return c;
    return 0;
}

QTAtom SAtomContainer::FindChildByID(QTAtom parent, QTAtomType type, QTAtomID id) const
{
    const Atom* a = Find(parent);
    if (!a)
        return 0;
    for (QTAtom c : a->children) {
        const Atom& child = m_Atoms.at(c);
        if (child.type == type && child.id == id)
            return c;
    }
    return 0;
}

QTAtomType SAtomContainer::FirstChildType(QTAtom parent) const
{
    const Atom* a = Find(parent);
    return a && !a->children.empty() ? m_Atoms.at(a->children.front()).type : 0;
}

QTAtomType SAtomContainer::NextChildType(QTAtom parent, QTAtomType type) const
{
    const Atom* a = Find(parent);
    if (!a)
        return 0;
    std::vector<QTAtomType> order;
    for (QTAtom c : a->children) {
        const QTAtomType t = m_Atoms.at(c).type;
        if (std::find(order.begin(), order.end(), t) == order.end())
            order.push_back(t);
    }
    const auto it = std::find(order.begin(), order.end(), type);
    return it == order.end() || it + 1 == order.end() ? 0 : *(it + 1);
}

QTAtom SAtomContainer::NewAtom(QTAtom parent, QTAtomType type, QTAtomID id)
{
    const QTAtom ref = m_Next++;
    Atom atom;
    atom.type = type;
    atom.id = id;
    atom.parent = parent;
    m_Atoms.emplace(ref, std::move(atom));
    return ref;
}

short SAtomContainer::InsertChild(QTAtom parent, QTAtomType type, QTAtomID id, long index, const void* data, long size,
                                  QTAtom* newAtom)
{
    Atom* p = Find(parent);
    if (!p || !p->data.empty() || size < 0 || (size > 0 && !data))
        return SMovieErrors::kParamErr;
    if (id == 0) {
        for (QTAtom c : p->children)
            if (m_Atoms.at(c).type == type)
                id = std::max(id, m_Atoms.at(c).id);
        ++id;
    } else if (FindChildByID(parent, type, id) != 0) {
        return SMovieErrors::kInvalidAtomErr;
    }
    const QTAtom before = index >= 1 ? FindChildByIndex(parent, type, index) : 0;
    const QTAtom ref = NewAtom(parent, type, id);
    if (size > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_Atoms.at(ref).data.assign(bytes, bytes + size);
    }
    auto& children = m_Atoms.at(parent).children;
    children.insert(before ? std::find(children.begin(), children.end(), before) : children.end(), ref);
    if (newAtom)
        *newAtom = ref;
    return SMovieErrors::kNoErr;
}

short SAtomContainer::SetData(QTAtom atom, const void* data, long size)
{
    Atom* a = Find(atom);
    if (!a || !a->children.empty() || size < 0 || (size > 0 && !data))
        return SMovieErrors::kParamErr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    a->data.assign(bytes, bytes + size);
    return SMovieErrors::kNoErr;
}

const uint8_t* SAtomContainer::GetData(QTAtom atom, long* size) const
{
    const Atom* a = Find(atom);
    const bool has = a && !a->data.empty();
    if (size)
        *size = has ? long(a->data.size()) : 0;
    return has ? a->data.data() : nullptr;
}

bool SAtomContainer::HasData(QTAtom atom) const
{
    const Atom* a = Find(atom);
    return a && !a->data.empty();
}

short SAtomContainer::RemoveChildren(QTAtom parent)
{
    Atom* p = Find(parent);
    if (!p)
        return SMovieErrors::kParamErr;
    const std::vector<QTAtom> children = p->children;
    for (QTAtom c : children)
        RemoveAtom(c);
    return SMovieErrors::kNoErr;
}

short SAtomContainer::RemoveAtom(QTAtom atom)
{
    Atom* a = atom == kRoot ? nullptr : Find(atom);
    if (!a)
        return SMovieErrors::kParamErr;
    RemoveChildren(atom);
    auto& siblings = m_Atoms.at(a->parent).children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), atom));
    m_Atoms.erase(atom);
    return SMovieErrors::kNoErr;
}

bool SAtomContainer::Holds(QTAtom ancestor, QTAtom atom) const
{
    for (QTAtom a = atom; a != kRoot; a = m_Atoms.at(a).parent)
        if (a == ancestor)
            return true;
    return ancestor == kRoot;
}

short SAtomContainer::SwapAtoms(QTAtom a, QTAtom b)
{
    Atom* x = a == kRoot ? nullptr : Find(a);
    Atom* y = b == kRoot ? nullptr : Find(b);
    if (!x || !y || Holds(a, b) || Holds(b, a))
        return SMovieErrors::kParamErr;
    std::swap(x->type, y->type);
    std::swap(x->id, y->id);
    std::swap(x->data, y->data);
    std::swap(x->children, y->children);
    for (QTAtom c : x->children)
        m_Atoms.at(c).parent = a;
    for (QTAtom c : y->children)
        m_Atoms.at(c).parent = b;
    return SMovieErrors::kNoErr;
}

void SAtomContainer::CopySubtree(const SAtomContainer& from, QTAtom source, QTAtom parent)
{
    const Atom& s = from.m_Atoms.at(source);
    const QTAtom ref = NewAtom(parent, s.type, s.id);
    m_Atoms.at(ref).data = s.data;
    m_Atoms.at(parent).children.push_back(ref);
    for (QTAtom c : s.children)
        CopySubtree(from, c, ref);
}

std::unique_ptr<SAtomContainer> SAtomContainer::CopyAtom(QTAtom atom) const
{
    if (!IsAtom(atom))
        return nullptr;
    auto copy = std::make_unique<SAtomContainer>();
    if (atom == kRoot) {
        for (QTAtom c : m_Atoms.at(kRoot).children)
            copy->CopySubtree(*this, c, kRoot);
    } else {
        copy->CopySubtree(*this, atom, kRoot);
    }
    return copy;
}

size_t SAtomContainer::FlatSize(QTAtom atom) const
{
    const Atom& a = m_Atoms.at(atom);
    size_t size = kAtomHeaderSize + a.data.size();
    for (QTAtom c : a.children)
        size += FlatSize(c);
    return size;
}

void SAtomContainer::FlattenAtom(QTAtom atom, std::vector<uint8_t>& out) const
{
    const Atom& a = m_Atoms.at(atom);
    uint8_t header[kAtomHeaderSize] = {};
    SBigEndian::Put32(header, uint32_t(FlatSize(atom)));
    SBigEndian::Put32(header + 4, a.type);
    SBigEndian::Put32(header + 8, uint32_t(a.id));
    SBigEndian::Put16(header + 14, uint16_t(a.children.size()));
    out.insert(out.end(), header, header + kAtomHeaderSize);
    out.insert(out.end(), a.data.begin(), a.data.end());
    for (QTAtom c : a.children)
        FlattenAtom(c, out);
}

std::vector<uint8_t> SAtomContainer::Flatten() const
{
    std::vector<uint8_t> out(kHeaderSize, 0);
    out.reserve(kHeaderSize + FlatSize(kRoot));
    FlattenAtom(kRoot, out);
    return out;
}

bool SAtomContainer::ParseChildren(const uint8_t* bytes, size_t size, long count, QTAtom parent, int depth)
{
    if (depth > kMaxDepth)
        return false;
    size_t offset = 0;
    for (long i = 0; i < count; ++i) {
        if (size - offset < kAtomHeaderSize)
            return false;
        const uint8_t* p = bytes + offset;
        const size_t atomSize = SBigEndian::Get32(p);
        if (atomSize < kAtomHeaderSize || atomSize > size - offset)
            return false;
        const QTAtomType type = SBigEndian::Get32(p + 4);
        const auto id = QTAtomID(SBigEndian::Get32(p + 8));
        const long children = SBigEndian::Get16(p + 14);
        const QTAtom ref = NewAtom(parent, type, id);
        m_Atoms.at(parent).children.push_back(ref);
        const uint8_t* payload = p + kAtomHeaderSize;
        const size_t payloadSize = atomSize - kAtomHeaderSize;
        if (children == 0)
            m_Atoms.at(ref).data.assign(payload, payload + payloadSize);
        else if (!ParseChildren(payload, payloadSize, children, ref, depth + 1))
            return false;
        offset += atomSize;
    }
    // The children fill their parent exactly.
    return offset == size;
}

std::unique_ptr<SAtomContainer> SAtomContainer::Parse(const uint8_t* bytes, size_t size, short* error)
{
    if (error)
        *error = SMovieErrors::kInvalidAtomContainerErr;
    if (!bytes || size < kHeaderSize + kAtomHeaderSize)
        return nullptr;
    const uint8_t* root = bytes + kHeaderSize;
    const size_t rootSize = SBigEndian::Get32(root);
    if (rootSize != size - kHeaderSize || SBigEndian::Get32(root + 4) != kRootType)
        return nullptr;
    auto container = std::make_unique<SAtomContainer>();
    container->m_Atoms.at(kRoot).id = QTAtomID(SBigEndian::Get32(root + 8));
    const long children = SBigEndian::Get16(root + 14);
    if (!container->ParseChildren(root + kAtomHeaderSize, rootSize - kAtomHeaderSize, children, kRoot, 1))
        return nullptr;
    if (error)
        *error = SMovieErrors::kNoErr;
    return container;
}
