// SReportControllerBase: the cue-sheet report of a project. It lists the
// music on the timeline (one entry per piece, touching pieces of one cue
// merged into one), the cue's composers and publishers from the library
// database and the project's properties as "report.xml", transforms that with
// the report's style sheet (shipped in the application folder) into a page or
// a text, and opens the result in the desktop's viewer.
//
// Each report gets a folder of its own in the user's documents folder of the
// application ("Cue Sheet Report-" and six random characters, the
// foundation's private folder: new, readable by the user alone), so that two
// reports never share a file and nobody else can read or swap one. A report
// that fails leaves nothing behind and opens nothing; its code goes to the
// message reporter.
//
// The question to the user (the report's options) is abstract: the
// interface's SReportController asks it. The project is not owned. User-
// interface thread only; copies share the project and the reporter.
#pragma once

#include "SFileSpec.h"
#include "SString.h"
#include "STime.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>

class REVODatabase;
class SElementBase;
class SMessageDialogBase;
class SProjectData;

// Which style sheet makes the report, and what it makes.
enum ReportType : int32_t {
    kReportTypeNone = 0,     // no report
    kReportTypePage = 1,     // "report.xsl" into "report.htm"
    kReportTypeCueSheet = 2, // "report_cue.xsl" into "report.htm"
    kReportTypeText = 3,     // "report_txt.xsl" into "report.txt"
};

class SReportControllerBase {
public:
    // The context tag a failed report is shown with.
    static constexpr const char16_t* kContextReport = u"rpCS";

    SReportControllerBase() = default;
    SReportControllerBase(const SReportControllerBase&) = default;
    SReportControllerBase& operator=(const SReportControllerBase&) = default;
    virtual ~SReportControllerBase() = default;

    // Asks for the report's options, then writes, transforms and opens the
    // report. An empty name stands for the application's name. False for no
    // project, a cancelled question or a failed report (which is reported).
    bool ShowReport(SProjectData* project, const SString& name);
    // The report type the user chose; kReportTypeNone when cancelled.
    virtual ReportType ShowProjectPropsDlg(SProjectData* project) = 0;

    // Writes "report.xml" in a new folder of its own, transforms it with the
    // type's style sheet and opens the result: 0, kParamErr (no project or a
    // type without a style sheet), kResourceMissingErr (the style sheet is
    // missing), kFileNotFoundErr (no documents folder), kWriteErr (the XML
    // could not be written), kExportFailedErr (the transform failed) or
    // kCantOpenFileErr (the viewer could not be started).
    int32_t GenerateReport(ReportType type);
    // The report's XML of the project into the file (replacing it); false
    // when it could not be written.
    bool AddXML(const SFileSpec& file);

    // The style sheet and the output's file name of a type; empty for none.
    static SString StyleSheetName(ReportType type);
    static SString OutputName(ReportType type);

    // The output of the last report that was written; invalid before.
    const SFileSpec& GetLastOutput() const { return m_LastOutput; }

    SProjectData* GetProject() const { return m_pProject; }
    void SetProject(SProjectData* project) { m_pProject = project; }
    const SString& GetReportName() const { return m_ReportName; }
    void SetReportName(const SString& name) { m_ReportName = name; }
    // Not owned; without one, failures are only logged.
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pReporter = reporter; }

private:
    // One "Element" under parent with its number, times and contributors;
    // a zero length stands for the element's own length.
    void AddXMLElementDescription(REVODatabase& xml, xercesc::DOMNode* parent, SElementBase& element,
                                  const STime& length);

    SProjectData* m_pProject = nullptr;
    SString m_ReportName;
    int32_t m_BlockCounter = 0;
    SFileSpec m_LastOutput;
    SMessageDialogBase* m_pReporter = nullptr;
};
