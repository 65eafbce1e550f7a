// Entry point of the TenorfieldPro6 program: JUCE makes the application
// object and runs it. The program's version resource is built in here, from
// the project's version.
#include "TNRApp.h"
#include "WFileVersion.h"

#define TF_MAIN_STRINGIFY2(x) #x
#define TF_MAIN_STRINGIFY(x) TF_MAIN_STRINGIFY2(x)
TF_VERSION_RESOURCE("CompanyName=Orvalon Software\nFileDescription=Tenorfield Pro\nFileVersion=" TF_MAIN_STRINGIFY(
    TF_PROGRAM_VERSION) "\nInternalName=TenorfieldPro6\nOriginalFilename=TenorfieldPro6\nProductName=Tenorfield "
                        "Pro\nProductVersion=" TF_MAIN_STRINGIFY(TF_PROGRAM_VERSION) "\n")
#undef TF_MAIN_STRINGIFY
#undef TF_MAIN_STRINGIFY2

// The program's icon, a PNG built into the program.
extern const unsigned char tf_app_icon_png[];
extern const unsigned int tf_app_icon_png_size;

namespace {
struct TNRAppIconRegistration {
    TNRAppIconRegistration() { TNRApp::SetIconData(tf_app_icon_png, tf_app_icon_png_size); }
} s_TNRAppIconRegistration;
} // namespace

START_JUCE_APPLICATION(TNRApp)
