// The modal dialog that adds a category or modifies one (resource 32523), nested in the category
// settings dialog. It works on its own copy of the category model, which the settings dialog sets before
// each run and takes back afterwards. A modification moves the category's elements to their new layers
// at once, in its own undo step "Modify category".
//
// Items: 1 OK ("Add" or "Modify"), 2 Cancel, 5 the name, 12 the main layer, 13 to 17 the layers of spot
// levels, fall lines, ridge lines, contour lines and surfaces, 18 separate layers for the kinds, 19 to 23
// use the default element's layer for 13 to 17, 24 and 25 (teamwork) the note that other members hold
// elements of the category and the button that reserves them.
#pragma once

#include "core/SpotLevelCategories.hpp"
#include "foundation/CDialogBase.hpp"

class NewCategoryDialog : public CDialogBase {
public:
    static constexpr short ResourceId = 32523;
    enum Item : short {
        OkItem = 1,
        CancelItem = 2,
        NameItem = 5,
        FirstLabelItem = 7,
        LastLabelItem = 11,
        MainLayerItem = 12,
        SpotLevelLayerItem = 13,
        FallLineLayerItem = 14,
        RidgeLineLayerItem = 15,
        ContourLineLayerItem = 16,
        SurfaceLayerItem = 17,
        SeparateItem = 18,
        FirstDefaultItem = 19,
        LastDefaultItem = 23,
        OthersHoldItem = 24,
        ReserveItem = 25
    };
    // Alert strings (list 32550).
    static constexpr short TitleString = 56;
    static constexpr short ButtonString = 1;
    static constexpr short FullLargeString = 57;
    static constexpr short FullSmallString = 58;
    static constexpr short EmptyNameString = 59;
    static constexpr short VariesNameString = 60;
    static constexpr short NameTakenString = 61;
    static constexpr short NoFreeIdString = 62;
    static constexpr short BadCharacterString = 66;
    static constexpr short NoLayerString = 93;
    static constexpr short NotReservedString = 97;
    // The most categories the dialog adds to.
    static constexpr Int32 MaxCategories = 50;

    NewCategoryDialog();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;

    void Init();
    void Refresh();
    // Checks the name and layers and adds or modifies on the dialog's copy; true closes the dialog.
    bool AddCategory();
    bool ModifyCategory();
    void CheckBoxChanged(int item);
    void SelectDefaultLayer(int item);
    void UpdateAllLayerControls();
    void UpdateLayerControl(int item);
    void TryReserveElements();
    // true when the current member holds every listed element (an empty list too).
    bool AllElementsEditable(const GS::PagedArray<API_Guid, 8u>& elements);

    // ---- set by the settings dialog before each run ------------------------------------------------
    SpotLevelCategories categoryCopy;
    bool addMode = true;
    // Modify mode: the category's index (id + 1), its name before the change and its list position.
    short categoryIndex = 0;
    GS::UniString oldName;
    Int32 position = -1;
    // Modify mode: the category's six layer slots in the model's order.
    int spotLayer = 1;
    int fallLineLayer = 1;
    int ridgeLineLayer = 1;
    int contourLayer = 1;
    int surfaceLayer = 1;
    int mainLayer = 1;
    // Modify mode in a teamwork project: the category's elements other members hold (filled by Refresh).
    GS::PagedArray<API_Guid, 8u> notEditable;

private:
    short Live() const { return GetLiveDialogID(); }
    bool Separate() const;
    // The six slots the items give, in the model's order.
    void ReadLayers(Int32 slots[6]) const;
    // The name and layer rules shared by both modes; false after the refusal's alert.
    bool CheckNameAndLayers(const GS::UniString& name, bool nameChanged);
    void Refuse(short smallString, short largeString = 0);
    // Refresh that keeps what the user typed in the name and the main layer.
    void RefreshKeepingInput();
};
