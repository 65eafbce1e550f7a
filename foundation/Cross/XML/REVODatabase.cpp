/*
 * Holds one XML document in memory, from parsing or creating it to writing it out. Open and
 * ImportXMLString prepare the parser in PreOpen, check the size and go on to ParseSource, while
 * CreateDocument builds a tree without a parser; success ends in BecomeCurrent. The tree belongs
 * either to the parser or to m_pCreatedDocument, and m_pDocument is only a plain pointer to it, so
 * Close drops them together. Saving serializes the tree into memory first, encodes it if asked,
 * and then writes the file in one call.
 */
#include "REVODatabase.h"

#include "ParseErrorHandler.h"
#include "SDataBlock.h"
#include "SLog.h"
#include "SSafeDOMParser.h"
#include "SSafeFileWriter.h"
#include "SXMLMemoryManager.h"
#include "SXMLTextWriter.h"
#include "SXPathEvaluator.h"
#include "SXPathExpression.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

using xercesc::DOMNode;

// Number of InitializeXMLFramework calls not yet matched by TerminateXMLFramework. Two users give
// 1, 2, 1, 0, and Xerces stops only at the last step.
int32_t REVODatabase::m_lXMLSubsystemInitialized = 0;

// --- Framework ---------------------------------------------------------------------

bool REVODatabase::InitializeXMLFramework()
{
    if (m_lXMLSubsystemInitialized == 0) {
        // A failed start leaves the count at 0, so the next call tries again and no
        // TerminateXMLFramework is due for this one.
        try {
            xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                                  &SXMLMemoryManager::Get());
        } catch (...) {
            return false;
        }
    }
    ++m_lXMLSubsystemInitialized;
    return true;
}

bool REVODatabase::TerminateXMLFramework()
{
    if (m_lXMLSubsystemInitialized <= 0)
        return false; // without a matching InitializeXMLFramework: refused
    if (--m_lXMLSubsystemInitialized == 0) {
        try {
            xercesc::XMLPlatformUtils::Terminate();
            // Trimmed only after Terminate, because Xerces hands its own memory back to this
            // manager while it shuts down.
            SXMLMemoryManager::Get().Trim();
        } catch (...) {
            return false;
        }
    }
    return true;
}

// --- Construction ------------------------------------------------------------------

REVODatabase::REVODatabase(const SFileSpec* file)
{
    // Binds the accessor to this object itself, still without a node; Close relies on this binding
    // when it clears the default node.
    REVOBase::Initialize(this, nullptr, nullptr);
    if (file)
        m_File = *file;
}

REVODatabase::REVODatabase(const REVODatabase& other)
    : REVOBase(other), m_pParser(other.m_pParser), m_pCreatedDocument(other.m_pCreatedDocument),
      m_pDocument(other.m_pDocument), m_pEvaluator(other.m_pEvaluator),
      m_NodeOrderResultType(other.m_NodeOrderResultType), m_pErrorHandler(other.m_pErrorHandler),
      m_SavedCount(other.m_SavedCount), m_ModifiedCount(other.m_ModifiedCount),
      m_bShowLoadErrors(other.m_bShowLoadErrors), m_bOpen(other.m_bOpen),
      m_bCarriageReturnTranslation(other.m_bCarriageReturnTranslation), m_FileMode(other.m_FileMode),
      m_File(other.m_File)
{
    // The copy shares the parser and with it the parser's error handler, as an
    // assigned copy does: re-pointing the shared parser at a handler of the copy's
    // own would leave the original's parser with a freed handler once the copy goes.
    // Every parse first points the parser at the parsing object's handler.
}

REVODatabase& REVODatabase::operator=(const REVODatabase& other)
{
    if (this == &other)
        return *this;
    REVOBase::operator=(other);
    // The old parser is let go before the handler it points at, the same order as in Close.
    m_pParser = other.m_pParser;
    m_pCreatedDocument = other.m_pCreatedDocument;
    m_pDocument = other.m_pDocument;
    m_pEvaluator = other.m_pEvaluator;
    m_NodeOrderResultType = other.m_NodeOrderResultType;
    m_pErrorHandler = other.m_pErrorHandler;
    m_SavedCount = other.m_SavedCount;
    m_ModifiedCount = other.m_ModifiedCount;
    m_bShowLoadErrors = other.m_bShowLoadErrors;
    m_bOpen = other.m_bOpen;
    m_bCarriageReturnTranslation = other.m_bCarriageReturnTranslation;
    m_FileMode = other.m_FileMode;
    m_File = other.m_File;
    return *this;
}

REVODatabase::~REVODatabase()
{
    Close();
}

