/*
 * Shows the modal form with this object as its model, building a new form for each call.
 */
#include "SSoundStretchDlg.h"

#include "SNewTempoComponent.h"

SSoundStretchDlg::SSoundStretchDlg(juce::Component* parent) : SSoundStretchDlgBase(parent) {}

SSoundStretchDlg::~SSoundStretchDlg() = default;

bool SSoundStretchDlg::Show(juce::Component* parent)
{
    SNewTempoComponent form(this);
    return form.ShowModal(parent);
}
