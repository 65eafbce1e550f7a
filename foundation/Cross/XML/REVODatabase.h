// REVODatabase: one XML document of the system with the file it lives in.
//
// Parses a file or a memory buffer into a Xerces DOM, creates new documents,
// saves them back (atomically: a temporary file beside the target, renamed
// over it), serializes them into memory, counts changes so that a save is only
// done when due, and reports parse problems to the application log (type 6).
// It is itself an accessor (REVOBase) bound to its document node, and it owns
// what the accessors of its document share: the XPath evaluator and the cache
// of compiled expressions.
//
// Outside XML is parsed without validation, without namespaces, without
// loading external DTDs or entities, refusing entity declarations (so no
// expansion attack gets through), refusing files above kMaxDocumentBytes and
// elements nested deeper than SSafeDOMParser::kMaxElementDepth (256 levels).
//
// Copies are shallow: parser, document, evaluator and error handler are
// shared (released once, after the last user), and the copy's accessor
// functions work on the source object, which must outlive the copy.
// One thread at a time. The XML library must be initialized
// (InitializeXMLFramework) while any object is open.
#pragma once

#include "REVOBase.h"
#include "SFileSpec.h"
#include "SXMLTextWriter.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/sax/InputSource.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ParseErrorHandler;
class SDataBlock;
class SSafeDOMParser;
class SXPathEvaluator;
class SXPathExpression;

class REVODatabase : public REVOBase {
public:
    // Larger files and buffers are refused as a parse error.
    static constexpr uint64_t kMaxDocumentBytes = 256ull * 1024 * 1024;

    explicit REVODatabase(const SFileSpec* file = nullptr);
    REVODatabase(const REVODatabase& other);
    REVODatabase& operator=(const REVODatabase& other);
    ~REVODatabase() override;

    // Process-wide use count of the XML library: the first call initializes
    // it, the matching last Terminate shuts it down.
    static bool InitializeXMLFramework();
    static bool TerminateXMLFramework();

    // A new document whose root element has the given name (none when empty).
    virtual bool CreateDocument(const SString& rootName);
    // Reads the file (the given one becomes the object's file).
    virtual bool Open(const SFileSpec* file = nullptr);
    // Writes the root element alone (no XML declaration) or, with
    // wholeDocument, the whole document; with onlyIfModified nothing is
    // written when no change was made since the last save. The previous file
    // stays as it was when the save fails.
    virtual bool Save(const SFileSpec* file = nullptr, bool onlyIfModified = true, bool wholeDocument = false);
    virtual void Close();
    // Permission bits of the files Save writes; negative (the default): those of the
    // file replaced, else 0666 less the umask.
    // The system error (errno) of the last save whose write failed; 0 when the
    // last save wrote its file or failed before writing.
    int GetLastWriteErrno() const { return m_LastWriteErrno; }
    void SetFileMode(int mode) { m_FileMode = mode; }
    int GetFileMode() const { return m_FileMode; }
    // Called first by Close; a hook for derived classes.
    virtual void ResetCache();

    // Parses bytes as UTF-8 whatever they declare.
    bool ImportXMLString(const uint8_t* bytes, uint32_t length);
    bool ImportXMLString(const SDataBlock& block);
    // The whole document as UTF-8 with its declaration; false when it cannot be
    // made, also when it would not fit a block (4 GB).
    bool ExportXMLString(SDataBlock& block) const;
    // Replaces the document with a deep copy of the source's root element.
    bool Copy(const REVODatabase& source);

    xercesc::DOMDocument* GetDocument() const { return m_pDocument; }
    xercesc::DOMElement* GetDocumentRootNode() const;
    SFileSpec GetDatabasePath() const { return m_File; }
    SXPathEvaluator* GetXPath() const { return m_pEvaluator.get(); }
    void* GetNamespaceResolver() const { return nullptr; }
    unsigned short GetNodeOrderResultType() const { return m_NodeOrderResultType; }
    void SetNodeOrderResultType(unsigned short type) { m_NodeOrderResultType = type; }

    // The cached compiled expression of a text; looking a new text up makes
    // an empty entry. The cache is emptied by Close, and when it grows past
    // kMaxCachedExpressions (queries built from many outside values).
    SXPathExpression* GetExpression(const SString& text);
    void SetExpression(const SString& text, std::unique_ptr<SXPathExpression> expression);

    bool IsDatabaseOpen() const { return m_bOpen; }
    bool IsDatabaseModified() const { return m_ModifiedCount != m_SavedCount; }
    int32_t GetDatabaseModifiedCount() const { return m_ModifiedCount; }
    void SetDatabaseModified() { ++m_ModifiedCount; }
    void SetShowLoadErrors(bool show) { m_bShowLoadErrors = show; }
    void SetCarriageReturnTranslation(bool on) { m_bCarriageReturnTranslation = on; }
    bool GetCarriageReturnTranslation() const { return m_bCarriageReturnTranslation; }

    static constexpr size_t kMaxCachedExpressions = 4096;

protected:
    // Turns the serialized document into the bytes saved; false refuses the save.
    using Encoder = std::function<bool(const uint8_t* bytes, size_t count, std::vector<uint8_t>& encoded)>;
    // Save with the bytes passed through encode (none: saved as serialized), with
    // the same rules for the target, the change count and a failed write.
    bool SaveEncoded(const SFileSpec* file, bool onlyIfModified, bool wholeDocument, const Encoder& encode);
    // The file the document belongs to, for a document read from memory.
    void SetDatabasePath(const SFileSpec& file) { m_File = file; }

private:
    void PreOpen();
    void InitErrorHandler();
    // True, with the database closed and the error logged, for a document over kMaxDocumentBytes.
    bool RefuseOversize(uint64_t bytes);
    bool ParseSource(const xercesc::InputSource& source);
    void BecomeCurrent(xercesc::DOMDocument* document);
    void ReportLoadError(const SString& message) const;
    bool SerializeToString(bool wholeDocument, SXMLTextWriter::Bytes& bytes) const;

    static int32_t m_lXMLSubsystemInitialized;

    std::shared_ptr<SSafeDOMParser> m_pParser;
    std::shared_ptr<xercesc::DOMDocument> m_pCreatedDocument; // a document made by CreateDocument
    xercesc::DOMDocument* m_pDocument = nullptr;
    std::shared_ptr<SXPathEvaluator> m_pEvaluator;
    unsigned short m_NodeOrderResultType = 7;
    std::shared_ptr<ParseErrorHandler> m_pErrorHandler;
    std::map<SString, std::unique_ptr<SXPathExpression>> m_Expressions;
    int32_t m_SavedCount = 0;
    int32_t m_ModifiedCount = 0;
    bool m_bShowLoadErrors = true;
    bool m_bOpen = false;
    bool m_bCarriageReturnTranslation = false;
    int m_FileMode = -1;
    int m_LastWriteErrno = 0;
    SFileSpec m_File;
};
