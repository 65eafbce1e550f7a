/*
 * Runs one engine search per beginning block of a cue and keeps the engines that found an
 * arrangement. GetVersions first tries a prepared result and falls back to Search, which empties
 * the set before it looks at the blocking. The name, length and description queries all go through
 * ReturnVersion, so its range check covers them too.
 */
#include "KiruVersions.h"

#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"
#include "SPreparedVersions.h"
#include "STimeParser.h"

#include <memory>

KiruVersions::KiruVersions() = default;

KiruVersions::KiruVersions(const KiruVersions& other) : m_bLoopMode(other.m_bLoopMode)
{
    CopyVersionsFrom(other);
}

KiruVersions& KiruVersions::operator=(const KiruVersions& other)
{
    // Copying clears this set first, so a self-assignment would destroy the engines it is about to
    // clone.
    if (this != &other) {
        m_bLoopMode = other.m_bLoopMode;
        CopyVersionsFrom(other);
    }
    return *this;
}

KiruVersions::~KiruVersions() = default;

void KiruVersions::CopyVersionsFrom(const KiruVersions& other)
{
    m_Versions.clear();
    m_Versions.SetOwner(true);
    m_Versions.SetKeepSorted(other.m_Versions.IsKeepSorted());
    for (const KIRU* version : other.m_Versions)
        m_Versions.push_back(new KIRU(*version));
}

int32_t KiruVersions::GetVersions(const SCueBlockingInfo* blocking, STime length, STime upper)
{
    // A prepared result counts even when it holds no versions: 0 is then returned without a new
    // search.
    if (blocking && SPreparedVersions::Take(*blocking, length, upper, m_bLoopMode, *this))
        return GetNumVersions();
    return Search(blocking, length, upper);
}

// The loop mode of this set stays as it was. other must be a different set, because the versions
// here are deleted before other is read.
void KiruVersions::CopyVersionsFor(const KiruVersions& other, const SCueBlockingInfo* blocking)
{
    KillVersions();
    for (const KIRU* version : other.m_Versions) {
        auto engine = std::make_unique<KIRU>(*version);
        engine->SetBlocking(blocking);
        // The clone carries the source's stop flag pointer, which may not live as long as the
        // clone.
        engine->SetStopFlag(nullptr);
        m_Versions.push_back(engine.release());
    }
}

int32_t KiruVersions::Search(const SCueBlockingInfo* blocking, STime length, STime upper, const std::atomic<bool>* stop)
{
    KillVersions();
    if (!blocking || !blocking->IsValid())
        return 0;
    const uint32_t count = blocking->GetNumBlocks();
    for (uint32_t b = 1; b <= count; ++b) {
        const SBlockInfo* block = blocking->Get(b);
        if (!block || !block->IsBeginning())
            continue;
        if (stop != nullptr && stop->load())
            break;
        auto engine = std::make_unique<KIRU>();
        engine->SetStopFlag(stop);
        SKiruID id(blocking, static_cast<int32_t>(b), length);
        id.m_bLoopMode = m_bLoopMode;
        const bool found = engine->Initialize(id, upper);
        // Kept engines outlive this call, while the flag belongs to the caller, so it is detached
        // before the engine is stored.
        engine->SetStopFlag(nullptr);
        if (found)
            m_Versions.push_back(engine.release());
    }
    return GetNumVersions();
}

KIRU* KiruVersions::ReturnVersion(int32_t index) const
{
    if (index < 0 || index >= GetNumVersions())
        return nullptr;
    return m_Versions[static_cast<size_t>(index)];
}

void KiruVersions::KillVersions()
{
    m_Versions.clear();
}

SString KiruVersions::VersionName(int32_t index) const
{
    KIRU* version = ReturnVersion(index);
    return version ? version->GetName() : SString();
}

STime KiruVersions::VersionLength(int32_t index) const
{
    const KIRU* version = ReturnVersion(index);
    return version ? version->GetLength() : STime(0.0);
}

SString KiruVersions::VersionLengthString(int32_t index) const
{
    return STimeParser(VersionLength(index)).GetStringWithHours(STimeParser::kFramesDefault);
}

SString KiruVersions::VersionDescription(int32_t index) const
{
    // "Loop " follows the set's current mode, so SetLoopMode after a search changes the text but
    // not the versions.
    return SString::Formatted(u"%s %sis %s in length.", VersionName(index), SString(m_bLoopMode ? u"Loop " : u""),
                              VersionLengthString(index));
}
