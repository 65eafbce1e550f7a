/*
 * Keeps the preview view as large as the viewport around it, so the viewport has nothing to
 * scroll. Panel focus goes to the store panel first and then leaves the application with no active
 * project.
 */
#include "SStorePreviewComponent.h"

#include "SApplicationController.h"
#include "SMasterWindow.h"
#include "SStoreComponent.h"

SStorePreviewComponent::SStorePreviewComponent() : m_view(this)
{
    setSize(800, 600);
    m_viewport.setBounds(0, 0, getWidth(), getHeight());
    m_viewport.setViewedComponent(&m_view, false);
    m_viewport.setScrollBarsShown(false, false, false, false);
    addAndMakeVisible(m_viewport);
    m_view.setSize(getWidth(), getHeight());
}

SStorePreviewComponent::~SStorePreviewComponent()
{
    // Members are destroyed in reverse order, m_view before m_viewport, so the view is detached
    // while both exist.
    m_viewport.setViewedComponent(nullptr, false);
}

void SStorePreviewComponent::resized()
{
    m_viewport.setBounds(0, 0, getWidth(), getHeight());
    m_view.setSize(getWidth(), getHeight());
}

void SStorePreviewComponent::OnFocusGained()
{
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        if (SStoreComponent* store = window->GetStorePanel())
            store->PlayerFocused();
    if (SApplicationController* application = SApplicationController::Get())
        application->SetActiveProject(nullptr);
}
