// Helpers of the preference page tests: a page shown in a dialog window of
// its own on the test display (so that it counts as being in the open
// preferences window), settings and folders of the test's own, and a library
// database made from the generated catalogue.
#pragma once

#include "CueCatalogueGenerator.h"
#include "GuiTestSupport.h"
#include "SAppPrefs.h"
#include "SBroadcast.h"
#include "SDatabaseLock.h"
#include "SFileChooser.h"
#include "SLibSQLDatabase.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SOrvalonCore.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace tf::test {

// A dialog window (not modal) holding the page, which it does not own, at
// the screen's top left; pictured on the way out when the test failed.
class PrefsDialogHost : public juce::DialogWindow {
public:
    PrefsDialogHost(juce::Component& page, juce::String shot)
        : juce::DialogWindow("Preferences", juce::Colours::darkgrey, false, true), m_Shot(std::move(shot))
    {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setContentNonOwned(&page, true);
        setTopLeftPosition(20, 20);
        setVisible(true);
    }
    ~PrefsDialogHost() override
    {
        if (::testing::Test::HasFailure())
            SaveScreenshot(*this, m_Shot);
        clearContentComponent();
    }
    void closeButtonPressed() override {}

private:
    juce::String m_Shot;
};

// Who wrote the settings file last: the safe writer replaces the file on
// every write, so a write shows as a new identity.
inline std::string PrefsFileIdentity(const std::filesystem::path& file)
{
    struct stat info {};
    if (stat(file.c_str(), &info) != 0)
        return "missing";
    return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

// The settings, folders and string database of one test; the library
// database is made on demand.
class PrefsTestBase : public ::testing::Test {
protected:
    static constexpr const char16_t* kPrefsKey = u"SOFTWARE\\Orvalon Software\\Tenorfield6.1";

    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SAppPrefs::Get()->SetPath(SString(kPrefsKey));
        SUserPrefs::Get()->SetPath(SString(kPrefsKey));
        m_Common = m_Home.path() / "common";
        std::filesystem::create_directories(m_Common);
        SLocation* location = SLocation::Get();
        location->SetFolder(kFolderCommonData, SFileSpec(SString::FromUTF8(m_Common.string()), true));
        location->SetFolder(kFolderLibraries, SFileSpec(SString::FromUTF8((m_Common / "Libraries").string()), true));
        location->SetFolder(kFolderSoundFiles, SFileSpec(SString::FromUTF8((m_Common / "Sound Files").string()), true));
        location->SetFolder(kFolderEncoding, SFileSpec(SString::FromUTF8((m_Common / "Encoding").string()), true));
        location->SetFolder(kFolderSoundFilesModified,
                            SFileSpec(SString::FromUTF8((m_Common / "Sound Files Modified").string()), true));
    }
    void TearDown() override
    {
        SModalDialog::SetResponder({});
        SFileChooser::SetResponder({});
        SMessageDialog::Destroy();
        SOrvalonCore::Destroy();
        SLibraryMgr::Destroy();
        SLibraryMgr::ThreadWorkCompleted(false);
        SDatabaseLock::Destroy();
        SBroadcast::Destroy();
        SLocation::Destroy();
        SAppPrefs::Destroy();
        SUserPrefs::Destroy();
        SText::Destroy();
    }

    std::filesystem::path UserSettingsFile() const
    {
        return m_Home.path() / ".config" / "Orvalon Software" / "Tenorfield6.1" / "values.txt";
    }
    // Runs the script's steps on the message loop until they are done (or the time is up).
    static bool Run(UiScript& script, int ms = tf::test::kHangLimitMs)
    {
        return PumpUntil([&] { return script.Done(); }, ms);
    }

    std::filesystem::path LibraryFile() const { return m_Common / "Libraries" / "Local.ovdb"; }

    // Writes the generated catalogue into a new library database, runs the
    // statements, then opens the library manager on it.
    void MakeLibrary(long cues, long libraries, std::initializer_list<const char*> statements)
    {
        std::filesystem::create_directories(LibraryFile().parent_path());
        const SFileSpec file(SString::FromUTF8(LibraryFile().string()));
        {
            SLibSQLDatabase schema;
            bool rebuild = false;
            ASSERT_TRUE(schema.OpenAndCheckStructure(file, rebuild));
        }
        {
            SSQLDatabase db;
            ASSERT_EQ(db.Open(file), 0);
            ASSERT_TRUE(WriteCatalogue(db, GenerateCatalogue(cues, libraries)));
            for (const char* sql : statements)
                ASSERT_EQ(db.Execute(sql, SSQLParams{}), 0) << sql << ": " << db.GetLastError().ToUTF8();
        }
        ASSERT_TRUE(SLibraryMgr::Get()->Initialize());
    }

    // Answers every modal dialog of the system (message boxes and the library
    // questions) with answer's result, keeping the texts they showed.
    void AnswerDialogs(std::function<int(juce::Component&, const juce::String&)> answer)
    {
        SModalDialog::SetResponder([this, answer](juce::Component& content, const juce::String& title) {
            juce::String shown = title;
            if (auto* message = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                shown << "|" << message->getText();
            m_DialogTexts.add(shown);
            return answer(content, title);
        });
    }

    ScopedHome m_Home;
    juce::ScopedJuceInitialiser_GUI m_Juce;
    std::filesystem::path m_Common;
    juce::StringArray m_DialogTexts;
};

} // namespace tf::test
