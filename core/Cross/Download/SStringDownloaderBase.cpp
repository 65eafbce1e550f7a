/*
 * Runs a whole download in one call; GetString follows Close, so subclasses must keep their text.
 */
#include "SStringDownloaderBase.h"

SStringDownloaderBase::SStringDownloaderBase(const SFileSpec& url) : SFileProcessor(url, SFileSpec()) {}

SStringDownloaderBase::~SStringDownloaderBase() = default;

SString SStringDownloaderBase::DownloadAndGetString()
{
    if (Open())
        Process();
    Close();
    return GetString();
}
