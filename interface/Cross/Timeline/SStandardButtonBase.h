// SStandardButtonBase: a small two-state button that a timeline item puts on
// itself (the enable, solo, expand and lock buttons of a track header). A
// click tells the item, through NotifyChange, the button's type: a number
// whose meaning is the item's business.
//
// The item is not owned. Interface thread only.
#pragma once

#include "SPoint.h"
#include "SRect.h"
#include "SString.h"

#include <cstdint>

class STimelineItem;

class SStandardButtonBase {
public:
    // The numbers the track headers use; items may use any others.
    enum eBtnType : uint32_t { kBtnNone = 0, kBtnEnable = 1, kBtnSolo = 2, kBtnExpand = 3, kBtnLock = 6 };

    SStandardButtonBase() = default;
    virtual ~SStandardButtonBase() = default;

    // Builds the button on the item's view at pos. Clicking toggles its state
    // unless noToggle; off, on, hotOff and hotOn name its pictures.
    virtual void Init(STimelineItem* item, const SPoint& pos, bool noToggle, eBtnType type, const char* off,
                      const char* on, const char* hotOff, const char* hotOn) = 0;
    virtual SRect GetRect() const = 0;
    virtual void SetRect(const SRect& r) = 0;
    virtual void SetPos(const SPoint& p) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool GetState() const = 0;
    // Tells nobody: only a click reaches the item.
    virtual void SetState(bool state) = 0;
    virtual void SetTooltip(const SString& text) = 0;

    // The item's NotifyChange with the button's type (nothing without an item).
    void ButtonClicked() const;

    STimelineItem* GetItem() const { return m_pItem; }
    eBtnType GetType() const { return m_eType; }

protected:
    STimelineItem* m_pItem = nullptr;
    eBtnType m_eType = kBtnNone;
};
