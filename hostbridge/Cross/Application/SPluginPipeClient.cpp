/*
 * Holds one pipe client at a time and ties it to a connection number, so that a disconnect
 * reported late can be recognised as belonging to an ended connection. Opening and closing both
 * move the shared counter on, and the disconnect callback compares its own number with the counter
 * before it acts. Results and disconnects go to the host through its dialog, which is looked up by
 * title each time.
 */
#include "SPluginPipeClient.h"

#include "SMessageDialog.h"
#include "SPluginManager.h"
#include "WHostDialog.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

SPluginPipeClient::SPluginPipeClient(ePipeMsgType kind, std::atomic<bool>& connected, std::atomic<uint64_t>& connection)
    : m_Kind(kind), m_Connected(connected), m_Connection(connection)
{
}

void SPluginPipeClient::Open()
{
    if (m_pPipe != nullptr)
        return;
    const uint64_t connection = ++m_Connection;
    m_pPipe = std::make_unique<WPipeController>(eControlClient, m_Kind);
    // The callback captures pointers to the controller's flag and counter, not this object, so
    // both must outlive the pipe and the posted message.
    std::atomic<bool>* connected = &m_Connected;
    std::atomic<uint64_t>* current = &m_Connection;
    m_pPipe->SetDisconnectCallback([connection, connected, current](void*) {
        // The pipe thread: only the flag here; the plug-in state belongs to the message thread.
        if (current->load() != connection)
            return;
        connected->store(false);
        // The number is tested again on the message thread, because the connection may have been
        // closed or replaced after posting. With number 5, a Close makes the counter 6 and the
        // posted call does nothing.
        juce::MessageManager::callAsync([connection, current] {
            if (current->load() == connection)
                SPluginManager::EndPluginState();
        });
    });
}

void SPluginPipeClient::Close()
{
    // The counter moves before the reset, since the callback can still run while the pipe is being
    // torn down.
    ++m_Connection; // whatever the old client still reports is of an ended connection
    m_pPipe.reset();
}

bool SPluginPipeClient::WaitToConnect(long n)
{
    // A client whose earlier wait ran out also has the flag at false, so it too is replaced before
    // the next wait.
    if (m_pPipe != nullptr && !m_Connected.load())
        Close();
    Open();
    const bool connected = m_pPipe->WaitToConnect(n);
    m_Connected.store(connected);
    return connected;
}

unsigned long SPluginPipeClient::FindDialogForResult(const SString& dialogTitle) const
{
    const unsigned long dialog = WHostDialog::Find(dialogTitle);
    if (dialog != 0 && m_pPipe != nullptr)
        return dialog;
    SMessageDialog::Get()->ShowMessage(juce::String("Error: Plug-in connection failure"), juce::String("OK"),
                                       juce::String());
    return 0;
}

void SPluginPipeClient::Disconnect(const SString& dialogTitle, const std::string& closeMessage, bool closeWindow)
{
    const unsigned long dialog = WHostDialog::Find(dialogTitle);
    if (dialog != 0) {
        if (closeWindow) {
            WHostDialog::MinimiseMainWindow();
            WHostDialog::PostClose(dialog);
        } else {
            WHostDialog::PostMessage(dialog, closeMessage.c_str());
        }
        Close();
    }
    SPluginManager::EndPluginState();
}
