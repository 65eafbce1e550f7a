/*
 * Links a run to its optional progress box and tells it when to end. StartProgress fixes the box
 * for the run; UpdateProgress and KeepWaiting then return false once the stop flag is set or the
 * box was cancelled.
 */
#include "SFileProcessor.h"

#include "SProgressBoxBase.h"

SFileProcessor::SFileProcessor(const SFileSpec& source, const SFileSpec& destination)
    : m_Source(source), m_Destination(destination)
{
}

SFileProcessor::~SFileProcessor() = default;

void SFileProcessor::SetShowProgress(SProgressBoxBase* box)
{
    if (!m_Started)
        m_pProgressBox = box;
}

void SFileProcessor::StartProgress(double totalBytes)
{
    if (m_pProgressBox) {
        m_pProgressBox->Begin();
        m_pProgressBox->SetMaximumValue(100);
        m_pProgressBox->SetBytesToTransfer(totalBytes);
        if (!m_Message.IsEmpty())
            m_pProgressBox->SetTaskMessage(m_Message);
    }
    m_Started = true;
}

bool SFileProcessor::UpdateProgress(double bytesDone)
{
    // Checked before the box, so the flag also stops a run that has none.
    if (m_pStop != nullptr && m_pStop->load())
        return false;
    if (!m_pProgressBox)
        return true;
    m_pProgressBox->SetBytesTransferred(bytesDone);
    return !m_pProgressBox->UserHasCanceled();
}

bool SFileProcessor::KeepWaiting()
{
    if (m_pStop != nullptr && m_pStop->load())
        return false;
    if (!m_pProgressBox)
        return true;
    // Writing back the same value moves nothing but gives the box an update in which to notice a
    // cancel.
    m_pProgressBox->SetCurrentValue(m_pProgressBox->GetCurrentValue());
    return !m_pProgressBox->UserHasCanceled();
}

void SFileProcessor::StopProgress()
{
    if (m_pProgressBox)
        m_pProgressBox->Finish();
}
