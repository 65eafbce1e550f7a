// TNRUtil: static utilities of the program's bridge to the desktop.
//
// RegisterFileTypes tells the current user's desktop about the program's five
// file kinds (the freedesktop.org formats of MIME types, icon themes and
// desktop entries), so that file managers show their icons and descriptions
// and open projects and update files with the running program:
//   - "$XDG_DATA_HOME/mime/packages/orvalon-tenorfieldpro.xml": the five MIME
//     types with their descriptions, icons and extensions;
//   - "$XDG_DATA_HOME/icons/hicolor/64x64/mimetypes/": their icons;
//   - "$XDG_DATA_HOME/applications/orvalon-tenorfieldpro6.desktop": the
//     program (its path from /proc/self/exe, quoted) with "%f", for the three
//     kinds it opens;
// then update-mime-database, update-desktop-database and "xdg-mime default"
// run (without a shell) so that the desktop's caches and the user's default
// applications follow. Every start writes the same again, so a program moved
// or started from another folder replaces the path; nothing is removed.
//
// No failure is reported: a file that cannot be written is skipped and the
// rest goes on; a missing tool is not run. It waits for the tools: call it
// from a worker thread, never from the message thread.
#pragma once

#include <array>
#include <string>

class TNRUtil {
public:
    struct SFileType {
        const char* extension; // with its dot
        const char* mimeType;
        const char* description;
        int iconResource; // the number of the kind's icon among the program's icons
        bool opensWithProgram;
    };

    static constexpr char kMimePackageName[] = "orvalon-tenorfieldpro.xml";
    static constexpr char kDesktopFileName[] = "orvalon-tenorfieldpro6.desktop";
    static constexpr char kIconFolder[] = "icons/hicolor/64x64/mimetypes/";

    TNRUtil() = default;
    TNRUtil(const TNRUtil&) = default;
    TNRUtil& operator=(const TNRUtil&) { return *this; }

    // Registers the file kinds for the running program.
    static void RegisterFileTypes();
    // The same for the program at programPath (an absolute path); false when
    // the path cannot stand in a desktop entry (a control character, not
    // UTF-8) or no data folder is known, and nothing was written.
    static bool RegisterFileTypesFor(const std::string& programPath);

    // The five kinds, in the order they are registered.
    static const std::array<SFileType, 5>& FileTypes();
    // The icon name of a MIME type ("application/x-a" -> "application-x-a").
    static std::string IconName(const std::string& mimeType);
    // The desktop entry's Exec value for programPath: the path in double
    // quotes (with the characters the desktop entry format reserves escaped) and
    // "%f"; empty when the path cannot be written there.
    static std::string DesktopExecValue(const std::string& programPath);
    // The user's data folder: $XDG_DATA_HOME when absolute, else
    // "$HOME/.local/share"; with a trailing "/", empty when neither is known.
    static std::string DataHome();
};
