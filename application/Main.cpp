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

START_JUCE_APPLICATION(TNRApp)
