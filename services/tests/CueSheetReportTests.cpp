// The cue-sheet report: its XML from a generated project and the library's
// contributors, the transform by a style sheet, the opening of the result,
// and the dialog that starts it.
#include "FakeOpener.h"
#include "SoundFileMgrTestSupport.h"

#include "SAppInfo.h"
#include "SErrorCodes.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SProjectData.h"
#include "SReportController.h"
#include "SReportControllerBase.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SStretchSettings.h"
#include "SText.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

using namespace tf::test;

namespace {

const std::filesystem::path kData = std::filesystem::path(TF_TEST_DATA_DIR) / "report";

// A report controller whose question is answered by the test.
class AnsweredReport : public SReportControllerBase {
public:
    ReportType ShowProjectPropsDlg(SProjectData*) override
    {
        ++questions;
        return answer;
    }
    ReportType answer = kReportTypeCueSheet;
    int questions = 0;
};

class CueSheetReportTest : public SoundFileMgrFixture {
protected:
    void SetUp() override
    {
        SoundFileMgrFixture::SetUp();
        {
            // Contributors of cues 1 and 2 of this test's own.
            LibraryFile local(m_Common / "Libraries" / "Local.ovdb");
            local.Run("DELETE FROM ContribLinks WHERE LinkCueID IN (1, 2)");
            local.Run("INSERT INTO Contribs(ContribID, FirstName, LastName, Type) VALUES (901, 'Ann', 'Lee', "
                      "'Composer'), (902, 'Bo', 'Marsh', 'Composer'), (903, 'North Songs', NULL, 'Publisher')");
            local.Run("INSERT INTO ContribLinks(LinkCueID, LinkContribID, Afil, Percent, IsArranger) VALUES "
                      "(1, 901, 'ASCAP', 60, 0), (1, 902, 'BMI', 40, 0), (1, 903, 'ASCAP', 100, 0), "
                      "(2, 902, 'BMI', 100, 0)");
        }
        SAppInfo::Get()->SetName(SString(u"Tenorfield Pro"));
        m_Documents = m_Home.path() / "Documents" / "Orvalon";
        SLocation::Get()->SetFolder(kFolderDocuments, Folder(m_Documents));
        m_Sheets = m_Home.path() / "sheets";
        std::filesystem::create_directories(m_Sheets);
        SLocation::Get()->SetFolder(kFolderReports, Folder(m_Sheets));
    }
    void TearDown() override
    {
        m_pProject.reset();
        SoundFileMgrFixture::TearDown();
    }

    SSoundFile* Cue(long id)
    {
        SSoundFile* file = nullptr;
        EXPECT_EQ(m_Mgr->OpenCue(id, &file, SSoundFileMgr::kLayersOptional,
                                 SSoundFileFlags(SSoundFileFlags::kDocumentUsage), SStretchSettings()),
                  kNoErr);
        return file;
    }
    static SElementPtr Add(SSeqTrack& track, SSoundFile* file, double start, double length)
    {
        auto element = SSeqElementFile::Make(STime(length), file);
        track.AddElement(element, STime(start));
        return element;
    }

    // An audio track: cue 1 cut into two touching pieces, cue 2 touching
    // them, a gap, cue 1 again and a piece whose file is gone; a group track
    // with cue 2 as a fitted cue over its two layers.
    void MakeProject()
    {
        m_pProject = std::make_unique<SProjectData>();
        SSeqTrackBaseVector tracks;
        m_pProject->GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        ASSERT_FALSE(tracks.empty());
        auto* audio = dynamic_cast<SSeqTrack*>(tracks.front().get());
        SSoundFile* one = Cue(1);
        SSoundFile* two = Cue(2);
        ASSERT_TRUE(one && two);
        Add(*audio, one, 0.0, 1.5);
        Add(*audio, one, 1.5, 2.5);
        Add(*audio, two, 4.0, 1.0);
        Add(*audio, one, 7.0, 2.0);
        auto gone = Add(*audio, one, 10.0, 1.0);
        gone->SetName(SString(u"Missing take"));
        gone->SetSourceFile(nullptr);

        boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SSeqTrackBase::kUsageGroup, two));
        group->CreateLayerTracks();
        m_pProject->GetTrack()->AddChildTrack(group);
        group->AddElement(SSeqElementVantrel::Make(STime(4.0), two, false), STime(12.0));
        m_pProject->SetAdditionalInfo1(SString(u"Episode 4 & 5 <final>"));
        Tick();
    }

    // The report folders made in the documents folder.
    std::vector<std::filesystem::path> ReportFolders() const
    {
        std::vector<std::filesystem::path> folders;
        if (std::filesystem::exists(m_Documents))
            for (const auto& entry : std::filesystem::directory_iterator(m_Documents))
                folders.push_back(entry.path());
        return folders;
    }
    static std::string WithoutDate(const std::string& xml)
    {
        return std::regex_replace(xml, std::regex("<Date>[^<]*</Date>"), "<Date/>");
    }

    std::filesystem::path m_Documents;
    std::filesystem::path m_Sheets;
    std::unique_ptr<SProjectData> m_pProject;
};

} // namespace

