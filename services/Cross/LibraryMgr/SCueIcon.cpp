#include "SCueIcon.h"

#include "SImage.h"

namespace {

// The picture of each member, in member order.
constexpr std::array<UI_ImageEnum, 8> kPictures = {UI_SLOwnedReady, UI_SLOwnedNotReady, UI_SLCart, UI_SLNotOwned,
                                                   UI_MLOwnedReady, UI_MLOwnedNotReady, UI_MLCart, UI_MLNotOwned};
// The member of each kind 1 to 7; every other kind takes member 3.
constexpr std::array<size_t, 8> kMemberOfKind = {3, 6, 2, 4, 0, 5, 1, 7};
constexpr size_t kSingleLayerNotOwned = 3;

} // namespace

std::unique_ptr<SCueIcon> SCueIcon::s_pInstance;

SCueIcon* SCueIcon::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SCueIcon());
    return s_pInstance.get();
}

void SCueIcon::Destroy()
{
    s_pInstance.reset();
}

SCueIcon::SCueIcon()
{
    for (size_t i = 0; i < kPictures.size(); ++i)
        m_Icons[i] = SImage::GetDrawable(kPictures[i]);
}

SCueIcon::~SCueIcon() = default;

juce::Drawable* SCueIcon::GetIcon(int kind) const
{
    const size_t member = kind >= 1 && kind <= 7 ? kMemberOfKind[static_cast<size_t>(kind)] : kSingleLayerNotOwned;
    return m_Icons[member].get();
}
