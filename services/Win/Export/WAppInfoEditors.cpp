/*
 * Hands finished export files to an editor by driving its user interface. Each constructor gives
 * the WAppInfo base the editor's texts and flags, and each InjectFiles pairs the paths with one
 * constant import scheme. Nearly all of them leave the work to InjectThroughDialog, so adapting an
 * editor usually means changing its row in the table and no code. MediaStudio is the exception: it
 * runs its own loop over the files and picks one of two schemes for each. The schemes are
 * compile-time constants, so no state passes from one injection to the next.
 */
#include "WAppInfoEditors.h"

#include "SFileSpec.h"

namespace {

SString WAppInfoText(const char* text)
{
    return SString::FromUTF8(text);
}

// The import of each editor: its shortcut, the dialog it opens, and how long
// each step may take.
// key, wait after key, dialog, exact, retries, wait after paste, wait after file, only when several
constexpr WAppInfo::SImportScheme kPremiereProImport{"ctrl+i", 1000, "Import", false, 16, 1000, 3000, true};
// Six retries and no wait after the paste, where Premiere Pro has sixteen retries and waits 1000
// ms after the paste and 3000 ms after the file.
constexpr WAppInfo::SImportScheme kAfterEffectsImport{"ctrl+i", 1000, "Import", false, 6, 0, 1500, true};
// Differs from the After Effects row only in having no wait after the key.
constexpr WAppInfo::SImportScheme kAuditionImport{"ctrl+i", 0, "Import", false, 6, 0, 1500, true};
constexpr WAppInfo::SImportScheme kEncoreImport{"ctrl+i", 1000, "Import", false, 6, 0, 1500, true};
constexpr WAppInfo::SImportScheme kAdobeFlashImport{"ctrl+r", 1000, "Import", false, 6, 0, 1500, true};
// The dialog is found by its title, so this row needs "Add Media" although its shortcut and waits
// equal those of After Effects.
constexpr WAppInfo::SImportScheme kPremiereElementsImport{"ctrl+i", 1000, "Add Media", false, 6, 0, 1500, true};
constexpr WAppInfo::SImportScheme kSoundboothImport{"ctrl+i", 1000, "Import", false, 6, 0, 1500, true};
// Shared by the Professional and the plain Flash 8 class, so a change here affects both.
constexpr WAppInfo::SImportScheme kMacromediaFlash8Import{"ctrl+r", 0, "Import", false, 6, 0, 1500, true};
// Holds the same values as the Flash 8 row but is a constant of its own, so either generation can
// be tuned without touching the other. Both MX 2004 classes use it.
constexpr WAppInfo::SImportScheme kFlashMX2004Import{"ctrl+r", 0, "Import", false, 6, 0, 1500, true};
// The only row that asks for an exact title match, and the only dialog-driven one whose last flag
// is false.
constexpr WAppInfo::SImportScheme kVegasImport{"ctrl+i", 0, "Import", true, 6, 0, 1000, false};

// MediaStudio's project tray and its two insert commands.
constexpr const char* kMediaStudioTray = "Project Tray";
// InjectFiles of WAppInfoMediaStudio8 reads only the key, the title and the three waits from these
// two rows. The exact flag, the retry count and the last flag have no effect there.
constexpr WAppInfo::SImportScheme kMediaStudioVideo{"ctrl+shift+v", 1000, "Insert Video File", false, 0, 1000,
                                                    1500,           false};
constexpr WAppInfo::SImportScheme kMediaStudioAudio{"ctrl+shift+a", 1000, "Insert Audio File", false, 0, 1000,
                                                    1500,           false};

} // namespace

// The only editor here that passes true for the last flag.
WAppInfoPremierePro::WAppInfoPremierePro()
    : WAppInfo(WAppInfoText("Adobe Premiere Pro"), WAppInfoText("Adobe Premiere Pro"), WAppInfoText("Premiere"), true,
               true)
{
}
bool WAppInfoPremierePro::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kPremiereProImport);
}

WAppAdobeFlash::WAppAdobeFlash()
    : WAppInfo(WAppInfoText("Adobe Flash"), WAppInfoText("Adobe Flash"), WAppInfoText("Adobe Flash"), true, false)
{
}
bool WAppAdobeFlash::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kAdobeFlashImport);
}

// The three texts differ on purpose of use: the second carries "2.x", which the first, "Adobe
// Audition", does not contain.
WAppAdobeAudition::WAppAdobeAudition()
    : WAppInfo(WAppInfoText("Adobe Audition"), WAppInfoText("Adobe Audition 2.x"), WAppInfoText("Audition"), true,
               false)
{
}
bool WAppAdobeAudition::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kAuditionImport);
}

WAppAdobeSoundbooth::WAppAdobeSoundbooth()
    : WAppInfo(WAppInfoText("Adobe Soundbooth"), WAppInfoText("Adobe Soundbooth"), WAppInfoText("Adobe Soundbooth"),
               true, false)
{
}
bool WAppAdobeSoundbooth::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kSoundboothImport);
}

WAppAdobePremiereElements::WAppAdobePremiereElements()
    : WAppInfo(WAppInfoText("Adobe Premiere Elements"), WAppInfoText("Adobe Premiere Elements"),
               WAppInfoText("Adobe Premiere Elements"), true, false)
{
}
bool WAppAdobePremiereElements::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kPremiereElementsImport);
}

