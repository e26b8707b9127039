#include "ui/RollDownPalette.hpp"

#include <utility>
#include <vector>

#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"

RollDownPalette::RollDownPalette() : CRollDownDialog()
{
    resourceId = ResourceId;
    dialogId = ResourceId;
    paletteGuid = GS::Guid("{341119F2-0078-41ED-8541-C75FC0D8489A}");
    // The page list exists from the start, so the open flags of the stored record read at start-up have
    // pages to go to.
    RollDownPalette::InitTabPages();
    // Opened before any stored record was read: 300 wide at the top left of the screen (the pages then
    // decide its height).
    hasSavedGeometry = true;
    width = FirstWidth;
    height = FirstHeight;
    SetLeftGap(PageLeftGap);
    SetElemGap(PageElemGap);
    SetRowGap(PageRowGap);
}

void RollDownPalette::InitTabPages()
{
    std::vector<std::pair<short, bool>> wasOpen;
    for (GS::UIndex i = 0; i < pages.GetSize(); ++i) wasOpen.emplace_back(pages[i].pageResId, pages[i].open);
    pages.Clear();
    const GSResModule own = ACAPI_GetOwnResModule();
    for (short i = 1; i <= CommonPageCount; ++i) {
        const GS::UniString title = RSGetIndString(Tervalon::PageTitleStringList, i, own);
        AddRollPage(static_cast<short>(FirstPage + i - 1), title, RollPageCollapsible, false);
    }
    API_ProjectInfo info;
    if (RARUrud::GetProjectInfo(&info, true) == NoError && info.teamwork)
        AddRollPage(TeamworkPage, RSGetIndString(Tervalon::PageTitleStringList, 9, own), RollPageCollapsible, false);
    for (const auto& [resId, open] : wasOpen)
        for (GS::UIndex i = 0; i < pages.GetSize(); ++i)
            if (pages[i].pageResId == resId) pages[i].open = open;
}

void RollDownPalette::Init()
{
    const short id = GetLiveDialogID();
    if (id != 0) {
        short minW = 0, minH = 0;
        DGGetDialogClientMinSize(id, &minW, &minH);
        DGSetDialogClientMinSize(id, MinimumWidth, minH);
        short w = 0, h = 0;
        DGGetDialogClientSize(id, DG_CURRENT_SIZE, &w, &h);
        if (w < MinimumWidth) DGGrowDialog(id, static_cast<short>(MinimumWidth - w), 0);
        // The open palette, however it opened (the menu, a reset, the host at start-up): its menu item
        // offers to hide it, as the close message makes it offer to show it.
        Tervalon::SetMenuItemText(Tervalon::MainMenu, 1, 2);
    }
    CategoryTabPage::RefreshCategoryPopup();
    EnableControls();
    if (addOn != nullptr && GetTabID(SpotLevelTabPage::ResourceId) != 0) addOn->spotLevelTabPage.Refresh();
}

namespace {

// The add-on object's page of the resource id; nullptr for none (or no add-on object).
CDialogBase* PageOf(short pageResId)
{
    if (addOn == nullptr) return nullptr;
    switch (pageResId) {
        case SpotLevelTabPage::ResourceId: return &addOn->spotLevelTabPage;
        case FallLineTabPage::ResourceId: return &addOn->fallLineTabPage;
        case RidgeLineTabPage::ResourceId: return &addOn->ridgeLineTabPage;
        case TervaSurfaceTabPage::ResourceId: return &addOn->tervaSurfaceTabPage;
        case DependencyTabPage::ResourceId: return &addOn->dependencyTabPage;
        case FileTabPage::ResourceId: return &addOn->fileTabPage;
        case SettingsTabPage::ResourceId: return &addOn->settingsTabPage;
        case CategoryTabPage::ResourceId: return &addOn->categoryTabPage;
        case TeamworkTabPage::ResourceId: return &addOn->teamworkTabPage;
        default: return nullptr;
    }
}

}  // namespace

short RollDownPalette::TabPageHandler(short message, short pageResId, short tabPageId, short item, long long messageData)
{
    if (message == DG_MSG_INIT && pageResId != 0) {
        // Each page as it is created: the palette is prepared again (Init is idempotent) and its state
        // recorded as open.
        Init();
        DialogStateChanged(GetLiveDialogID(), true, false);
        DGEnableToolTips();
    }
    if (message == DG_MSG_CLICK || message == DG_MSG_CHANGE) ACAPI_Interface(APIIo_CancelInputID);
    if (addOn == nullptr) return 0;
    if (CDialogBase* page = PageOf(pageResId)) {
        page->DialogHandler(message, tabPageId, item, messageData);
        return 0;
    }
    if (message == DG_MSG_CLOSE) Tervalon::SetMenuItemText(Tervalon::MainMenu, 1, 1);
    return 0;
}

void RollDownPalette::EnableControls()
{
    if (addOn == nullptr) return;
    // Only the pages the palette shows have items to enable (of the pages every project has).
    for (short id = FirstPage; id < FirstPage + CommonPageCount; ++id)
        if (GetTabID(id) != 0) PageOf(id)->EnableControls();
}
