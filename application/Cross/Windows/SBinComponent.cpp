/*
 * Joins the file table to the blocks view and passes program events on to both. An import or a
 * close goes through the table's RefreshFiles, which also empties the blocks view; selecting a row
 * afterwards fills it again. The message handlers return true on every path, whether they acted or
 * not.
 */
#include "SBinComponent.h"

#include "SCommandController.h"
#include "SInspectorComponent.h"
#include "SJuceSoundEngine.h"
#include "SMasterWindow.h"
#include "SSoundController.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"

// The blocks view is built first and gets the table's address before the table exists, so its
// constructor may keep the pointer but must not call through it. The table then receives a
// finished view.
SBinComponent::SBinComponent() : m_resizer(&m_layout, 1, true), m_blocksView(&m_table), m_table(&m_blocksView)
{
    m_layout.setItemLayout(0, 200, 10000, 250);
    m_layout.setItemLayout(1, 3, 3, 3);
    m_layout.setItemLayout(2, 400, 10000, 350);
    setBounds(0, 0, 600, 400);
    addAndMakeVisible(m_table);
    addAndMakeVisible(m_resizer);
    addAndMakeVisible(m_blocksView);
}

SBinComponent::~SBinComponent() = default;

void SBinComponent::Init()
{
    m_table.UpdateButtons();
    m_blocksView.SetSoundFile(nullptr);
}

void SBinComponent::OnPeriodic()
{
    if (SSoundController* sound = m_table.GetSound())
        if (SJuceSoundEngine* engine = sound->GetSoundEngine())
            engine->OnPeriodicalAction();
}

bool SBinComponent::CloseFile(SSoundFile* file)
{
    if (file == nullptr)
        return false;
    if (SCommandController* commands = m_table.GetCommands()) {
        commands->StopPlaying();
        commands->DeleteAllAudioTracks();
    }
    // The player is emptied first so that its own tracks do not hold the file when the manager is
    // asked. The table is refreshed even after a refusal.
    const bool closed =
        SSoundFileMgr::Get()->CloseSoundFile(SSoundFileFlags(SSoundFileFlags::kDocumentUsage), file, true, false);
    m_table.RefreshFiles();
    return closed;
}

void SBinComponent::resized()
{
    juce::Component* items[] = {&m_table, &m_resizer, &m_blocksView};
    m_layout.layOutComponents(items, 3, 0, 0, getWidth(), getHeight(), false, true);
}

void SBinComponent::PanelFocused()
{
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        if (SInspectorComponent* inspector = window->GetInspector())
            inspector->ShowBinPage();
    m_table.PlayerFocused();
}

bool SBinComponent::OnFileImported(SSoundFile* file)
{
    if (file == nullptr || !file->IsDisplayInBinWindow())
        return true;
    // SelectFile searches the table's list, which lacks the new file until this refresh, and
    // refreshing later would clear the selection again.
    m_table.RefreshFiles();
    m_table.SelectFile(file);
    m_table.UpdateButtons();
    return true;
}

bool SBinComponent::OnWaveDataLoaded(SSoundFile* file)
{
    if (file == nullptr || file != m_blocksView.GetSoundFile())
        return true;
    // The cells are made again for their waveforms; the user's selections stay.
    SBlocksGrid& blocks = m_blocksView.GetBlocksGrid();
    SBlocksGrid& sections = m_blocksView.GetSectionsGrid();
    // Both ranges are read before SetSoundFile rebuilds the grids, the hidden grid's too; only the
    // shown one's goes to UpdateInfo.
    const int blocksFirst = blocks.GetSelFirst(), blocksLast = blocks.GetSelLast();
    const int sectionsFirst = sections.GetSelFirst(), sectionsLast = sections.GetSelLast();
    m_blocksView.SetSoundFile(file);
    blocks.SetSelection(blocksFirst, blocksLast);
    sections.SetSelection(sectionsFirst, sectionsLast);
    if (m_blocksView.IsShowingBlocks())
        m_blocksView.UpdateInfo(blocksFirst, blocksLast);
    else
        m_blocksView.UpdateInfo(sectionsFirst, sectionsLast);
    return true;
}

bool SBinComponent::OnDocumentChanged(SProjectController*, const SBitFlags&)
{
    repaint();
    return true;
}
