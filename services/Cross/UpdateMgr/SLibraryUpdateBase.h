// SLibraryUpdateBase: a change to the library database that a background install
// defers until the update manager holds the library database lock (after the
// deferred file moves). The update manager owns the queued actions and applies
// them, in order, with the background updater's own library manager; an action
// that fails stays queued for the next attempt.
#pragma once

class SLibraryMgr;

class SLibraryUpdateBase {
public:
    SLibraryUpdateBase() = default;
    SLibraryUpdateBase(const SLibraryUpdateBase&) = default;
    SLibraryUpdateBase& operator=(const SLibraryUpdateBase&) = default;
    virtual ~SLibraryUpdateBase() = default;

    // True when the change was made.
    virtual bool ApplyUpdate(SLibraryMgr& manager) = 0;
};
