/*
 * Supplies the concrete dialog class, whose Show displays nothing and reports false.
 */
#include "STempestoDlg.h"

STempestoDlg::STempestoDlg(juce::Component* parent) : STempestoDlgBase(parent) {}

STempestoDlg::~STempestoDlg() = default;

bool STempestoDlg::Show(juce::Component* /*parent*/)
{
    return false;
}
