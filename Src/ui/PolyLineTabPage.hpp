// The add-on's page in the settings dialogs of the polyline, spline and fill tools (reference value
// and page 32579): the arc segmentation distance and, for fills, the contour angle limit of the
// tool's default user data (a PolyLineData record). The host copies that block into the elements
// drawn with the tool.
#pragma once

#include "HostApi.hpp"
#include "HostDialogs.hpp"
#include "TBUI/APIToolUIPanel.hpp"
#include "core/PolyLineData.hpp"

class PolyLineTabPage : public TBUI::APIToolUIPanel,
                        public TBUI::IAPIToolUIDataObserver,
                        public DG::CompoundItemObserver,
                        public DG::PanelObserver,
                        public DG::PopUpObserver,
                        public DG::RealEditObserver {
public:
    static constexpr short PageId = 32579;
    static constexpr short DistanceItem = 2;
    static constexpr short AngleLabelItem = 3;
    static constexpr short AngleItem = 4;
    // The smallest distance stored: a shorter one splits arcs into more chords than a surface can hold.
    static constexpr double MinimumDistance = 0.00001;

    explicit PolyLineTabPage(Int32 refCon);
    ~PolyLineTabPage() override;
    // Builds the page inside the host's tab control from the tool default's record; true when the page
    // exists.
    bool CreatePage(const DG::TabControl& tabControl, TBUI::IAPIToolUIData* data, DG::TabPage** tabPage) override;
    // Detaches the page from the tool data and deletes it.
    void DestroyPage() override;
    // A changed field: StoreData.
    void RealEditChanged(const DG::RealEditChangeEvent& event) override;
    // The page shows: RefreshTabPage.
    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void APIElementChanged(const TBUI::APIElemDefaultFieldMask& fieldMask) override { (void)fieldMask; }

    // The fields into the tool default's record (the values the page does not show keep theirs). A
    // distance that is not a number of at least MinimumDistance is refused: the stored one shows again.
    void StoreData();
    // The record into the fields (the angle in degrees).
    void RefreshTabPage();

protected:
    TBUI::IAPIToolUIData* toolData = nullptr;
    short pageId = 0;
    API_ElemTypeID toolType = API_ZombieElemID;
    bool isFill = false;
    DG::LengthEdit* lengthEdit = nullptr;
    DG::AngleEdit* angleEdit = nullptr;
    PolyLineData data;

private:
    // The tool default's record into `record`; false (record unchanged) when it has none.
    bool ReadToolRecord(PolyLineData& record) const;
};
