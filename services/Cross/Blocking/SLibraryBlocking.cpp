/*
 * Keeps an XML document of cues in memory and hands out SCueBlockingInfo views of its "Cue"
 * elements. The lookups find those elements by path and wrap them; edits made through a view
 * change the document at once but reach the disk only through Save. CreateBlocking builds the
 * missing outer elements first, and AddBlocking calls it so that an import has a library to land
 * in. The constructor's use of the XML library is given back in the destructor, after the document
 * is closed.
 */
#include "SLibraryBlocking.h"

#include "SCueBlockingInfo.h"
#include "SGuid.h"

#include <xercesc/dom/DOMNode.hpp>

#include <vector>

using xercesc::DOMNode;

namespace {

const SString kRootName(u"Libraries");
const SString kLibraryName(u"Library");
const SString kLibraryPath(u"/Libraries/Library");
const SString kCuePath(u"/Libraries/Library/Cue");

} // namespace

SLibraryBlocking::SLibraryBlocking(const SFileSpec* file) : REVODatabase(file)
{
    // The result is kept so that the destructor gives back a use only when one was obtained.
    m_bXMLInitialized = InitializeXMLFramework();
}

SLibraryBlocking::~SLibraryBlocking()
{
    // The document must go while the XML library is still up: the base
    // destructor would release it only after the use below is given back.
    Close();
    if (m_bXMLInitialized)
        TerminateXMLFramework();
}

bool SLibraryBlocking::Open(const SFileSpec* file)
{
    const bool opened = REVODatabase::Open(file);
    // A named file that fails to open is reported as such and never replaced by an empty document.
    // Only a call without a file goes on to create one.
    if (opened || file)
        return opened;
    return CreateDocument(kRootName);
}

bool SLibraryBlocking::Save(const SFileSpec* file, bool onlyIfModified, bool /*wholeDocument*/)
{
    // Null and the document's own path skip the rewrite, because the folder that relative paths
    // start from has not moved.
    if (file && IsDatabaseOpen() && file->GetPath() != GetDatabasePath().GetPath()) {
        pvector<SCueBlockingInfo> blockings(true, false);
        GetBlocking(blockings);
        std::vector<SCueAudioFileInfo> files;
        for (SCueBlockingInfo* blocking : blockings) {
            // A cue without a list keeps having none.
            if (blocking->GetSoundFiles(files) > 0)
                blocking->SetSoundFiles(files, file);
        }
    }
    return REVODatabase::Save(file, onlyIfModified, false);
}

std::unique_ptr<SCueBlockingInfo> SLibraryBlocking::MakeBlocking(DOMNode* cue) const
{
    // The blocking wants a non-const database, hence the cast: a view obtained from a const
    // library can still change its document. No alternate database is passed here; only the lookup
    // by id passes one.
    return std::make_unique<SCueBlockingInfo>(const_cast<SLibraryBlocking*>(this), cue, nullptr);
}

std::unique_ptr<SCueBlockingInfo> SLibraryBlocking::GetBlocking(int32_t cueId) const
{
    if (!GetDocument())
        return nullptr;
    // The id is a number, so the formatted expression cannot be steered.
    DOMNode* cue = FindOneOf(SString::Formatted(u"/Libraries/Library/Cue[@UID=\"%d\"]", cueId), GetDocument());
    if (!cue)
        return nullptr;
    return std::make_unique<SCueBlockingInfo>(const_cast<SLibraryBlocking*>(this), cue, GetAlternateDatabase());
}

int32_t SLibraryBlocking::GetBlocking(pvector<SCueBlockingInfo>& blockings) const
{
    // Cleared before the document is checked, so the caller's old entries are gone even when 0 is
    // returned.
    blockings.clear();
    if (!GetDocument())
        return 0;
    REVOBase query(const_cast<SLibraryBlocking*>(this), GetDocument());
    query.Query(kCuePath);
    std::vector<DOMNode*> nodes;
    query.GetQueryResults(nodes);
    for (DOMNode* node : nodes)
        blockings.Insert(MakeBlocking(node).release());
    return static_cast<int32_t>(blockings.size());
}

DOMNode* SLibraryBlocking::FindLibraryNode() const
{
    return GetDocument() ? FindOneOf(kLibraryPath, GetDocument()) : nullptr;
}

std::unique_ptr<SCueBlockingInfo> SLibraryBlocking::CreateBlocking(bool createCue)
{
    if (!GetDocument())
        return nullptr;
    DOMNode* root = FindOneOf(kRootName, GetDocument());
    if (!root) {
        DOMNode* parent = GetDocumentRootNode();
        if (!parent)
            parent = GetDocument();
        root = CreateNode(kRootName, parent);
        if (!root)
            return nullptr;
    }
    DOMNode* library = FindOneOf(kLibraryName, root);
    if (!library) {
        library = CreateNode(kLibraryName, root);
        if (!library)
            return nullptr;
    }
    // Null is also the normal answer here, with both outer elements in place, so a caller passing
    // false cannot read it as a failure.
    if (!createCue)
        return nullptr;

    DOMNode* cue = CreateNode(SString(u"Cue"), library);
    if (!cue)
        return nullptr;
    CreateAttribute(SString(u"GUID"), SGuid::GetNewGuid(), cue);
    if (!CreateNode(SString(u"Blocking"), cue))
        return nullptr;
    std::unique_ptr<SCueBlockingInfo> blocking = MakeBlocking(cue);
    // The 0 is a placeholder: two new cues share it until they get their own ids, and a lookup of
    // 0 finds just the first of them.
    blocking->SetID(SString(int32_t(0)));
    return blocking;
}

std::unique_ptr<SCueBlockingInfo> SLibraryBlocking::AddBlocking(const SCueBlockingInfo& blocking)
{
    CreateBlocking(false);
    DOMNode* copy = nullptr;
    if (blocking.GetDefaultNode() && FindLibraryNode())
        copy = ImportNode(blocking.GetDefaultNode(), kLibraryPath);
    // When nothing was imported this wraps a null node, so the returned pointer is not null and
    // does not tell the caller of the failure.
    return MakeBlocking(copy);
}

bool SLibraryBlocking::DeleteBlocking(SCueBlockingInfo& blocking)
{
    if (!blocking.GetDatabase())
        return false;
    // The removal goes through the blocking itself, so it acts on the database the blocking
    // belongs to, even if that is not this object. A blocking without a node still gives true.
    if (blocking.GetDefaultNode())
        blocking.Delete(blocking.GetDefaultNode());
    return true;
}

SString SLibraryBlocking::GetLibraryName() const
{
    DOMNode* library = FindLibraryNode();
    return library ? GetAttributeString(SString(u"name"), library) : SString();
}

bool SLibraryBlocking::SetLibraryName(const SString& name)
{
    DOMNode* library = FindLibraryNode();
    return library && CreateAttribute(SString(u"name"), name, library);
}
