// The modal category settings dialog (resource 32522): the one place where the user edits the project's
// category list. It works on a working copy of the live model, which becomes the project's only when the
// user confirms with OK; adding and modifying run in the nested new-category dialog. In a teamwork project
// the list can be edited only by the member who holds the "CATEGORIES" add-on object.
//
// Items: 1 OK, 2 Cancel, 4 add, 5 modify, 6 delete, 7 the list (name in column 1), 8 to 10 the teamwork
// state of "CATEGORIES" (icon, text, reserve/release/request), 11 "Count: n", 12 import, 13 export.
#pragma once

#include "core/SpotLevelCategories.hpp"
#include "foundation/CDialogBase.hpp"
#include "ui/NewCategoryDialog.hpp"

class CategorySettingsDlg : public CDialogBase {
public:
    static constexpr short ResourceId = 32522;
    enum Item : short {
        OkItem = 1,
        CancelItem = 2,
        AddItem = 4,
        ModifyItem = 5,
        DeleteItem = 6,
        ListItem = 7,
        StateIconItem = 8,
        StateTextItem = 9,
        ReserveItem = 10,
        CountItem = 11,
        ImportItem = 12,
        ExportItem = 13
    };
    // Fewer categories than this are never left by a deletion.
    static constexpr Int32 MinCategories = 3;
    // Alert strings (list 32550).
    static constexpr short TitleString = 56;
    static constexpr short ButtonString = 1;
    static constexpr short NoRowString = 65;
    static constexpr short KeepThreeLargeString = 63;
    static constexpr short KeepThreeSmallString = 64;
    // Teamwork strings (list 32551) and icons.
    static constexpr short TeamworkStringList = 32551;
    static constexpr short FreeIcon = 32691;
    static constexpr short OwnIcon = 32692;
    static constexpr short OthersIcon = 32690;

    CategorySettingsDlg();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;

    void AddCategory();
    void ModifyCategory();
    void DeleteCategory();
    void ReqReleaseChanged();
    // The working copy in the list (the row selected before stays selected by name) and the count.
    void RefreshCategoryList();
    // The teamwork state of "CATEGORIES" in items 8 to 10 and the editing items enabled by it; nothing
    // while the dialog is closed.
    void UpdateTWStatus();
    void SetEnableEditing(bool enable);

    SpotLevelCategories workingCopy;
    NewCategoryDialog categoryDialog;

private:
    short Live() const { return GetLiveDialogID(); }
    void ImportCategories();
};
