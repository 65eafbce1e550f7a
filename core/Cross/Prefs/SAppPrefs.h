// SAppPrefs: the settings shared by every user of the machine (first run, export
// naming, embedding of the project in exported files, the audio-driver blacklist
// flag and the store affiliate data), under the machine-wide settings key.
//
// A singleton like SUserPrefs; user-interface thread only. "affiliate",
// "date_first_run" and "is_consumer_app" are written once, by the application
// defaults at the first start.
//
// Two keys are the system's own secrets, kept here so that a site can replace them:
// "cipher_key_text", the text whose MD5 digest is the default key of the data-file
// cipher (SCryptoBase), and "scrambler_key", the 24-byte key of the settings-text
// scrambler (SStringObfuscator) as 48 hexadecimal digits. Files and texts made with
// one value are readable only with the same value.
#pragma once

#include "SPrefsAccessors.h"

#include <memory>

#define TF_APPPREFS_KEYS(X)                                                                                            \
    X(Bool, FirstRun, u"is_first_run", true)                                                                           \
    X(Bool, StrictExportNaming, u"strict_export_naming", true)                                                         \
    X(Bool, EmbedProjectDataInExportedFiles, u"embed_project_data_in_exported_files", true)                            \
    X(Bool, BlacklistedDriver, u"is_driver_blacklisted", false)                                                        \
    X(Bool, ConsumerApp, u"is_consumer_app", false)                                                                    \
    X(String, Affiliate, u"affiliate", u"")                                                                            \
    X(String, DateFirstRun, u"date_first_run", u"")                                                                    \
    X(String, CipherKeyText, u"cipher_key_text", u"Tenorfield data files 3337ee0377216d984a9ebe5c")                    \
    X(String, ScramblerKey, u"scrambler_key", u"C8B35BFD9A3FBA98727095FFE584F414119380C2AD1F0E07")

class SAppPrefs : public SPrefs {
public:
    static SAppPrefs* Get();
    static void Destroy();

    SAppPrefs(const SAppPrefs&) = delete;
    SAppPrefs& operator=(const SAppPrefs&) = delete;

    void SetPath(const SString& path) { SetKeyPath(path); }
    const SString& GetPath() const { return GetKeyPath(); }

    void Flush() override {}
    // Writes the default of every key except "is_consumer_app".
    void Purge() override;

    TF_APPPREFS_KEYS(TF_PREFS_DECLARE)

private:
    SAppPrefs();
    static std::unique_ptr<SAppPrefs> s_pInstance;
};
