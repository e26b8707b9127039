/*
 * Runs the dialog in which the project's category list is edited. Edits go into workingCopy, and
 * RefreshCategoryList then rewrites the visible rows from it; adding and modifying lend the copy
 * to a nested dialog and take it back. In a teamwork project UpdateTWStatus reads who owns the
 * add-on object and opens or closes the editing items accordingly, while ReqReleaseChanged changes
 * that ownership and calls it again. OK and Cancel only end the dialog with different answers and
 * save nothing here; the direct saves to the add-on object are those in ReqReleaseChanged.
 */
#include "ui/CategorySettingsDlg.hpp"

#include <memory>

#include "foundation/RARUrud.hpp"
#include "foundation/UInterface.hpp"
#include "core/Tervalon.hpp"

namespace {

GS::UniString String(short list, short index)
{
    GS::UniString text;
    ACAPI_Resource_GetLocStr(&text, list, index, ACAPI_GetOwnResModule());
    return text;
}

GS::UniString AlertString(short index) { return String(Tervalon::AlertStringList, index); }

// The "CATEGORIES" add-on object; the null guid when the project has none.
API_Guid CategoriesObject()
{
    API_Guid object = APINULLGuid;
    // Any error counts as "no such object", so callers have to test for the null guid only.
    if (ACAPI_AddOnObject_GetObjectGuidFromName(GS::UniString(SpotLevelCategories::AddOnObjectName), &object) != NoError)
        return APINULLGuid;
    return object;
}

// A zero-terminated name of the sharing information (at most 64 units).
template <std::size_t N>
GS::UniString Text(const GS::UniChar (&units)[N])
{
    GS::UniString text;
    // The bound is tested before the unit is read, so a name that fills the whole array without a
    // closing zero simply ends at N.
    for (std::size_t i = 0; i < N && units[i].GetValue() != 0; ++i) text.Append(units[i]);
    return text;
}

// The member's full name, else the login name, else "???".
GS::UniString MemberName(short member)
{
    API_SharingInfo sharing;
    // Stays in place when the sharing data cannot be read, when no user has this id, or when the
    // user found has neither name.
    GS::UniString name("???");
    if (ACAPI_Environment(APIEnv_ProjectSharingID, &sharing) == NoError && sharing.userInfo != nullptr) {
        for (Int32 i = 0; i < sharing.nUsers; ++i) {
            const API_UserInfo& user = (*sharing.userInfo)[i];
            if (user.userId != member) continue;
            const GS::UniString full = Text(user.fullName);
            const GS::UniString login = Text(user.loginName);
            if (!full.IsEmpty())
                name = full;
            else if (!login.IsEmpty())
                name = login;
            break;
        }
    }
    if (sharing.userInfo != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&sharing.userInfo));
    return name;
}

}  // namespace

CategorySettingsDlg::CategorySettingsDlg() : CDialogBase(ResourceId) {}

short CategorySettingsDlg::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    // Apart from the initial message, a message that carries another dialog id than the live one
    // is ignored, so it cannot edit the list.
    if (message != DG_MSG_INIT && dialId != Live()) return 0;
    switch (message) {
        case DG_MSG_INIT:
            RefreshCategoryList();
            UpdateTWStatus();
            return 0;
        case DG_MSG_CLOSEREQUEST:
            return item;
        case DG_MSG_CLICK:
            switch (item) {
                // A non-zero answer ends the modal dialog; the editing buttons break out to the 0
                // below and keep it open.
                case OkItem: return DG_OK;
                case CancelItem:
                case DG_CLOSEBOX: return DG_CANCEL;
                case AddItem: AddCategory(); break;
                case ModifyItem: ModifyCategory(); break;
                case DeleteItem: DeleteCategory(); break;
                case ReserveItem: ReqReleaseChanged(); break;
                case ImportItem: ImportCategories(); break;
                // Called on the working copy, so edits not yet confirmed with OK are part of what
                // is exported. SetEnableEditing leaves this item alone, so exporting does not
                // depend on holding the object.
                case ExportItem: workingCopy.ExportCategorySettings(); break;
                default: break;
            }
            return 0;
        default:
            return 0;
    }
}

void CategorySettingsDlg::ImportCategories()
{
    // A cancelled or refused import changes nothing and leaves no undo step.
    ACAPI_CallUndoableCommand("Import category settings", [&]() -> GSErrCode {
        return workingCopy.ImportCategorySettings() ? NoError : APIERR_CANCEL;
    });
    RefreshCategoryList();
}

void CategorySettingsDlg::AddCategory()
{
    // The nested dialog edits its own copy. Its answer is not looked at: whatever categoryCopy
    // holds on return becomes the working copy, so a cancelled dialog must leave it as it was
    // handed over.
    categoryDialog.categoryCopy = workingCopy;
    categoryDialog.addMode = true;
    categoryDialog.MakeModalDialog();
    workingCopy = categoryDialog.categoryCopy;
    RefreshCategoryList();
}

