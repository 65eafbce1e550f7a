#include "SProgressBox.h"

#include <cmath>

void SProgressBox::SetTitle(const SString& title)
{
    m_Box.SetTitle(title.GetJuceString());
}

void SProgressBox::SetTaskMessage(const SString& message)
{
    m_Box.SetTaskMessage(message.GetJuceString());
}

void SProgressBox::SetProgressMessage(const SString& message)
{
    m_Box.SetProgressMessage(message.GetJuceString());
}

void SProgressBox::SetMaximumValue(long maximum)
{
    m_Box.SetMaximumValue(static_cast<int32_t>(maximum));
    SetCurrentValue(0);
}

void SProgressBox::SetCurrentValue(long percent)
{
    m_Box.SetCurrentValue(static_cast<double>(percent));
}

void SProgressBox::SetIndeterminate(bool indeterminate)
{
    m_Box.SetIndeterminate(indeterminate);
}

void SProgressBox::StepCurrentValue()
{
    m_Box.StepCurrentValue();
}

long SProgressBox::GetCurrentValue() const
{
    return std::lround(m_Box.GetCurrentValue() * 100.0);
}

void SProgressBox::SetBytesTransferred(double bytes)
{
    if (m_BytesToTransfer <= 0.0) {
        m_Box.SetIndeterminate(true);
        return;
    }
    SetCurrentValue(static_cast<long>(std::trunc(bytes / m_BytesToTransfer * 100.0)));
}

void SProgressBox::Begin()
{
    m_UserCanceled = false;
    m_Box.Begin(this, m_CanCancel);
}

void SProgressBox::Finish()
{
    m_Box.Finish();
}
