#include "SLocatorBase.h"

#include "SErrorCodes.h"
#include "SFileChooserBase.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SStringPak.h"
#include "SText.h"

#include <filesystem>
#include <memory>

namespace {

SFileChooserBase* g_pChooser = nullptr;
SFileSpec g_LastLocated;

// The file's name in the folder of another path.
SFileSpec SameNameBeside(const SFileSpec& place, const SFileSpec& file)
{
    SFileSpec candidate = place;
    candidate.SetFileName(file.GetFileName());
    return candidate;
}

} // namespace

SLocatorBase::~SLocatorBase() = default;

void SLocatorBase::SetFileChooser(SFileChooserBase* chooser)
{
    g_pChooser = chooser;
}

SFileChooserBase* SLocatorBase::GetFileChooser()
{
    return g_pChooser;
}

const SFileSpec& SLocatorBase::GetLastLocatedFile()
{
    return g_LastLocated;
}

void SLocatorBase::ResetLastLocatedFile()
{
    g_LastLocated = SFileSpec();
}

bool SLocatorBase::IsUsableFile(const SFileSpec& file)
{
    if (!file.IsValid() || file.IsRemote() || file.GetPath().IsEmpty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(file.GetPath().ToUTF8()), ec);
}

short SLocatorBase::LocateFile(SFileSpec& file, const SFileSpec& hint, bool* found, const SRunModeInfo* runMode,
                               SResult* result)
{
    if (found)
        *found = false;
    if (file.IsValid() && file.Exists())
        return kNoErr;
    for (const SFileSpec* place : {&hint, static_cast<const SFileSpec*>(&g_LastLocated)}) {
        if (!place->IsValid() || place->IsRemote() || file.GetFileName().IsEmpty())
            continue;
        const SFileSpec candidate = SameNameBeside(*place, file);
        if (IsUsableFile(candidate)) {
            file = candidate;
            if (found)
                *found = true;
            return kNoErr;
        }
    }
    if ((runMode && runMode->GetSuspendBlockingUI()) || !g_pChooser) {
        SResult::Set(result, kReasonChooserNotAllowed);
        return kFileNotFoundErr;
    }
    std::unique_ptr<SStringPak> strings = SText::Get()->GetStringPak("Cross\\SequenceMgr\\SLocator");
    const SString title = strings ? strings->GetString("TEXT_LOCATE", file.GetFileName()) : file.GetFileName();
    const SFileSpec chosen = g_pChooser->ChooseFile(nullptr, title);
    if (!IsUsableFile(chosen))
        return kFileNotFoundErr;
    file = chosen;
    g_LastLocated = chosen;
    if (found)
        *found = true;
    return kNoErr;
}
