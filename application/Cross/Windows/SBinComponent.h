// SBinComponent: the bin panel of the main window's "Bin" tab: the file table
// (SBinTableComponent) and the blocks view (SBinBlocksComponent) side by side
// with a draggable divider. The main window makes it once, calls Init after
// all panels exist, OnPeriodic from its 100 ms tick, and keeps it until
// shutdown.
//
// It listens for imported files (message 8: a file shown in the bin selects
// its row), loaded waveforms (27: the shown file's cells get theirs) and
// document changes (6: the cells' colours follow the timeline selection).
// Taking the panel focus shows the inspector's bin page and makes the bin's
// player the one the control bar drives. Nothing can be dropped on the bin.
// Interface thread only.
#pragma once

#include "SBinBlocksComponent.h"
#include "SBinTableComponent.h"
#include "SFocusable.h"
#include "SProjectMessageListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SBinComponent : public juce::Component, public SFocusable, public SProjectMessageListener {
public:
    SBinComponent();
    ~SBinComponent() override;

    void Init();
    void OnPeriodic();
    // Stops the player, empties it, closes the file through the sound-file
    // manager (which refuses, telling the user, while a project uses it) and
    // refreshes the table; whether it closed.
    bool CloseFile(SSoundFile* file);

    SBinTableComponent& GetTable() { return m_table; }
    SBinBlocksComponent& GetBlocksView() { return m_blocksView; }

    void resized() override;
    void OnFocusGained() override { PanelFocused(); }
    // A focus announcement not yet delivered is withdrawn.
    void OnFocusLost() override { m_table.DeleteFocusedMessage(); }
    void PanelFocused();

protected:
    bool OnFileImported(SSoundFile* file) override;
    bool OnWaveDataLoaded(SSoundFile* file) override;
    bool OnDocumentChanged(SProjectController* controller, const SBitFlags& changes) override;

private:
    juce::StretchableLayoutManager m_layout;
    juce::StretchableLayoutResizerBar m_resizer;
    SBinBlocksComponent m_blocksView;
    SBinTableComponent m_table;
};
