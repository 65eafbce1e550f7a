#include "SBlacklistDriver.h"

#include "SAppPrefs.h"
#include "SLibraryMgr.h"
#include "SOrvalonCore.h"

namespace {

// The library manager whose database holds the table, or null while there is none.
SLibraryMgr* Table()
{
    return SOrvalonCore::IsLibraryDatabaseOpen() ? SLibraryMgr::Get() : nullptr;
}

} // namespace

bool SBlacklistDriver::AddDriver(const juce::String& name)
{
    SLibraryMgr* library = Table();
    if (library == nullptr)
        return false;
    SAppPrefs* prefs = SAppPrefs::Get();
    m_FlagBeforeProbe.emplace(name, prefs->GetBlacklistedDriver());
    // Stored before the probe can take the process down.
    prefs->SetBlacklistedDriver(true);
    return library->AddBlacklistDriver(SString(name));
}

bool SBlacklistDriver::RemoveDriver(const juce::String& name)
{
    SLibraryMgr* library = Table();
    if (library == nullptr)
        return false;
    const bool removed = library->RemoveBlacklistDriver(SString(name));
    if (const auto before = m_FlagBeforeProbe.find(name); before != m_FlagBeforeProbe.end()) {
        SAppPrefs::Get()->SetBlacklistedDriver(before->second);
        m_FlagBeforeProbe.erase(before);
    }
    return removed;
}

bool SBlacklistDriver::DriverExists(const juce::String& name)
{
    SLibraryMgr* library = Table();
    return library != nullptr && library->BlacklistDriverExists(SString(name));
}
