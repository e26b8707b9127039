/*
 * Runs the extra controls that a system file dialog shows for a CSV import. Opening the panel
 * fills the controls from settings, and each later change by the user is written straight back, so
 * settings is current at any time and closing has nothing left to collect. A close request is
 * refused while the custom separator is chosen but empty.
 */
#include "exchange/CSVImportFilePanel.hpp"

#include "core/Tervalon.hpp"
#include "exchange/ImportSupport.hpp"

CSVImportFilePanel::CSVImportFilePanel(DG::SystemDialog* dialog, short resId)
    : DG::SystemDialogPanel(*dialog, ACAPI_GetOwnResModule(), resId),
      categoryPopUp_(*this, CategoryPopUp),
      separatorPopUp_(*this, SeparatorPopUp),
      layoutPopUp_(*this, LayoutPopUp),
      unitPopUp_(*this, UnitPopUp),
      customSeparatorEdit_(*this, CustomSeparatorEdit)
{
    // Registers the panel for its own events and those of its items; the destructor undoes both in
    // reverse order.
    Attach(*this);
    AttachToAllItems(*this);
}

CSVImportFilePanel::~CSVImportFilePanel()
{
    DetachFromAllItems(*this);
    Detach(*this);
}

void CSVImportFilePanel::PanelOpened(const DG::PanelOpenEvent&)
{
    categoryPopUp_.DeleteItem(DG_POPUP_ALL);
    if (addOn != nullptr) {
        const SpotLevelCategories& categories = addOn->categories;
        for (Int32 i = 0; i < categories.GetCategoryCount(); ++i) {
            GS::UniString name;
            Int32 id = 0;
            categories.GetCategory(i, name, id);
            categoryPopUp_.AppendItem();
            // Categories count from 0 but popup items from 1, so category 0 becomes item 1. The
            // same 1-based position is what settings.category holds.
            categoryPopUp_.SetItemText(static_cast<short>(i + 1), name);
        }
    }
    // A category position that the list no longer has (categories deleted since) shows, and stands for,
    // the active category.
    if (addOn != nullptr && (settings.category < 1 || settings.category > addOn->categories.GetCategoryCount()))
        settings.category = addOn->categories.GetActOrdinal();
    // By now the position has been checked against the list: with three categories, a stored 5 has
    // been replaced by the active one's ordinal. Without an add-on object that check is skipped
    // and the popup has no items.
    categoryPopUp_.SelectItem(static_cast<short>(settings.category));
    separatorPopUp_.SelectItem(static_cast<short>(settings.separator));
    layoutPopUp_.SelectItem(static_cast<short>(settings.columnLayout));
    unitPopUp_.SelectItem(static_cast<short>(settings.unit));
    customSeparatorEdit_.SetText(settings.customSeparator);
    customSeparatorEdit_.SetStatus(separatorPopUp_.GetSelectedItem() == CSVImportSettings::Custom);
}

void CSVImportFilePanel::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted)
{
    *accepted = true;
    if (settings.separator == CSVImportSettings::Custom && settings.customSeparator.IsEmpty()) {
        ImportSupport::ErrorAlert(GS::UniString("Type the separator of the fields, or choose another one."));
        *accepted = false;
    }
}

void CSVImportFilePanel::PanelClosed(const DG::PanelCloseEvent&) {}

void CSVImportFilePanel::PopUpChanged(const DG::PopUpChangeEvent& event)
{
    const auto* popUp = static_cast<const DG::PopUp*>(event.source);
    if (popUp == nullptr) return;
    const Int32 selected = popUp->GetSelectedItem();
    switch (popUp->GetId()) {
        case SeparatorPopUp:
            settings.separator = selected;
            // The edit field is enabled only for the custom choice. Its text stays in settings
            // when another separator is picked, so it is still there on switching back.
            customSeparatorEdit_.SetStatus(selected == CSVImportSettings::Custom);
            break;
        case LayoutPopUp: settings.columnLayout = selected; break;
        case CategoryPopUp: settings.category = selected; break;
        case UnitPopUp: settings.unit = selected; break;
        default: break;
    }
}

void CSVImportFilePanel::TextEditChanged(const DG::TextEditChangeEvent& event)
{
    const auto* edit = static_cast<const DG::TextEdit*>(event.source);
    if (edit != nullptr && edit->GetId() == CustomSeparatorEdit) settings.customSeparator = edit->GetText();
}
