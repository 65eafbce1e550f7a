#include "SDebugOptions.h"

#include "SHttpTransfer.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "SRawFile.h"

namespace {
// Longer lines are cut to this many characters.
constexpr uint32_t kMaxLineLength = 1023;
const char16_t* const kTrimmed = u" \t\r\n";
} // namespace

std::unique_ptr<SDebugOptions> SDebugOptions::s_pInstance;

SDebugOptions::SDebugOptions() : m_FileName(u"debugoptions.txt") {}

SDebugOptions* SDebugOptions::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SDebugOptions());
    return s_pInstance.get();
}

void SDebugOptions::Destroy()
{
    s_pInstance.reset();
}

bool SDebugOptions::Initialize()
{
    if (m_bInitialized)
        return false;
    SFileSpec file = SLocation::Get()->GetFolder(kFolderCommonData);
    file.SetFileName(m_FileName);
    if (!file.Exists()) {
        m_bInitialized = true;
        return false;
    }
    // A file that cannot be read counts as empty.
    m_Text.Clear();
    SRawFile raw(file, kReadPermission);
    if (raw.Open(false))
        raw.ReadWholeFile(m_Text);
    raw.Close();
    m_ReadPosition = 0;
    m_TextLength = static_cast<int32_t>(m_Text.Length());
    SString line;
    while (GetNextLine(line))
        ParseLine(line);
    m_Text.Clear();
    m_bInitialized = true;
    ApplyTestingServer();
    return true;
}

void SDebugOptions::ApplyTestingServer() const
{
    if (m_ServerType != kTestingServer)
        return;
    if (!m_TestingHost.IsEmpty()) {
        SHostNames hosts = SLocation::GetHostNames();
        hosts.testing = m_TestingHost;
        hosts.backendDownload = m_TestingHost;
        SLocation::SetHostNames(hosts);
    }
    if (!m_TestingCertificateFile.IsEmpty())
        SHttpTransfer::SetCertificateAuthorityFile(m_TestingCertificateFile);
}

bool SDebugOptions::GetNextLine(SString& line)
{
    const std::u16string& text = m_Text.Str();
    while (m_ReadPosition < m_TextLength && IsEOLChar(text[m_ReadPosition]))
        ++m_ReadPosition;
    const int32_t start = m_ReadPosition;
    while (m_ReadPosition < m_TextLength && !IsEOLChar(text[m_ReadPosition]))
        ++m_ReadPosition;
    const int32_t taken = m_ReadPosition - start;
    line = SString(std::u16string_view(text).substr(start, std::min<uint32_t>(taken, kMaxLineLength)));
    if (m_ReadPosition < m_TextLength)
        ++m_ReadPosition; // the line end
    return taken > 0 || m_ReadPosition < m_TextLength;
}

void SDebugOptions::ParseLine(const SString& line)
{
    if (LineIsComment(line))
        return;
    SString key, value;
    GetComponents(line, key, value);
    if (key == u"logging") {
        m_bLogging = TextToBoolean(value);
        SLogFile::Get()->SetEnabled(m_bLogging);
    } else if (key == u"server") {
        if (value == u"prod" || value == u"production")
            m_ServerType = kProductionServer;
        else if (value == u"staging")
            m_ServerType = kStagingServer;
        else if (value == u"testing")
            m_ServerType = kTestingServer;
    } else if (key == u"testing_host") {
        m_TestingHost = value;
    } else if (key == u"testing_ca") {
        m_TestingCertificateFile = value;
    }
}

void SDebugOptions::GetComponents(const SString& line, SString& key, SString& value) const
{
    const int32_t eq = line.Find(SString(u"="));
    if (eq <= 0) {
        key = line;
        value.Clear();
    } else {
        key = line.Left(static_cast<uint32_t>(eq));
        value =
            static_cast<uint32_t>(eq) + 1 < line.Length() ? line.Middle(static_cast<uint32_t>(eq) + 1, 0) : SString();
    }
    key.MakeLower();
    key.Trim(kTrimmed);
    value.Trim(kTrimmed);
}

bool SDebugOptions::LineIsComment(const SString& line) const
{
    return line.GetCharAtIndex(0) == u'#';
}

bool SDebugOptions::TextToBoolean(const SString& value) const
{
    SString lower(value);
    lower.MakeLower();
    return lower == u"on" || lower == u"true";
}

void SDebugOptions::SetDefaults()
{
    m_bLogging = false;
    m_ServerType = kProductionServer;
    m_TestingHost.Clear();
    m_TestingCertificateFile.Clear();
}
