// Tool-settings panels: an add-on page inside the settings dialog of a host tool. The host hands the
// panel its tab control and the tool data (access to the tool default being edited).
#pragma once
#include <vector>

#include "HostApiElements.hpp"
#include "HostDialogs.hpp"

namespace TBUI {

class IAPIToolUIData;

// Which fields of the tool default changed (the emulated host reports the whole default).
struct APIElemDefaultFieldMask {
    bool userData = true;
};

class IAPIToolUIDataObserver {
public:
    virtual ~IAPIToolUIDataObserver() = default;
    virtual void APIElementChanged(const APIElemDefaultFieldMask& fieldMask) { (void)fieldMask; }
};

// The tool default being edited in the settings dialog.
class IAPIToolUIData {
public:
    virtual ~IAPIToolUIData() = default;
    // The element type of the tool (20 polyline, 23 spline, 18 fill, ...).
    virtual API_ElemTypeID GetElemType() const = 0;
    virtual Int32 GetVariationID() const { return 0; }
    // The tool default's user-data block: false when it has none. The handle is the caller's.
    virtual bool GetUserData(API_ElementUserData* userData) const = 0;
    // Replaces the block (the caller keeps its handle); false when refused.
    virtual bool SetUserData(const API_ElementUserData& userData) = 0;
    virtual void AttachObserver(IAPIToolUIDataObserver* observer) = 0;
    virtual void DetachObserver(IAPIToolUIDataObserver* observer) = 0;
};

// Base of an add-on's panel object (one per reference value).
class APIToolUIPanel {
public:
    explicit APIToolUIPanel(Int32 refCon) : refCon_(refCon) {}
    virtual ~APIToolUIPanel() = default;
    // Creates the page inside the host's tab control; true when a page exists.
    virtual bool CreatePage(const DG::TabControl& tabControl, IAPIToolUIData* data, DG::TabPage** tabPage) = 0;
    virtual void DestroyPage() = 0;
    virtual DG::TabPage* GetTabPage() const { return tabPage_; }
    Int32 GetRefCon() const { return refCon_; }

protected:
    Int32 refCon_ = 0;
    DG::TabPage* tabPage_ = nullptr;
};

}  // namespace TBUI
