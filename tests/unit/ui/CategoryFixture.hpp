// Shared set-up of the category windows' tests: an add-on session in strict mode with builders of the
// add-on's elements filed under a category, and readers of the windows' items.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../core/SessionFixture.hpp"

namespace CategoryWindowsTest {

using CategoriesTest::kFallLinePart;
using CategoriesTest::kRidgeLinePart;
using CategoriesTest::kSpotLevelPart;
using CategoriesTest::kSurfacePart;

class CategoryWindows : public CategoriesTest::AddOnSession {
protected:
    void SetUp() override
    {
        CategoriesTest::AddOnSession::SetUp();
        HostUI::SetModalHandler([this](short dialId, short resId) {
            std::deque<std::function<void(short)>>& queue = modalScripts[resId];
            ASSERT_FALSE(queue.empty()) << "modal dialog " << resId << " was not expected";
            const std::function<void(short)> script = queue.front();
            queue.pop_front();
            script(dialId);
        });
    }
    void TearDown() override
    {
        HostUI::SetModalHandler(nullptr);
        for (const auto& [resId, queue] : modalScripts) EXPECT_TRUE(queue.empty()) << "modal dialog " << resId << " did not open";
        HostWorld::ClearInjectedFailures();
        CategoriesTest::AddOnSession::TearDown();
    }

    // Whether a window of the resource shows (a modal dialog that closed is no longer shown).
    static bool IsShown(short resId)
    {
        for (const HostUI::WindowInfo& w : HostUI::Windows())
            if (w.resId == resId && w.visible) return true;
        return false;
    }

    // What the user does in the next modal dialog of the resource (its live id as argument).
    void OnModal(short resId, std::function<void(short)> script) { modalScripts[resId].push_back(std::move(script)); }

    // An object of the part filed under the category index (its "iCategory") at (x, 0).
    API_Guid Filed(const char* part, int index, double x = 0.0, API_AttributeIndex layer = 1)
    {
        const API_Guid guid = CreateObject(part, x, 0.0, layer);
        SetNumber(guid, "iCategory", index);
        return guid;
    }

    static HostUI::ItemState Item(short window, short item)
    {
        HostUI::ItemState state;
        EXPECT_TRUE(HostUI::GetItemState(HostUI::ResolveWindow(window), item, &state)) << window << " item " << item;
        return state;
    }
    static std::vector<std::string> PopupItems(short window, short item) { return Item(window, item).popupItems; }
    static short PopupSelected(short window, short item) { return Item(window, item).popupSelected; }

    // The names of the live model, in list order.
    static std::vector<std::string> ModelNames()
    {
        std::vector<std::string> names;
        for (const GS::UniString& n : addOn->categories.names) names.push_back(n.ToUtf8());
        return names;
    }

    int Category(const API_Guid& guid) { return static_cast<int>(Number(guid, "iCategory")); }

    // The element's link targets with their flags, in the host's order.
    static std::vector<std::pair<API_Guid, GSFlags>> Links(const API_Guid& from)
    {
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(from, &targets);
        std::vector<std::pair<API_Guid, GSFlags>> links;
        for (const API_Guid& to : targets) {
            GSFlags flags = -1;
            ACAPI_Element_GetLinkFlags(from, to, &flags);
            links.emplace_back(to, flags);
        }
        return links;
    }

    std::map<short, std::deque<std::function<void(short)>>> modalScripts;

    // Queues the answer to the next alert, checking its type and a text it shows.
    static void ExpectAlert(short type, const std::string& text, short button = 1)
    {
        HostUI::AlertAnswer answer;
        answer.button = button;
        answer.type = type;
        answer.text = text;
        HostUI::QueueAlertAnswer(answer, text);
    }

    // The category palette, opened from its menu item.
    static short OpenCategoryPalette()
    {
        if (HostUI::FindWindow(CategoryPalette::ResourceId) == 0) HostServices::InvokeMenu(Tervalon::PaletteMenu, 8);
        return HostUI::FindWindow(CategoryPalette::ResourceId);
    }
    // The main palette with its category page rolled open.
    static short OpenCategoryPage()
    {
        if (HostUI::FindWindow(RollDownPalette::ResourceId) == 0) HostServices::InvokeMenu(Tervalon::MainMenu, 1);
        if (HostUI::FindWindow(CategoryTabPage::ResourceId) == 0) HostUI::ToggleRollDown(RollDownPalette::ResourceId, 15);
        return HostUI::FindWindow(CategoryTabPage::ResourceId);
    }
};

}  // namespace CategoryWindowsTest