void CategorySettingsDlg::ModifyCategory()
{
    const short row = DGListGetSelected(Live(), ListItem, 1);
    // Rows count from 1 and positions from 0: row 4 is position 3. Without a selected row the
    // number is 0, which the next test turns away.
    const Int32 position = row - 1;
    if (row < 1 || position >= workingCopy.GetCategoryCount()) {
        DGAlert(DG_INFORMATION, AlertString(TitleString), GS::UniString(), AlertString(NoRowString), AlertString(ButtonString));
        return;
    }
    // The category of the row, by its place in the list: a category file may have brought two of one name.
    GS::UniString name;
    Int32 id = 0;
    workingCopy.GetCategory(position, name, id);
    NewCategoryDialog& dialog = categoryDialog;
    dialog.categoryCopy = workingCopy;
    dialog.addMode = false;
    dialog.oldName = name;
    dialog.position = position;
    // The index is derived from the category's id, unlike position, which is its present place in
    // the list; the two need not agree.
    dialog.categoryIndex = static_cast<short>(SpotLevelCategories::IndexOfId(id));
    // The slots are read by position, so two categories of one name keep their own layers. They
    // must be set before the dialog opens: categoryDialog is a member used again and again, and
    // would otherwise still hold the layers of the category modified before.
    dialog.spotLayer = workingCopy.LookUpSlot(position, CategoryLayers::SpotLevelSlot);
    dialog.fallLineLayer = workingCopy.LookUpSlot(position, CategoryLayers::FallLineSlot);
    dialog.ridgeLineLayer = workingCopy.LookUpSlot(position, CategoryLayers::RidgeLineSlot);
    dialog.contourLayer = workingCopy.LookUpSlot(position, CategoryLayers::ContourLineSlot);
    dialog.surfaceLayer = workingCopy.LookUpSlot(position, CategoryLayers::SurfaceSlot);
    dialog.mainLayer = workingCopy.LookUpSlot(position, CategoryLayers::MainSlot);
    dialog.MakeModalDialog();
    workingCopy = dialog.categoryCopy;
    RefreshCategoryList();
}

void CategorySettingsDlg::DeleteCategory()
{
    // At three categories or fewer (a category file may have brought fewer) nothing is deleted: the pop-ups
    // and the new elements always have categories to go to.
    if (workingCopy.GetCategoryCount() <= MinCategories) {
        DGAlert(DG_ERROR, AlertString(TitleString), AlertString(KeepThreeLargeString), AlertString(KeepThreeSmallString),
                AlertString(ButtonString));
        return;
    }
    const short row = DGListGetSelected(Live(), ListItem, 1);
    // Without a selected row nothing is deleted and no message appears.
    if (row > 0) workingCopy.DeleteCategory(row - 1);
    RefreshCategoryList();
}

// Works on the rows in place: it rewrites their text, appends missing rows and cuts the surplus.
// With five rows and four categories, rows 1 to 4 are rewritten and row 5 is removed.
void CategorySettingsDlg::RefreshCategoryList()
{
    const short id = Live();
    if (id == 0) return;
    DGListDisableDraw(id, ListItem);
    GS::UniString selected;
    const short row = DGListGetSelected(id, ListItem, 1);
    const bool hadSelection = row > 0;
    if (hadSelection) {
        // Read before the rows are rewritten, since a deletion moves later names up and the old
        // row number would then mean another category. After a rename or deletion the name may
        // have no match, and the list ends without a selection.
        selected = DGListGetTabItemText(id, ListItem, row, 1);
        DGListDeselectItem(id, ListItem, row);
    }
    bool reselected = false;
    const Int32 count = workingCopy.GetCategoryCount();
    for (Int32 i = 0; i < count; ++i) {
        const short listRow = static_cast<short>(i + 1);
        // Rows are visited in ascending order, so at most one is missing here and the one inserted
        // at the bottom becomes listRow.
        if (DGListGetItemCount(id, ListItem) < listRow) DGListInsertItem(id, ListItem, DG_LIST_BOTTOM);
        GS::UniString name;
        Int32 categoryId = 0;
        workingCopy.GetCategory(i, name, categoryId);
        DGListSetTabItemText(id, ListItem, listRow, 1, name);
        // One row only, the first of that name, in a list that selects one row at a time.
        if (hadSelection && !reselected && name == selected) {
            DGListSelectItem(id, ListItem, listRow);
            reselected = true;
        }
    }
    while (DGListGetItemCount(id, ListItem) > count) DGListDeleteItem(id, ListItem, DGListGetItemCount(id, ListItem));
    DGListEnableDraw(id, ListItem);
    DGListRedraw(id, ListItem);
    DGSetItemText(id, CountItem, GS::UniString("Count: ") + DGLongToString(count, 8));
}

