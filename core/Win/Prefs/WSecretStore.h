// WSecretStore: secrets of this system kept by the desktop's Secret Service
// (libsecret over D-Bus), never in a file of our own.
//
// Each secret is filed under two attributes: the settings key it belongs to and
// the name of the value. Every call first checks that a Secret Service is running
// (or can be started) on the session bus, and gives up at once without one; it
// never starts a bus. Calls block for at most a few seconds; user-interface thread.
#pragma once

#include "SString.h"

class WSecretStore {
public:
    // A session bus exists and a Secret Service owns its name or can be started.
    static bool IsAvailable();

    // True when the secret was stored.
    static bool Store(const SString& settingsKey, const SString& name, const SString& secret);
    // True when a secret was found; it is put into secret.
    static bool Lookup(const SString& settingsKey, const SString& name, SString& secret);
    // True when no such secret is stored afterwards.
    static bool Clear(const SString& settingsKey, const SString& name);
};
