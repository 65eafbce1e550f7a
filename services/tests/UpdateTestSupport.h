// Helpers of the update manager's tests: the tests' signing key pair (kept in
// tests/data, put in place of the release key for one test), signatures of
// fixtures, update lists written as text, and a fresh home with the system's
// folders in it.
#pragma once

#include "REVOCryptoBase.h"
#include "REVODatabase.h"
#include "SAppDefaults.h"
#include "SAppInfo.h"
#include "SAppPrefs.h"
#include "SDownloadDialogBase.h"
#include "SFileSignature.h"
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SText.h"
#include "SUpdateMgr.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include "../../core/tests/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tf::test {

inline SFileSignature::Key ReadTestKey(const char* name)
{
    const auto key = SFileSignature::KeyFromHex(ReadFileBytes(std::string(TF_TEST_DATA_DIR) + name));
    if (!key)
        throw std::runtime_error(std::string("no key in ") + name);
    return *key;
}

inline SFileSignature::Key TestPrivateKey()
{
    return ReadTestKey("update-signing-test.key");
}

inline SFileSignature::Key TestPublicKey()
{
    return ReadTestKey("update-signing-test.pub");
}

// The signature file's bytes for the bytes, under the private key.
inline std::string SignatureOf(const std::string& bytes, const SFileSignature::Key& privateKey = TestPrivateKey())
{
    SFileSignature::Hasher hasher;
    hasher.Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const uint64_t length = hasher.GetLength();
    SFileSignature::Signature signature{};
    if (!SFileSignature::Sign(hasher.Final(), length, privateKey, signature))
        throw std::runtime_error("cannot sign");
    return std::string(reinterpret_cast<const char*>(signature.data()), signature.size());
}

inline std::string Sha256Hex(const std::string& bytes)
{
    SFileSignature::Hasher hasher;
    hasher.Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return SFileSignature::ToHex(hasher.Final());
}

// The tests' public key in place of the release key while the object lives.
class ScopedTestSigningKey {
public:
    ScopedTestSigningKey() { SFileSignature::SetPublicKey(TestPublicKey()); }
    ~ScopedTestSigningKey() { SFileSignature::ResetPublicKey(); }
    ScopedTestSigningKey(const ScopedTestSigningKey&) = delete;
    ScopedTestSigningKey& operator=(const ScopedTestSigningKey&) = delete;
};

// Takes the place of the interface's message box: keeps each message's key and
// its first argument.
class UpdateMessageRecorder : public SMessageDialogBase {
public:
    bool ShowMessage(const char* key, EErrType, const SString& a, const SString&, const SString&) override
    {
        messages.push_back(std::string(key) + " " + a.ToUTF8());
        return true;
    }
    bool ShowMessageOnce(const char* key, EErrorBitFlag, const SString& a, const SString& b) override
    {
        return ShowMessage(key, kErrTypeReport, a, b, SString());
    }
    long ConvertErrorCode(long code) override { return code; }

    std::vector<std::string> messages;
};

// Takes the place of the download window: records every call the monitor makes
// ("Show", "Pack <name>", "Text <progress>", ...).
class RecordingDownloadWindow : public SDownloadDialogBase {
public:
    RecordingDownloadWindow(SDownloadMonitor* monitor, std::vector<std::string>* calls)
        : SDownloadDialogBase(monitor), m_pCalls(calls)
    {
    }
    bool Show(juce::Component*) override { return Record("Show"), true; }
    void Close() override { Record("Close"); }
    bool IsVisible() override { return false; }
    bool IsFocused() override { return false; }
    void EnableCancel(bool on) override { Record(std::string("EnableCancel ") + (on ? "1" : "0")); }
    void EnableResume(bool on) override { Record(std::string("EnableResume ") + (on ? "1" : "0")); }
    void SetWelcomeText(const SString& t) override { Record("Welcome " + t.ToUTF8()); }
    void SetPackName(const SString& t) override { Record("Pack " + t.ToUTF8()); }
    void SetProgressMessage(const SString& t) override { Record("Message " + t.ToUTF8()); }
    void SetProgressText(const SString& t) override { Record("Text " + t.ToUTF8()); }

private:
    void Record(const std::string& call) { m_pCalls->push_back(call); }
    std::vector<std::string>* m_pCalls;
};

