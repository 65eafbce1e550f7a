// "debugoptions.txt" as anyone may have written it: reading must hold for any bytes
// and leave a known server kind.
#include "FuzzScratch.h"
#include "SDebugOptions.h"
#include "SFolder.h"
#include "SLocation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = [] {
        setenv("XDG_DATA_HOME", tf::fuzz::ScratchFolder::Get().c_str(), 1);
        const SFileSpec common = SLocation::Get()->GetFolder(kFolderCommonData);
        SFolder(common).CreatePathToFolder();
        return common.GetPath().ToUTF8() + "debugoptions.txt";
    }();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SDebugOptions::Destroy();
    SDebugOptions* options = SDebugOptions::Get();
    if (!options->Initialize() || options->Initialize())
        std::abort();
    const EServerType server = options->GetServerType();
    if (server != kProductionServer && server != kStagingServer && server != kTestingServer)
        std::abort();
    return 0;
}