WAppAdobeEncore::WAppAdobeEncore()
    : WAppInfo(WAppInfoText("Adobe Encore"), WAppInfoText("Adobe Encore"), WAppInfoText("Adobe Encore"), true, false)
{
}
bool WAppAdobeEncore::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kEncoreImport);
}

WAppAdobeAfterEffect::WAppAdobeAfterEffect()
    : WAppInfo(WAppInfoText("Adobe After Effects"), WAppInfoText("Adobe After Effects"),
               WAppInfoText("Adobe After Effects"), true, false)
{
}
bool WAppAdobeAfterEffect::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kAfterEffectsImport);
}

WAppInfoVegas::WAppInfoVegas()
    : WAppInfo(WAppInfoText("Sony Vegas"), WAppInfoText("Sony Vegas"), WAppInfoText("Vegas"), true, false)
{
}
bool WAppInfoVegas::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kVegasImport);
}

WAppMacromediaFlash8Pro::WAppMacromediaFlash8Pro()
    : WAppInfo(WAppInfoText("Macromedia Flash Professional 8"), WAppInfoText("Macromedia Flash Professional 8"),
               WAppInfoText("Flash 8"), true, false)
{
}
bool WAppMacromediaFlash8Pro::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kMacromediaFlash8Import);
}

// The first text is also the beginning of the Flash Professional 8 and both MX 2004 titles, so
// code that compares only the beginning of a title would take those editors for this one.
WAppMacromediaFlash8::WAppMacromediaFlash8()
    : WAppInfo(WAppInfoText("Macromedia Flash"), WAppInfoText("Macromedia Flash"), WAppInfoText("Flash 8"), true, false)
{
}
bool WAppMacromediaFlash8::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kMacromediaFlash8Import);
}

WAppMacromediaFlashMX2004Pro::WAppMacromediaFlashMX2004Pro()
    : WAppInfo(WAppInfoText("Macromedia Flash MX Professional 2004"),
               WAppInfoText("Macromedia Flash MX Professional 2004"), WAppInfoText("Flash MX"), true, false)
{
}
bool WAppMacromediaFlashMX2004Pro::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kFlashMX2004Import);
}

WAppMacromediaFlashMX2004::WAppMacromediaFlashMX2004()
    : WAppInfo(WAppInfoText("Macromedia Flash MX 2004"), WAppInfoText("Macromedia Flash MX 2004"),
               WAppInfoText("Flash MX"), true, false)
{
}
bool WAppMacromediaFlashMX2004::InjectFiles(const std::vector<SString>& paths)
{
    return InjectThroughDialog(paths, kFlashMX2004Import);
}

// The first text, "Video Editor", does not contain the product's name; that stands only in the
// second and third.
WAppInfoMediaStudio8::WAppInfoMediaStudio8()
    : WAppInfo(WAppInfoText("Video Editor"), WAppInfoText("Ulead MediaStudio Pro 8"), WAppInfoText("MediaStudio"), true,
               false)
{
}

// Inserts the files one after another, each through a dialog of its own, and stops at the first
// step that fails. False can therefore mean that some files are already in the project: if the
// third of four fails, the first two stay inserted. An empty list still brings the editor to the
// front and then returns true.
bool WAppInfoMediaStudio8::InjectFiles(const std::vector<SString>& paths)
{
    WDesktop desktop;
    const WWindow main = BringToFront(desktop);
    // Zero stands for no window, here and for the tray and the dialog below.
    if (main == 0)
        return false;
    for (const SString& path : paths) {
        // The tray is a window of its own on this desktop, or one inside the main window.
        WWindow tray = desktop.FindChildWindow(main, WAppInfoText(kMediaStudioTray), true);
        // The search runs again for each file, so a tray that was docked, floated or recreated in
        // between is still found.
        if (tray == 0)
            tray = desktop.FindTopWindow(WAppInfoText(kMediaStudioTray), true);
        if (tray == 0)
            return false;
        const SString extension = SFileSpec(path).GetFileNameExtension();
        // The comparison ignores case, so "CLIP.AVI" counts as video. Any other extension,
        // including none at all, takes the audio command.
        const bool video =
            extension.CompareIgnoreCase(SString(u"avi")) == 0 || extension.CompareIgnoreCase(SString(u"mov")) == 0;
        const SImportScheme& scheme = video ? kMediaStudioVideo : kMediaStudioAudio;
        // The tray must be active before the keys are sent, because the shortcut goes to whichever
        // window has the focus.
        if (!desktop.Activate(tray) || !desktop.SendKeys(scheme.importKey))
            return false;
        WWindow dialog = 0;
        const SString title = WAppInfoText(scheme.dialogTitle);
        // The lambda stores what it finds in dialog, so after the wait a zero there means that
        // none appeared within 1000 ms. The result of WaitUntil is not needed.
        WDesktop::WaitUntil([&] { return (dialog = desktop.FindTopWindow(title, false)) != 0; },
                            scheme.waitAfterCommandMs, 20);
        if (dialog == 0 || !PasteAndConfirm(desktop, dialog, path, scheme.waitAfterPasteMs))
            return false;
        // The main window is made active again before the next file, whose search for the tray
        // starts from it.
        desktop.Activate(main);
        // Waits up to 1500 ms for this dialog to go, so that the next file's title search does not
        // find the old one. The loop goes on even if the time runs out.
        WDesktop::WaitUntil([&] { return !desktop.Exists(dialog); }, scheme.waitAfterFileMs, 20);
    }
    return true;
}