// A ZIP archive of the entries, as bytes.
inline std::string ZipArchiveBytes(const std::filesystem::path& scratch, const std::vector<ZipEntry>& entries)
{
    const std::string path = (scratch / "archive-under-construction.zip").string();
    EXPECT_TRUE(MakeZip(path, entries));
    std::string bytes = ReadFileBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

// An update list of the records (each an "<Update ...>...</Update>" text).
inline std::string UpdateList(const std::vector<std::string>& records)
{
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Updates>\n";
    for (const std::string& record : records)
        list += "  " + record + "\n";
    return list + "</Updates>\n";
}

// A home of its own with the system's folders below it, the English string
// database, the product tag, and the update manager made afresh.
class UpdateTestHome {
public:
    UpdateTestHome()
    {
        ForgetSettings();
        // Settings of a machine and a user of this test's own.
        SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        REVODatabase::InitializeXMLFramework();
        SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro"));
        SAppInfo::Get()->SetTag(SString(u"TNR"));
        SLocation* location = SLocation::Get();
        location->SetFolder(kFolderCommonData, Folder("Common"));
        location->InitializeFolders();
        // The folders that default to the program's own stay inside the home too.
        location->SetFolder(kFolderApplication, Folder("Program"));
        location->SetFolder(kFolderDocumentation, Folder("Program"));
        location->SetFolder(kFolderDemoProjects, Folder("Program/Demo Projects"));
        location->SetFolder(kFolderPreviews, Folder("Previews"));
        SUpdateMgr::Destroy();
    }
    ~UpdateTestHome()
    {
        // A scan an install started runs the library manager's worker over
        // this home's folders: stop it before they go, or it acts in the next test.
        SLibraryMgr::Destroy();
        SUpdateMgr::Destroy();
        SLocation::Destroy();
        SText::Destroy();
        ForgetSettings();
        REVODatabase::TerminateXMLFramework();
    }
    UpdateTestHome(const UpdateTestHome&) = delete;
    UpdateTestHome& operator=(const UpdateTestHome&) = delete;

    const std::filesystem::path& path() const { return m_Home.path(); }
    std::filesystem::path FolderPath(eFolderLocation kind) const
    {
        return std::filesystem::path(SLocation::Get()->GetFolder(kind).GetPath().ToUTF8());
    }
    SFileSpec Folder(const std::string& relative) const
    {
        std::filesystem::create_directories(m_Home.path() / relative);
        return SFileSpec(SString::FromUTF8((m_Home.path() / relative).string() + "/"), true);
    }

private:
    // The settings singletons read the home they were made in.
    static void ForgetSettings()
    {
        SUserPrefs::Destroy();
        SAppPrefs::Destroy();
        SAppDefaults::Destroy();
    }

    ScopedHome m_Home;
};

// The record of an update that installs the file into the news folder from
// the home's "Drop" folder, where it is written with the bytes; the sha256 it
// gives is that of other bytes when damaged. Attributes go into its tag.
inline std::string DroppedNewsUpdate(const UpdateTestHome& home, const std::string& file, const std::string& bytes,
                                     bool damaged = false, const std::string& attributes = {})
{
    const std::filesystem::path drop = home.path() / "Drop";
    std::filesystem::create_directories(drop);
    WriteFileBytes(drop / file, bytes);
    return "<Update name=\"" + file + "\"" + attributes + "><File location=\"News\" mode=\"Install\" type=\"BIN\">" +
           file + "</File><Source local=\"True\" sha256=\"" + Sha256Hex(damaged ? bytes + "damaged" : bytes) + "\">" +
           file + "</Source><LocalPath>" + drop.string() + "/</LocalPath></Update>";
}

// Writes the records as the home's local update store, where a run leaves the
// work it has not finished.
inline void StoreLocalUpdates(const UpdateTestHome& home, const std::vector<std::string>& records)
{
    const std::string list = UpdateList(records);
    REVOCryptoBase store;
    ASSERT_TRUE(
        store.ImportXMLString(reinterpret_cast<const uint8_t*>(list.data()), static_cast<uint32_t>(list.size())));
    const SFileSpec file(SString::FromUTF8((home.FolderPath(kFolderUpdatePacks) / "Master Updates.kxml").string()));
    ASSERT_TRUE(store.Save(&file, false));
}

} // namespace tf::test
