/*
 * Registers the program's file kinds with the current user's desktop by writing files below the
 * user's data folder and then running the desktop's own tools. RegisterFileTypes finds the running
 * program's path and hands it to RegisterFileTypesFor, which settles the quoted path and the data
 * folder before it writes anything. The table in FileTypes drives the MIME package, the icons, the
 * desktop entry and the default applications, so a new kind needs a row there and a picture in the
 * icon table. Files come first and tools second, because the tools read what was just written.
 */
#include "TNRUtil.h"

#include "SSafeFileWriter.h"
#include "SString.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The file kinds' icons, carried inside the library (made at build time from
// the pictures "FileType130.png" to "FileType134.png").
extern const unsigned char tnr_file_type_icon_130[];
extern const unsigned int tnr_file_type_icon_130_size;
extern const unsigned char tnr_file_type_icon_131[];
extern const unsigned int tnr_file_type_icon_131_size;
extern const unsigned char tnr_file_type_icon_132[];
extern const unsigned int tnr_file_type_icon_132_size;
extern const unsigned char tnr_file_type_icon_133[];
extern const unsigned int tnr_file_type_icon_133_size;
extern const unsigned char tnr_file_type_icon_134[];
extern const unsigned int tnr_file_type_icon_134_size;

namespace {

// Ties a kind's iconResource number to a picture. The size is kept as a pointer because its value
// is defined elsewhere and is not known when this table is compiled.
struct STNRUtilIcon {
    int resource;
    const unsigned char* bytes;
    const unsigned int* size;
};

const STNRUtilIcon kTNRUtilIcons[] = {
    {130, tnr_file_type_icon_130, &tnr_file_type_icon_130_size},
    {131, tnr_file_type_icon_131, &tnr_file_type_icon_131_size},
    {132, tnr_file_type_icon_132, &tnr_file_type_icon_132_size},
    {133, tnr_file_type_icon_133, &tnr_file_type_icon_133_size},
    {134, tnr_file_type_icon_134, &tnr_file_type_icon_134_size},
};

// Runs program (looked up in PATH) with arguments, no shell, its output
// dropped and no descriptor of ours inherited; waits for it. False when it
// could not start or did not end with status 0.
bool TNRUtilRun(const std::vector<std::string>& arguments)
{
    // The pointers lead into the caller's strings, which outlive the spawn. The list must not be
    // empty, since its first entry is the program to run.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return false;
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so errno is not looked at here.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only then is it repeated, so
    // that the child is still reaped.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TNRUtilMakeFolder(const std::string& folder)
{
    // create_directories returns false for a folder that already exists, so success is judged by
    // whether the folder is there afterwards.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

// The folder must end with "/", because the name is appended to it as it stands.
bool TNRUtilSave(const std::string& folder, const std::string& name, const void* bytes, size_t size)
{
    if (!TNRUtilMakeFolder(folder))
        return false;
    return SSafeFileWriter::WriteWhole(folder + name, bytes, size, SSafeFileWriter::Options()) == 0;
}

// The table's texts go in without XML escaping, so a description holding "&" or "<" would need
// escaping here first.
std::string TNRUtilMimePackage()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const TNRUtil::SFileType& type : TNRUtil::FileTypes()) {
        xml += std::string("  <mime-type type=\"") + type.mimeType + "\">\n";
        xml += std::string("    <comment>") + type.description + "</comment>\n";
        xml += "    <icon name=\"" + TNRUtil::IconName(type.mimeType) + "\"/>\n";
        xml += std::string("    <glob pattern=\"*") + type.extension + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    return xml;
}

std::string TNRUtilDesktopEntry(const std::string& exec)
{
    std::string mimeTypes;
    // Each type ends with its own semicolon, as desktop entry lists expect; kinds the program does
    // not open are left out.
    for (const TNRUtil::SFileType& type : TNRUtil::FileTypes()) {
        if (type.opensWithProgram)
            mimeTypes += std::string(type.mimeType) + ";";
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Tenorfield Pro\n"
           "Comment=Score video with library music\n"
           "Exec=" +
           exec +
           "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;\n"
           "MimeType=" +
           mimeTypes + "\n";
}

} // namespace

const std::array<TNRUtil::SFileType, 5>& TNRUtil::FileTypes()
{
    static const std::array<SFileType, 5> types = {{
        {".seq", "application/x-tenorfield-project", "Tenorfield Pro Project File", 131, true},
        {".kds", "application/x-tenorfield-audio", "Tenorfield Pro Audio File", 130, false},
        {".kdi", "application/x-tenorfield-library-enabler", "Tenorfield Pro Library File", 132, false},
        {".ovup", "application/x-orvalon-update-package", "Orvalon Update Package File", 134, true},
        {".ovdl", "application/x-orvalon-update-library", "Orvalon Update Library File", 133, true},
    }};
    return types;
}

std::string TNRUtil::IconName(const std::string& mimeType)
{
    std::string name = mimeType;
    for (char& c : name) {
        if (c == '/')
            c = '-';
    }
    return name;
}

std::string TNRUtil::DesktopExecValue(const std::string& programPath)
{
    if (programPath.empty() || SString::FromUTF8(programPath).IsEmpty())
        return {};
    // Inside double quotes the desktop entry format reserves '"', '`', '$' and '\'
    // (each escaped with '\'); '%' is doubled; then the value's own escaping
    // doubles every '\': "$" is written "\\$", "\" is written "\\\\". A
    // control character cannot be written at all.
    std::string value = "\"";
    // Three backslashes plus the character itself make the four that a backslash needs. For
    // example /opt/a$b 5% becomes "/opt/a\\$b 5%%" followed by %f.
    for (const char c : programPath) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return {};
        if (c == '"' || c == '`' || c == '$')
            value += "\\\\";
        if (c == '\\')
            value += "\\\\\\";
        if (c == '%')
            value += '%';
        value += c;
    }
    value += "\" %f";
    return value;
}

std::string TNRUtil::DataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, as the base directory rules ask, and HOME is tried
    // next.
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/";
    return {};
}