void CategorySettingsDlg::SetEnableEditing(bool enable)
{
    // Export and the reserve button are left out: a member who may not edit still needs the latter
    // to get hold of the object.
    for (short item : {AddItem, ModifyItem, DeleteItem, ImportItem}) DGSetItemEnable(Live(), item, enable);
}

void CategorySettingsDlg::UpdateTWStatus()
{
    const short id = Live();
    if (GetDialogType() == DialogTypeClosed || id == 0) return;
    API_ProjectInfo info;
    // A failed query is treated like a project without teamwork: the state items are hidden and
    // editing is open.
    const bool teamwork = RARUrud::GetProjectInfo(&info, true) == NoError && info.teamwork;
    if (!teamwork) {
        for (short item : {ReserveItem, StateIconItem, StateTextItem}) DGHideItem(id, item);
        SetEnableEditing(true);
        return;
    }
    for (short item : {ReserveItem, StateIconItem, StateTextItem}) DGShowItem(id, item);
    const API_Guid object = CategoriesObject();
    short owner = 0;
    // A project without the object has no owner of it.
    if (IsNullGuid(object) || ACAPI_AddOnObject_GetTeamworkOwnerId(object, &owner) != NoError || owner < 0) owner = 0;
    // Starts from the free state with editing off, since an unowned object has to be reserved
    // first. For user 2, owner 0 keeps this state, owner 2 opens editing, and owner 5 shows that
    // member's name in place of "%s".
    short icon = FreeIcon;
    GS::UniString state = String(TeamworkStringList, 1);
    GS::UniString button = String(TeamworkStringList, 2);
    bool editing = false;
    if (owner == info.userId) {
        icon = OwnIcon;
        state = String(TeamworkStringList, 3);
        button = String(TeamworkStringList, 4);
        editing = true;
    } else if (owner != 0) {
        icon = OthersIcon;
        state = String(TeamworkStringList, 8);
        state.ReplaceAll(GS::UniString("%s"), MemberName(owner));
        button = String(TeamworkStringList, 9);
    }
    DGSetItemImage(id, StateIconItem, icon, ACAPI_GetOwnResModule());
    DGSetItemText(id, StateTextItem, state);
    DGSetItemText(id, ReserveItem, button);
    SetEnableEditing(editing);
}

void CategorySettingsDlg::ReqReleaseChanged()
{
    API_ProjectInfo info;
    const bool teamwork = RARUrud::GetProjectInfo(&info, true) == NoError && info.teamwork;
    if (!teamwork) {
        UpdateTWStatus();
        return;
    }
    // Offline, the click ends here before anything is saved, reserved or created.
    if (!ACAPI_TeamworkControl_IsOnline()) return;
    const API_Guid object = CategoriesObject();
    GS::Array<API_Guid> objects;
    if (!IsNullGuid(object)) {
        objects.Push(object);
        short owner = 0;
        ACAPI_AddOnObject_GetTeamworkOwnerId(object, &owner);
        if (owner == info.userId) {
            // The edits made so far go to the project with the object, even if the dialog is cancelled.
            workingCopy.SaveToAddOnObject();
            // Releasing comes after saving, because from here on another member may take the
            // object.
            ACAPI_AddOnObject_ReleaseObjects(objects);
        } else {
            GS::HashTable<API_Guid, short> conflicts;
            // What could not be reserved comes back in conflicts; in that case its owner is asked
            // to hand it over.
            ACAPI_AddOnObject_ReserveObjects(objects, &conflicts);
            if (!conflicts.IsEmpty()) ACAPI_AddOnObject_RequestObjects(objects, String(TeamworkStringList, 6));
        }
    } else {
        // The project has no object yet, so the first click creates one, reserves it where needed
        // and stores the working copy in it, giving the new object its content.
        API_Guid created = APINULLGuid;
        if (ACAPI_AddOnObject_CreateObject(GS::UniString(SpotLevelCategories::AddOnObjectName), nullptr, &created) == NoError) {
            objects.Push(created);
            short owner = 0;
            ACAPI_AddOnObject_GetTeamworkOwnerId(created, &owner);
            GS::HashTable<API_Guid, short> conflicts;
            // A new object that already has an owner needs no reservation; conflicts then stays
            // empty and the copy is saved.
            if (owner == 0) ACAPI_AddOnObject_ReserveObjects(objects, &conflicts);
            if (!conflicts.IsEmpty())
                UInterface::AlertBox(DG_ERROR, TeamworkStringList, 3, 5, -1, 1, -1, -1, ACAPI_GetOwnResModule(), 0);
            else
                workingCopy.SaveToAddOnObject();
        }
    }
    // Ownership may have changed on any of the paths above, so the icon, the texts and the editing
    // items are read afresh.
    UpdateTWStatus();
}
