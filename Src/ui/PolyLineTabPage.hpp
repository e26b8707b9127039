// The add-on's page in the settings dialogs of the polyline, spline and fill tools (reference value
// and page 32579): the arc segmentation distance and, for fills, the contour angle limit of the
// tool's default user data.
#pragma once

#include "HostApi.hpp"
#include "HostDialogs.hpp"
#include "TBUI/APIToolUIPanel.hpp"

class PolyLineTabPage : public TBUI::APIToolUIPanel {
public:
    static constexpr short PageId = 32579;
    explicit PolyLineTabPage(Int32 refCon);
    ~PolyLineTabPage() override;
    // Builds the page inside the host's tab control; true when the page exists.
    bool CreatePage(const DG::TabControl& tabControl, TBUI::IAPIToolUIData* data, DG::TabPage** tabPage) override;
    // Detaches the page from the tool data and deletes it.
    void DestroyPage() override;

protected:
    TBUI::IAPIToolUIData* toolData = nullptr;
};