bool TNRUtil::RegisterFileTypesFor(const std::string& programPath)
{
    const std::string exec = DesktopExecValue(programPath);
    const std::string dataHome = DataHome();
    // The first character is read only after exec proved non-empty, which also means that
    // programPath is not empty.
    if (exec.empty() || programPath[0] != '/' || dataHome.empty())
        return false;

    const std::string mimeFolder = dataHome + "mime/";
    const std::string package = TNRUtilMimePackage();
    TNRUtilSave(mimeFolder + "packages/", kMimePackageName, package.data(), package.size());

    for (const SFileType& type : FileTypes()) {
        for (const STNRUtilIcon& icon : kTNRUtilIcons) {
            if (icon.resource == type.iconResource)
                TNRUtilSave(dataHome + kIconFolder, IconName(type.mimeType) + ".png", icon.bytes, *icon.size);
        }
    }

    const std::string applications = dataHome + "applications/";
    const std::string entry = TNRUtilDesktopEntry(exec);
    // This result is kept, unlike those of the package and the icons, because the later steps name
    // the entry and are pointless without it.
    const bool entryWritten = TNRUtilSave(applications, kDesktopFileName, entry.data(), entry.size());

    TNRUtilRun({"update-mime-database", mimeFolder});
    if (entryWritten) {
        TNRUtilRun({"update-desktop-database", applications});
        // One call sets every type, since xdg-mime takes the desktop file followed by any number
        // of MIME types.
        std::vector<std::string> defaults = {"xdg-mime", "default", kDesktopFileName};
        for (const SFileType& type : FileTypes()) {
            if (type.opensWithProgram)
                defaults.push_back(type.mimeType);
        }
        TNRUtilRun(defaults);
    }
    return true;
}

void TNRUtil::RegisterFileTypes()
{
    // readlink cuts a long path silently and adds no terminating null, so a completely filled
    // buffer counts as too small and the string is built from the length.
    std::vector<char> buffer(2048);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // No path, or one that did not fit: nothing is written.
    if (length <= 0 || size_t(length) >= buffer.size())
        return;
    RegisterFileTypesFor(std::string(buffer.data(), size_t(length)));
}