// --- Parsing -----------------------------------------------------------------------

void REVODatabase::PreOpen()
{
    // Cleared before anything can fail, so SaveEncoded refuses to write after an unsuccessful
    // open.
    m_bOpen = false;
    if (!m_pParser)
        m_pParser = std::make_shared<SSafeDOMParser>();
    m_pParser->ApplySettings();
    InitErrorHandler();
}

void REVODatabase::InitErrorHandler()
{
    if (!m_pParser)
        return;
    if (!m_pErrorHandler)
        m_pErrorHandler = std::make_shared<ParseErrorHandler>();
    m_pErrorHandler->SetShowErrors(m_bShowLoadErrors);
    // The parser keeps only this raw pointer; m_pErrorHandler owns the handler and has to outlive
    // the parser's use of it.
    m_pParser->setErrorHandler(m_pErrorHandler.get());
}

void REVODatabase::ReportLoadError(const SString& message) const
{
    if (!m_bShowLoadErrors)
        return;
    SString text;
    // These errors arise outside the parser and have no position, hence the fixed zeros for line
    // and character.
    text.Format(u"Severe Error: %s on line %s at character %s\n\n", message, SString(u"0"), SString(u"0"));
    SLog::Get()->Log(text, kLogError);
}

void REVODatabase::BecomeCurrent(xercesc::DOMDocument* document)
{
    m_pDocument = document;
    SetDefaultNode(document);
    m_pEvaluator = std::make_shared<SXPathEvaluator>();
    m_bOpen = document != nullptr;
}

// Returns true when the document is refused, after closing this object; a size of exactly
// kMaxDocumentBytes is accepted.
bool REVODatabase::RefuseOversize(uint64_t bytes)
{
    if (bytes <= kMaxDocumentBytes)
        return false;
    ReportLoadError(SString(u"The document is larger than the accepted size"));
    Close();
    return true;
}

// Needs PreOpen first, since m_pParser is used unchecked. A failed parse also gives up the
// document held before, because each failure path runs Close.
bool REVODatabase::ParseSource(const xercesc::InputSource& source)
{
    try {
        m_pParser->parse(source);
        // getDocument leaves ownership with the parser, so the tree lives only as long as
        // m_pParser is held.
        xercesc::DOMDocument* document = m_pParser->getDocument();
        if (!document || !document->getDocumentElement()) {
            Close();
            return false;
        }
        m_pCreatedDocument.reset();
        BecomeCurrent(document);
        return true;
    } catch (...) {
        // Parse problems were logged by the error handler, which threw to end the parse.
    }
    Close();
    return false;
}

bool REVODatabase::Open(const SFileSpec* file)
{
    PreOpen();
    if (file)
        m_File = *file;
    // A missing file returns without Close, but m_File already names it and the object no longer
    // counts as open.
    if (!m_File.Exists())
        return false;
    if (RefuseOversize(m_File.Size()))
        return false;
    const SString path = m_File.GetPath();
    try {
        const xercesc::LocalFileInputSource source(path.c_str());
        return ParseSource(source);
    } catch (...) {
        Close();
        return false;
    }
}

bool REVODatabase::ImportXMLString(const uint8_t* bytes, uint32_t length)
{
    PreOpen();
    if (!bytes) {
        Close();
        return false;
    }
    if (RefuseOversize(length))
        return false;
    try {
        // The last argument, false, leaves the buffer with the caller, so it must stay valid until
        // the parse returns.
        xercesc::MemBufInputSource source(bytes, length, "ImportBuffer", false);
        // Overrides the encoding named in the XML declaration: text that declares ISO-8859-1 is
        // still read as UTF-8.
        source.setEncoding(u"UTF-8");
        return ParseSource(source);
    } catch (...) {
        Close();
        return false;
    }
}

bool REVODatabase::ImportXMLString(const SDataBlock& block)
{
    return ImportXMLString(block.GetPtr(), block.GetSize());
}

// --- Creating and copying --------------------------------------------------------

bool REVODatabase::CreateDocument(const SString& rootName)
{
    if (m_pDocument)
        Close();
    try {
        xercesc::DOMImplementation* impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
        if (!impl)
            return false;
        // Xerces documents are freed through release(), not delete. Being owned from the start,
        // the tree is also released when createElement throws on a bad name.
        std::shared_ptr<xercesc::DOMDocument> document(impl->createDocument(),
                                                       [](xercesc::DOMDocument* d) { d->release(); });
        if (rootName.IsValid())
            document->appendChild(document->createElement(rootName.c_str()));
        m_pCreatedDocument = std::move(document);
        BecomeCurrent(m_pCreatedDocument.get());
        SetDatabaseModified();
        return true;
    } catch (...) {
        m_pCreatedDocument.reset();
        m_pDocument = nullptr;
        m_bOpen = false;
        return false;
    }
}

