// STempestoDlg: the concrete handle of the music-search controller
// (STempestoDlgBase). It has no window of its own here: the main program's
// search panel shows the mode, so Show shows nothing and answers false. The
// host plug-in bridge keeps one, made without a parent. A plain value:
// copies share the controller.
#pragma once

#include "STempestoDlgBase.h"

class STempestoDlg : public STempestoDlgBase {
public:
    explicit STempestoDlg(juce::Component* parent = nullptr);
    STempestoDlg(const STempestoDlg& other) = default;
    STempestoDlg(STempestoDlg&& other) = default;
    STempestoDlg& operator=(const STempestoDlg& other) = default;
    STempestoDlg& operator=(STempestoDlg&& other) = default;
    ~STempestoDlg() override;

    using SCrossPlatformDlg::Show;
    bool Show(juce::Component* parent) override;
};
