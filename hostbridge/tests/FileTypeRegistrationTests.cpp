// The program's file kinds on the desktop, in a home folder of the test's own:
// the desktop's own tools (update-mime-database, xdg-mime, desktop-file-validate)
// read back what the registration wrote, the program's path is quoted so that
// any folder works, and a start from another folder takes the registration over.
#include "TNRUtil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Registers the program's file kinds in a throwaway home and checks the outcome from two sides: by
// reading the files left under .local/share, and by asking desktop tools run as child processes in
// this process's environment. The path helpers of the fixture just name and read what a
// registration wrote, so a test registers first and looks afterwards. Refused paths are checked by
// the absence of folders, and the quoting of the Exec value is checked on its own, without a home.
extern char** environ;

namespace tf::test {
namespace {

// Runs a tool of the desktop without a shell; its exit code (-1 when it did
// not run or end normally) and its standard output.
int RunDesktopTool(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    int pipe[2] = {-1, -1};
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks the tool up in PATH and returns an error number instead of setting errno.
    // On an error pid names no child, so nothing is read or waited for.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string text;
    char bytes[512];
    // read returns 0 once no write end is open, which is why the parent's own end is closed before
    // this loop. Draining the pipe before waitpid keeps a tool with much output from blocking on a
    // full pipe.
    for (ssize_t got; spawned == 0 && (got = ::read(pipe[0], bytes, sizeof bytes)) > 0;)
        text.append(bytes, size_t(got));
    ::close(pipe[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DefaultApplicationOf(const std::string& mimeType)
{
    // The exit code is dropped: a tool that cannot start leaves the text empty, just as having no
    // default application does.
    std::string output;
    RunDesktopTool({"xdg-mime", "query", "default", mimeType}, &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

class FileTypeRegistrationTest : public ::testing::Test {
protected:
    std::string DataHome() const { return (m_Home.path() / ".local/share/").string(); }
    std::string DesktopFile() const { return DataHome() + "applications/" + TNRUtil::kDesktopFileName; }
    std::string ExecLine() const
    {
        const std::string entry = ReadFileBytes(DesktopFile());
        // The newline in front pins the match to the start of a line, so TryExec= is not taken for
        // it. With that newline at 3 and the next one at 10, substr(4, 6) returns the line without
        // either.
        const size_t at = entry.find("\nExec=");
        if (at == std::string::npos)
            return {};
        return entry.substr(at + 1, entry.find('\n', at + 1) - at - 1);
    }

    ScopedHome m_Home;
};

TEST_F(FileTypeRegistrationTest, TheDesktopKnowsTheFiveKindsAndOpensThreeWithTheProgram)
{
    ASSERT_EQ(RunDesktopTool({"desktop-file-validate", "--help"}), 0) << "desktop-file-utils is not installed";
    const std::string program = "/opt/Orvalon Software/Tenorfield $6/TenorfieldPro6";
    ASSERT_TRUE(TNRUtil::RegisterFileTypesFor(program));

    // The MIME database the desktop reads maps every extension to its type.
    const std::string globs = ReadFileBytes(DataHome() + "mime/globs2");
    for (const TNRUtil::SFileType& type : TNRUtil::FileTypes()) {
        SCOPED_TRACE(type.extension);
        // The colon before the type and the newline after the extension bound the match, so an
        // extension that merely begins like this one does not count.
        EXPECT_NE(globs.find(std::string(":") + type.mimeType + ":*" + type.extension + "\n"), std::string::npos)
            << globs;
        // Its description and icon name went with it.
        const std::string described = ReadFileBytes(DataHome() + "mime/" + type.mimeType + ".xml");
        EXPECT_NE(described.find(std::string(">") + type.description + "<"), std::string::npos) << described;
        const std::string icon =
            ReadFileBytes(DataHome() + TNRUtil::kIconFolder + TNRUtil::IconName(type.mimeType) + ".png");
        EXPECT_EQ(icon.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        // The program is the default application of exactly the kinds it opens.
        EXPECT_EQ(DefaultApplicationOf(type.mimeType), type.opensWithProgram ? TNRUtil::kDesktopFileName : "");
    }

    std::string complaints;
    EXPECT_EQ(RunDesktopTool({"desktop-file-validate", DesktopFile()}, &complaints), 0) << complaints;
    EXPECT_TRUE(complaints.empty()) << complaints;
    // The file holds two backslashes before the dollar sign: one escapes it inside the quotes, and
    // the string rule of desktop entries doubles that one. The space needs the quotes alone.
    EXPECT_EQ(ExecLine(), "Exec=\"/opt/Orvalon Software/Tenorfield \\\\$6/TenorfieldPro6\" %f");
    EXPECT_NE(ReadFileBytes(DataHome() + "applications/mimeinfo.cache").find(TNRUtil::kDesktopFileName),
              std::string::npos);
}

TEST_F(FileTypeRegistrationTest, AStartFromAnotherFolderTakesTheRegistrationOver)
{
    ASSERT_TRUE(TNRUtil::RegisterFileTypesFor("/old/place/TenorfieldPro6"));
    ASSERT_TRUE(TNRUtil::RegisterFileTypesFor("/new place/TenorfieldPro6"));

    EXPECT_EQ(ExecLine(), "Exec=\"/new place/TenorfieldPro6\" %f");
    EXPECT_EQ(ReadFileBytes(DesktopFile()).find("/old/place"), std::string::npos);
    EXPECT_EQ(DefaultApplicationOf("application/x-tenorfield-project"), TNRUtil::kDesktopFileName);
    // Written again, not twice: one package, each type once in the database.
    const std::string globs = ReadFileBytes(DataHome() + "mime/globs2");
    EXPECT_EQ(globs.find("*.seq"), globs.rfind("*.seq"));
}

TEST_F(FileTypeRegistrationTest, TheRunningProgramRegistersItsOwnPath)
{
    // readlink adds no terminator, so one byte of the zeroed buffer is kept back to end the
    // string.
    char self[2048] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    TNRUtil::RegisterFileTypes();
    EXPECT_EQ(ExecLine(), "Exec=\"" + std::string(self) + "\" %f");
}

TEST_F(FileTypeRegistrationTest, APathThatCannotStandInADesktopEntryWritesNothing)
{
    for (const std::string& program :
         {std::string("/opt/two\nlines/TenorfieldPro6"), std::string("relative/TenorfieldPro6"),
          std::string("/opt/\xff\xfe/TenorfieldPro6"), std::string()}) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(TNRUtil::RegisterFileTypesFor(program));
    }
    EXPECT_FALSE(std::filesystem::exists(DataHome() + "applications"));
    EXPECT_FALSE(std::filesystem::exists(DataHome() + "mime"));
}

TEST(FileTypeExecValueTest, ReservedCharactersAreEscapedInsideTheQuotes)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // A reserved character first gains a backslash, then every backslash is doubled: a dollar sign
    // ends up behind two, and one backslash becomes two and then four. A percent sign is doubled
    // because a single one starts a field code such as %f. The tab gives an empty value, which
    // means the path is refused.
    const Case cases[] = {
        {"/usr/bin/TenorfieldPro6", "\"/usr/bin/TenorfieldPro6\" %f"},
        {"/home/a b/TenorfieldPro6", "\"/home/a b/TenorfieldPro6\" %f"},
        {"/x/$HOME/p", "\"/x/\\\\$HOME/p\" %f"},
        {"/x/\"q\"/p", "\"/x/\\\\\"q\\\\\"/p\" %f"},
        {"/x/`id`/p", "\"/x/\\\\`id\\\\`/p\" %f"},
        {"/x/back\\slash/p", "\"/x/back\\\\\\\\slash/p\" %f"},
        {"/x/100%/p", "\"/x/100%%/p\" %f"},
        {"/x/tab\there/p", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TNRUtil::DesktopExecValue(c.path), c.exec);
    }
}

} // namespace
} // namespace tf::test
