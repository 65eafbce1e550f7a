/*
 * Turns a project into an XML cue sheet, transforms it with a style sheet and opens the result.
 * ShowReport stores the project and name, asks for the type through the virtual dialog call and
 * passes it to GenerateReport, which makes the folder, has AddXML write the data, runs the
 * transform and starts the viewer. AddXML goes through the audio elements and calls
 * AddXMLElementDescription once for each single piece or run of touching pieces. The project and
 * the name are members, so a caller that skips ShowReport must set them first.
 */
#include "SReportControllerBase.h"

#include "REVODatabase.h"
#include "SAppInfo.h"
#include "SCueInfo.h"
#include "SDateTime.h"
#include "SElementBase.h"
#include "SErrorCodes.h"
#include "SInternet.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SMessageDialogBase.h"
#include "SPrivateTempFolder.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "STimeParser.h"
#include "SXSLTProcessor.h"

#include <string>
#include <vector>

namespace {

SString TimeText(const STime& time)
{
    return STimeParser::GetString(time, STimeParser::kFramesDefault, true, false);
}

// Pieces are one piece of music when they play the same sound file.
bool SameMusic(const boost::shared_ptr<SElementBase>& other, const SElementBase& element)
{
    // The neighbour may be null. An element without a sound file matches nothing; without that
    // test two neighbours that both lack a file would compare equal and be merged.
    return other && element.GetSourceFile() != nullptr && other->GetSourceFile() == element.GetSourceFile();
}

// The style sheet and the output of each report type.
struct ReportFiles {
    const char16_t* styleSheet;
    const char16_t* output;
};

const ReportFiles* FilesOf(ReportType type)
{
    // Indexed by type minus kReportTypePage, so the rows must follow the order of the enum:
    // kReportTypeCueSheet is 2, giving row 1, "report_cue.xsl". A new type needs a row here and a
    // new upper bound in the check below. The table is static because callers get a pointer into
    // it.
    static const ReportFiles kFiles[] = {
        {u"report.xsl", u"report.htm"},
        {u"report_cue.xsl", u"report.htm"},
        {u"report_txt.xsl", u"report.txt"},
    };
    if (type < kReportTypePage || type > kReportTypeText)
        return nullptr;
    return &kFiles[type - kReportTypePage];
}

} // namespace

SString SReportControllerBase::StyleSheetName(ReportType type)
{
    // GenerateReport relies on the empty result to turn down kReportTypeNone and values outside
    // the enum.
    const ReportFiles* files = FilesOf(type);
    return files ? SString(files->styleSheet) : SString();
}

SString SReportControllerBase::OutputName(ReportType type)
{
    // Two types share "report.htm", which cannot clash because each report is written to a folder
    // of its own.
    const ReportFiles* files = FilesOf(type);
    return files ? SString(files->output) : SString();
}

bool SReportControllerBase::ShowReport(SProjectData* project, const SString& name)
{
    if (project == nullptr)
        return false;
    // Stored before the question is asked, and kept after the call even when the user cancels. The
    // project is not owned, so it must outlive any later use through this object.
    m_pProject = project;
    m_ReportName = name.IsEmpty() ? SAppInfo::Get()->GetName() : name;
    const ReportType type = ShowProjectPropsDlg(project);
    // Cancelling is no failure: it returns false without a log entry or a message.
    if (type == kReportTypeNone)
        return false;
    const int32_t code = GenerateReport(type);
    if (code == kNoErr)
        return true;
    SLog::Get()->Log(SString::Formatted(u"Cue sheet report failed: %d", code), kLogError);
    if (m_pReporter != nullptr)
        m_pReporter->ShowError(code, SString(kContextReport));
    return false;
}

int32_t SReportControllerBase::GenerateReport(ReportType type)
{
    if (m_pProject == nullptr || StyleSheetName(type).IsEmpty())
        return kParamErr;
    SFileSpec styleSheet = SLocation::Get()->GetFolder(kFolderReports);
    styleSheet.SetFileName(StyleSheetName(type));
    // Checked before the folder is made, so a missing style sheet leaves the disk untouched.
    if (!styleSheet.Exists())
        return kResourceMissingErr;

    // A folder of the report's own in the documents folder, readable by the
    // user alone; it goes again when the report cannot be made.
    const SFileSpec documents = SLocation::Get()->GetFolder(kFolderDocuments);
    if (!documents.IsValid() || !documents.Exists())
        return kFileNotFoundErr;
    SPrivateTempFolder own("Cue Sheet Report", documents.GetPath().ToUTF8());
    if (!own.IsValid())
        return kFileNotFoundErr;
    const SFileSpec folder(SString::FromUTF8(own.Path() + "/"), true);
    SFileSpec xml = folder;
    xml.SetFileName(SString(u"report.xml"));
    SFileSpec output = folder;
    output.SetFileName(OutputName(type));

    if (!AddXML(xml))
        return kWriteErr;
    if (!SXSLTProcessor().Process(xml, styleSheet, output))
        return kExportFailedErr;
    // Keep has to come before the viewer starts, because the viewer reads the file after own has
    // gone out of scope. From here on the report stays on disk, and m_LastOutput names it even
    // when kCantOpenFileErr is returned.
    own.Keep();
    const int32_t code = SInternet().ShowURL(output.GetURL()) ? kNoErr : kCantOpenFileErr;
    m_LastOutput = output;
    return code;
}

