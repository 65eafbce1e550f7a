#include "SExportControllerBase.h"

#include "SErrorCodes.h"
#include "SLog.h"
#include "SMessageDialogBase.h"

void SExportControllerBase::ReportFailure(int32_t code, const char16_t* context, const SExportSettings& settings)
{
    if (code == 0)
        return;
    SLog::Get()->Log(SString::Formatted(u"Export failed: %d %s", code, SString(context)), kLogError);
    if (code == kUserCanceledErr || !m_pReporter || !settings.MayShowFailures())
        return;
    m_pReporter->ShowError(code, SString(context));
}

void SExportControllerBase::AddWarning(const SFileSpec& file, int32_t code, const char16_t* context)
{
    m_Warnings.push_back(SExportWarning{file, code, SString(context)});
}

void SExportControllerBase::ReportWarnings(const SExportSettings& settings)
{
    for (const SExportWarning& warning : m_Warnings) {
        SLog::Get()->Log(
            SString::Formatted(u"Export warning: %s: %d %s", warning.file.GetPath(), warning.code, warning.context),
            kLogError);
        if (m_pReporter && settings.MayShowFailures())
            m_pReporter->ShowError(warning.code, warning.context);
    }
}
