// The main window's inspector panel: made once, handed to the panel list as
// panel 3, shown by the "Inspector" frame of the upper strip and by the
// switchable area.
#include "SInspectorComponent.h"
#include "SMasterWindow.h"

void SMasterWindow::CreateInspector()
{
    if (GetPanel(kPanelInspector) != nullptr)
        return;
    SetPanel(kPanelInspector, std::make_unique<SInspectorComponent>());
}

SInspectorComponent* SMasterWindow::GetInspector() const
{
    return dynamic_cast<SInspectorComponent*>(GetPanel(kPanelInspector));
}