// The report of a generated project: touching pieces of one cue merged,
// numbered without gaps, layer elements left out, contributors from the
// library database; transformed by the style sheet into a folder of its own
// and opened from there.
TEST_F(CueSheetReportTest, ReportOfAGeneratedProjectIsTransformedAndOpened)
{
    MakeProject();
    std::filesystem::copy_file(kData / "fixture.xsl", m_Sheets / "report_cue.xsl");
    FakeOpener opener;
    AnsweredReport report;
    MessageLog messages;
    report.SetMessageReporter(&messages);
    ASSERT_TRUE(report.ShowReport(m_pProject.get(), SString()));

    const std::vector<std::string> args = opener.WaitForArguments();
    ASSERT_EQ(args.size(), 1u);
    const std::filesystem::path output(args[0]);
    EXPECT_EQ(output.filename(), "report.htm");
    EXPECT_EQ(output.parent_path().parent_path(), m_Documents);
    EXPECT_EQ(report.GetLastOutput().GetPath().ToUTF8(), output.string());
    struct stat info {};
    ASSERT_EQ(::stat(output.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the report's folder is the user's alone";

    EXPECT_EQ(WithoutDate(ReadFileBytes(output.parent_path() / "report.xml")), ReadFileBytes(kData / "cuesheet.xml"));
    EXPECT_EQ(ReadFileBytes(output), ReadFileBytes(kData / "cuesheet.txt"));
    EXPECT_TRUE(messages.keys.empty());

    // A second report never shares the first one's files.
    FakeOpener second;
    ASSERT_TRUE(report.ShowReport(m_pProject.get(), SString(u"Pilot")));
    EXPECT_EQ(second.WaitForArguments(), std::vector<std::string>{report.GetLastOutput().GetPath().ToUTF8()});
    EXPECT_NE(report.GetLastOutput().GetPath().ToUTF8(), output.string());
    EXPECT_EQ(ReportFolders().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(output));
}

// A style sheet that is missing or fails: the failure is reported with its
// code, nothing is opened and nothing is left in the documents folder. A
// cancelled question writes nothing either.
TEST_F(CueSheetReportTest, AFailedTransformIsReportedAndOpensNothing)
{
    MakeProject();
    struct Case {
        const char* sheet; // null: no style sheet at all
        int32_t code;
    };
    const Case cases[] = {
        {nullptr, kResourceMissingErr},
        {"broken.xsl", kExportFailedErr},
        {"terminates.xsl", kExportFailedErr},
    };
    FakeOpener opener;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet ? c.sheet : "none");
        std::filesystem::remove(m_Sheets / "report_cue.xsl");
        if (c.sheet)
            std::filesystem::copy_file(kData / c.sheet, m_Sheets / "report_cue.xsl");
        AnsweredReport report;
        report.SetProject(m_pProject.get());
        EXPECT_EQ(report.GenerateReport(kReportTypeCueSheet), c.code);
        MessageLog messages;
        report.SetMessageReporter(&messages);
        EXPECT_FALSE(report.ShowReport(m_pProject.get(), SString()));
        ASSERT_EQ(messages.keys.size(), 1u);
        EXPECT_NE(messages.keys[0].find(std::to_string(c.code) + " rpCS"), std::string::npos) << messages.keys[0];
        EXPECT_FALSE(report.GetLastOutput().IsValid());
    }
    AnsweredReport cancelled;
    cancelled.answer = kReportTypeNone;
    EXPECT_FALSE(cancelled.ShowReport(m_pProject.get(), SString()));
    EXPECT_FALSE(cancelled.ShowReport(nullptr, SString()));
    EXPECT_EQ(cancelled.questions, 1);

    // The opener is started from a thread of its own: give a wrongly started one time to record.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(opener.WasStarted());
    EXPECT_TRUE(ReportFolders().empty());
}

