// The options panel of the point import inside the open-file dialog (panel resource 32512): field
// separator (pop-up 2, with the custom separator's text in edit 3), column layout (pop-up 5), category
// of the new spot levels (pop-up 7, one item per category in list order) and length unit (pop-up 9).
// It works on its own copy of the options, which the command fills before the dialog and reads after it.
//
// The custom separator's text is enabled only while the separator pop-up shows "custom" (item 5). The
// dialog does not close on a file while "custom" is chosen with an empty text: the panel shows an
// error alert and refuses to close.
#pragma once

#include "HostDialogs.hpp"
#include "exchange/PointImport.hpp"

class CSVImportFilePanel : public DG::SystemDialogPanel,
                           public DG::CompoundItemObserver,
                           public DG::PanelObserver,
                           public DG::TextEditBaseObserver,
                           public DG::PopUpObserver {
public:
    static constexpr short ResourceId = 32512;
    enum Items : short { SeparatorPopUp = 2, CustomSeparatorEdit = 3, LayoutPopUp = 5, CategoryPopUp = 7, UnitPopUp = 9 };

    // The panel on the dialog, from the add-on's panel resource `resId`; observes all its items.
    CSVImportFilePanel(DG::SystemDialog* dialog, short resId);
    ~CSVImportFilePanel() override;

    CSVImportSettings settings;

    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void PanelCloseRequested(const DG::PanelCloseRequestEvent& event, bool* accepted) override;
    void PanelClosed(const DG::PanelCloseEvent& event) override;
    void PopUpChanged(const DG::PopUpChangeEvent& event) override;
    void TextEditChanged(const DG::TextEditChangeEvent& event) override;

private:
    DG::PopUp categoryPopUp_;
    DG::PopUp separatorPopUp_;
    DG::PopUp layoutPopUp_;
    DG::PopUp unitPopUp_;
    DG::TextEdit customSeparatorEdit_;
};