bool SReportControllerBase::AddXML(const SFileSpec& file)
{
    if (m_pProject == nullptr)
        return false;
    REVODatabase xml;
    if (!xml.CreateDocument(SString(u"cuesheet")))
        return false;
    xercesc::DOMNode* root = xml.GetDocumentRootNode();
    xml.CreateAttribute(SString(u"Report"), SString(u"1.0"), root);
    xml.CreateNodeWithValue(SString(u"title"), SString(u"Cue Sheet"), root);
    xercesc::DOMNode* properties = xml.CreateNode(SString(u"ProjectProperties"), root);
    SDateTime now;
    now.SetCurrentDateTime();
    const SFileSpec& video = m_pProject->GetRefVideo();
    // The nodes are written in this order. A project without a file or a video still gets its URL
    // or VideoFile node, with an empty value.
    const std::pair<const char16_t*, SString> values[] = {
        {u"Project", m_ReportName},
        {u"Date", now.GetDateTimeString()},
        {u"URL", m_pProject->GetFile().IsValid() ? m_pProject->GetFile().GetPath() : SString()},
        {u"ProjectLength", TimeText(m_pProject->GetProjectLength())},
        {u"TotalAudioLength", TimeText(m_pProject->GetLatestElementEnd())},
        {u"VideoFile", video.IsValid() ? video.GetPath() : SString()},
        {u"AdditionalInfo1", m_pProject->GetAdditionalInfo1()},
    };
    for (const auto& [name, value] : values)
        xml.CreateNodeWithValue(SString(name), value, properties);
    xml.CreateNodeWithValue(SString(u"AudioBlocksDescriptionsTitle"), SString(u"Audio Block Descriptions"), root);
    xercesc::DOMNode* entries = xml.CreateNode(SString(u"Elements"), root);

    SElementVector elements;
    m_pProject->GetAllAudioElementsInProject(elements);
    // Numbering starts again at 1 for each report, also when the same controller makes several.
    m_BlockCounter = 1;
    for (const SElementPtr& element : elements) {
        // Blocks on layer tracks are copies made from an element on the parent track, so listing
        // them would repeat music already in the report.
        if (!element || element->ElementIsOnLayerTrack())
            continue;
        const auto next = element->NextContiguousElement();
        const auto prev = element->PrevContiguousElement();
        const bool inRun = SameMusic(next, *element) || SameMusic(prev, *element);
        if (!inRun) {
            // The zero length tells the description to use the element's own length.
            AddXMLElementDescription(xml, entries, *element, STime(0.0));
            continue;
        }
        // A cue cut into touching pieces is listed once, by its first piece.
        if (!next || (prev && SameMusic(prev, *element)))
            continue;
        // Just the first piece of a run gets this far. Touching pieces of 4, 3 and 5 seconds from
        // one file give a single entry of 12 seconds with the first piece's name and start; the
        // other two were skipped above because the piece before them matches.
        STime length = element->GetLength();
        for (auto piece = element, following = next; SameMusic(following, *piece);
             piece = following, following = piece->NextContiguousElement())
            length += following->GetLength();
        AddXMLElementDescription(xml, entries, *element, length);
    }
    return xml.Save(&file, false, true);
}

void SReportControllerBase::AddXMLElementDescription(REVODatabase& xml, xercesc::DOMNode* parent, SElementBase& element,
                                                     const STime& length)
{
    const SSoundFile* file = element.GetSourceFile();
    xercesc::DOMNode* entry = xml.CreateNode(SString(u"Element"), parent);
    xml.CreateAttribute(SString(u"name"), file ? file->GetDisplayName() : element.GetName(false), entry);
    xml.CreateAttribute(SString(u"type"), element.GetTypeName(), entry);
    xml.CreateAttribute(SString(u"CueID"), file ? SString::Formatted(u"%d", file->GetCueID()) : SString(), entry);
    // The counter moves once per entry, so a merged run takes one number.
    xml.CreateNodeWithValue(SString(u"BlockNumber"), SString::Formatted(u"%d", m_BlockCounter++), entry);
    xml.CreateNodeWithValue(SString(u"start"), TimeText(element.GetStart()), entry);
    xml.CreateNodeWithValue(SString(u"length"), TimeText(length.IsEmpty() ? element.GetLength() : length), entry);
    // Without a sound file there is no cue to look up, and the entry ends with its number and
    // times.
    if (file == nullptr)
        return;
    if (const auto* vantrel = dynamic_cast<const SSeqElementVantrel*>(&element))
        xml.CreateNodeWithValue(SString(u"variation"), vantrel->GetNthVersionName(vantrel->GetVersionIndex()), entry);

    SCueInfo cue;
    const long cueId = file->GetCueID();
    SLibraryMgr* library = SLibraryMgr::Get();
    // A missing library or an unknown cue is no error: the entry stays in the report without
    // contributors.
    if (library == nullptr || !library->GetCueFromID(cueId, cue) || !cue.IsValid())
        return;
    const std::pair<eContributorType, const char16_t*> kinds[] = {{kContributorComposer, u"Composer"},
                                                                  {kContributorPublisher, u"Publisher"}};
    for (const auto& [kind, tag] : kinds) {
        std::vector<SString> names, affiliations, shares;
        // A failed lookup of one kind skips that kind alone; the other is still tried.
        if (!library->GetContributors(kind, cueId, names, affiliations, shares))
            continue;
        // Gives the attribute names "ComposerShare" and "PublisherShare".
        const SString shareName = SString(tag) + SString(u"Share");
        // The names decide how many people are written. The other two lists may be shorter: with
        // two names and one share, the second person gets an empty share.
        for (size_t i = 0; i < names.size(); ++i) {
            xercesc::DOMNode* person = xml.CreateNode(SString(tag), entry);
            xml.CreateAttribute(SString(u"name"), names[i], person);
            xml.CreateAttribute(SString(u"affiliation"), i < affiliations.size() ? affiliations[i] : SString(), person);
            xml.CreateAttribute(shareName, i < shares.size() ? shares[i] : SString(), person);
        }
    }
}