// The style sheets shipped beside the program make a page, the cue sheet
// page and a text of the same report.
TEST_F(CueSheetReportTest, ShippedStyleSheetsMakeEachReport)
{
    MakeProject();
    SLocation::Get()->SetFolder(kFolderReports, Folder(std::filesystem::path(TF_BINARY_DIR) / "bin"));
    struct Case {
        ReportType type;
        const char* name;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {kReportTypePage, "report.htm", {"<html", "Cue Sheet", "Episode 4 &amp; 5 &lt;final&gt;", "Missing take"}},
        {kReportTypeCueSheet, "report.htm", {"<html", "Ann Lee (ASCAP) 60.0%", "North Songs (ASCAP) 100.0%"}},
        {kReportTypeText, "report.txt", {"Cue Sheet: Tenorfield Pro\n", "4. Missing take\n", "Composer: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FakeOpener opener;
        AnsweredReport report;
        report.SetProject(m_pProject.get());
        report.SetReportName(SString(u"Tenorfield Pro"));
        ASSERT_EQ(report.GenerateReport(c.type), kNoErr);
        EXPECT_EQ(opener.WaitForArguments(), std::vector<std::string>{report.GetLastOutput().GetPath().ToUTF8()});
        EXPECT_EQ(report.GetLastOutput().GetFileName().ToUTF8(), c.name);
        const std::string text = ReadFileBytes(report.GetLastOutput().GetPath().ToUTF8());
        for (const std::string& expected : c.texts)
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

// The dialog shows the project's additional information; the Report button
// stores the edited text and asks for the cue sheet, Cancel leaves the
// project alone.
TEST(CueSheetReportDialogOnScreen, EditsTheAdditionalInformation)
{
    juce::MessageManager::getInstance();
    ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    SProjectData project;
    project.SetAdditionalInfo1(SString(u"Draft"));
    for (const int button : {1, 0}) {
        SReportController dialog;
        std::string shown;
        SModalDialog::SetResponder([&](juce::Component& content, const juce::String& title) {
            EXPECT_EQ(title, "Cue Sheet Report");
            EXPECT_EQ(content.getWidth(), 500);
            EXPECT_EQ(content.getHeight(), 265);
            auto* info = dynamic_cast<juce::TextEditor*>(content.findChildWithID("info"));
            auto* cancel = dynamic_cast<juce::Button*>(content.findChildWithID("cancel"));
            if (info == nullptr || cancel == nullptr)
                return 0;
            EXPECT_EQ(cancel->getButtonText(), "Cancel");
            shown = info->getText().toStdString();
            info->setText("Final mix\nfor broadcast");
            return button;
        });
        const ReportType type = dialog.ShowProjectPropsDlg(&project);
        SModalDialog::SetResponder(nullptr);
        EXPECT_EQ(type, button == 1 ? kReportTypeCueSheet : kReportTypeNone);
        EXPECT_EQ(shown, button == 1 ? "Draft" : "Final mix\nfor broadcast");
        EXPECT_EQ(project.GetAdditionalInfo1().ToUTF8(), "Final mix\nfor broadcast");
    }
    SMessageDialog::Destroy();
    SText::Destroy();
}

// In a real window the Report button ends the dialog with the cue sheet and
// the Cancel button with nothing.
TEST(CueSheetReportDialogOnScreen, ButtonsEndTheModalLoop)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    juce::MessageManager::getInstance();
    ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    SProjectData project;
    for (const char* id : {"report", "cancel"}) {
        SReportController dialog;
        juce::MessageManager::callAsync([&dialog, id] {
            dialog.SetAdditionalInfo(SString::FromUTF8(id));
            if (auto* button = dynamic_cast<juce::Button*>(dialog.findChildWithID(id)))
                button->triggerClick();
        });
        const ReportType type = dialog.ShowProjectPropsDlg(&project);
        EXPECT_EQ(type, std::string(id) == "report" ? kReportTypeCueSheet : kReportTypeNone) << id;
        EXPECT_EQ(project.GetAdditionalInfo1().ToUTF8(), "report") << id;
    }
    SMessageDialog::Destroy();
    SText::Destroy();
}
