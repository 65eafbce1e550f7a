/*
 * Moves a whole project document in and out of one chunk of an audio file. Reading fetches the
 * chunk into memory and then has the document parse it; writing exports the document to memory and
 * then appends it as a chunk.
 */
#include "SEmbedProjectData.h"

#include "REVODatabase.h"
#include "SChunkFile.h"
#include "SDataBlock.h"
#include "SFileSpec.h"

bool SEmbedProjectData::HasEmbeddedProject(const SFileSpec& audioFile)
{
    SChunkFile file;
    if (!file.Open(kReadPermission, audioFile))
        return false;
    SDataBlock data;
    return file.ReadChunk(SString(kChunkId), data);
}

bool SEmbedProjectData::ReadProject(REVODatabase& document, const SFileSpec& audioFile)
{
    SDataBlock data;
    {
        SChunkFile file;
        if (!file.Open(kReadPermission, audioFile) || !file.ReadChunk(SString(kChunkId), data))
            return false;
    }
    document.SetShowLoadErrors(false);
    if (data.GetSize() == 0) {
        document.Close();
        return false;
    }
    return document.ImportXMLString(data);
}

bool SEmbedProjectData::WriteProject(const REVODatabase& document, const SFileSpec& audioFile, int* failure)
{
    if (failure)
        *failure = 0;
    SDataBlock text;
    // Exporting before the file is opened means that a failed or empty export leaves the audio
    // file alone and failure at 0.
    if (!document.ExportXMLString(text) || text.GetSize() == 0)
        return false;
    SChunkFile file;
    if (!file.Open(kReadWritePermission, audioFile)) {
        if (failure)
            *failure = file.GetLastErrno();
        return false;
    }
    const bool written = file.WriteChunk(SString(kChunkId), text);
    // The close is attempted even after a failed write, and success needs both.
    const bool closed = file.Close();
    if (failure && !(written && closed))
        *failure = file.GetLastErrno();
    return closed && written;
}
