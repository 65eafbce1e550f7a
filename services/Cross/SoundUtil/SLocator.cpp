/*
 * Turns a stored file reference into a usable file by trying one source after another, each only
 * while `code` still holds an error. `result` is filled only on success, so after an error it is
 * empty.
 */
#include "SLocator.h"

#include "SCueInfo.h"
#include "SErrorCodes.h"
#include "SFileChooserBase.h"
#include "SLibraryMgr.h"
#include "SStretchSettings.h"

SLocator::~SLocator() = default;

long SLocator::ResolveAndLocateSoundFile(const SFileSpec& stored, bool tryLibrary, bool* aliasChanged,
                                         SFileSpec& result)
{
    result = SFileSpec();
    if (aliasChanged)
        *aliasChanged = false;
    long code = kFileNotFoundErr;
    if (IsUsableFile(stored)) {
        result = stored;
        code = kNoErr;
    }

    // A library cue of that file name, copied from its media when it must be.
    SCueInfo cue;
    const SString name = stored.GetFileName();
    // The full name is looked up first, then the name without its extension, for cues known by the
    // bare name.
    if (code != kNoErr && tryLibrary && !name.IsEmpty() &&
        (SLibraryMgr::Get()->GetCueFromFileName(name, cue) ||
         SLibraryMgr::Get()->GetCueFromFileName(stored.GetFileNameNoExtension(), cue))) {
        SFileSpec path;
        if (cue.GetCueFilePath(path, true, SStretchSettings()) && path.IsLocal() && IsUsableFile(path)) {
            result = path;
            code = kNoErr;
        }
    }

    // Nothing wider can be searched than the stored path: the user is asked.
    if (code != kNoErr) {
        SFileChooserBase* chooser = GetFileChooser();
        if (!chooser)
            return kFileNotFoundErr;
        const SFileSpec chosen = chooser->ChooseFile(nullptr, SString(u"Locate:  ") + name);
        if (!IsUsableFile(chosen))
            return kUserCanceledErr;
        result = chosen;
        code = kNoErr;
    }
    // Reached on success only; after an error the flag keeps the false set at the top.
    if (aliasChanged)
        *aliasChanged = !(result == stored);
    return code;
}