// The source must be a different object, since Close comes before its root is read. Only the root
// element and its content are taken over, not comments or instructions beside it.
bool REVODatabase::Copy(const REVODatabase& source)
{
    Close();
    // Created without a root, because a document takes only one root element and the imported one
    // is to fill that place.
    if (!CreateDocument(SString()))
        return false;
    xercesc::DOMElement* root = source.GetDocumentRootNode();
    return root && ImportNode(root, SString()) != nullptr;
}

void REVODatabase::ResetCache() {}

void REVODatabase::Close()
{
    ResetCache();
    // Goes before the error handler, to which the parser holds a raw pointer. A tree or parser
    // shared with a copy survives until the last holder lets go.
    m_pParser.reset();
    m_pErrorHandler.reset();
    m_pCreatedDocument.reset();
    m_pDocument = nullptr;
    m_Expressions.clear();
    m_pEvaluator.reset();
    m_bOpen = false;
    if (GetDatabase() == this)
        SetDefaultNode(nullptr);
}

xercesc::DOMElement* REVODatabase::GetDocumentRootNode() const
{
    return m_pDocument ? m_pDocument->getDocumentElement() : nullptr;
}

// Gives null for a text not cached. The cache keeps ownership, so the pointer is good only until
// the next SetExpression or Close.
SXPathExpression* REVODatabase::GetExpression(const SString& text)
{
    return m_Expressions[text].get();
}

void REVODatabase::SetExpression(const SString& text, std::unique_ptr<SXPathExpression> expression)
{
    // A cache past the limit is emptied as a whole rather than entry by entry.
    if (m_Expressions.size() > kMaxCachedExpressions)
        m_Expressions.clear();
    m_Expressions[text] = std::move(expression);
}

// --- Writing -----------------------------------------------------------------------

bool REVODatabase::SerializeToString(bool wholeDocument, SXMLTextWriter::Bytes& bytes) const
{
    bytes.clear();
    if (!m_pDocument)
        return false;
    // Null when only the root is wanted and the document has none, which makes the result false.
    const DOMNode* node = wholeDocument ? static_cast<const DOMNode*>(m_pDocument) : GetDocumentRootNode();
    return node && SXMLTextWriter::Write(*node, wholeDocument, bytes);
}

bool REVODatabase::Save(const SFileSpec* file, bool onlyIfModified, bool wholeDocument)
{
    return SaveEncoded(file, onlyIfModified, wholeDocument, Encoder());
}

bool REVODatabase::SaveEncoded(const SFileSpec* file, bool onlyIfModified, bool wholeDocument, const Encoder& encode)
{
    if (!m_bOpen)
        return false;
    // Reports success without writing and before the file argument is looked at, so an unmodified
    // document is not written to a newly named file either.
    if (onlyIfModified && !IsDatabaseModified())
        return true;
    if (file)
        m_File = *file;
    if (!m_File.IsValid())
        return false;
    // Reset here so that a failure in serializing or encoding leaves 0, while a failed write
    // leaves its error number.
    m_LastWriteErrno = 0;
    SXMLTextWriter::Bytes bytes;
    if (!SerializeToString(wholeDocument, bytes))
        return false;
    SSafeFileWriter::Options options;
    options.mode = m_FileMode;
    const std::string path = m_File.GetPath().ToUTF8();
    if (encode) {
        std::vector<uint8_t> encoded;
        if (!encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), encoded))
            return false;
        m_LastWriteErrno = SSafeFileWriter::WriteWhole(path, encoded.data(), encoded.size(), options);
    } else {
        m_LastWriteErrno = SSafeFileWriter::WriteWhole(path, bytes.data(), bytes.size(), options);
    }
    if (m_LastWriteErrno != 0)
        return false;
    // Reached only after a complete write: with 3 saved and 5 modified, a failed write leaves 3
    // and 5, a good one gives 5 and 5.
    m_SavedCount = m_ModifiedCount;
    return true;
}

// Leaves m_SavedCount alone, so an export does not count as a save.
bool REVODatabase::ExportXMLString(SDataBlock& block) const
{
    if (!m_bOpen)
        return false;
    SXMLTextWriter::Bytes bytes;
    // A block holds at most 4 GB: a larger text is a failure, never a cut one.
    if (!SerializeToString(true, bytes) || bytes.size() > UINT32_MAX)
        return false;
    block.LoadFromPtr(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
}
