// The command of the point import (see PointImport.hpp): the dialog with its options panel, the options
// and folder kept in the add-on object, and the one undo step "Load XYZ".
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "exchange/CSVImportFilePanel.hpp"
#include "exchange/ImportSupport.hpp"
#include "exchange/PointImport.hpp"

namespace {

constexpr short kImportTitle = 8;
constexpr short kPointFileTypes = 9;

}  // namespace

// ---- options -------------------------------------------------------------------------------------------

CSVImportSettings CSVImportSettings::Of(const TervalonContent& content)
{
    CSVImportSettings s;
    s.separator = content.separator;
    s.columnLayout = content.columnLayout;
    s.category = content.category;
    s.unit = content.unit;
    s.customSeparator = content.customSeparator;
    return s;
}

void CSVImportSettings::StoreIn(TervalonContent& content) const
{
    content.separator = separator;
    content.columnLayout = columnLayout;
    content.category = category;
    content.unit = unit;
    content.customSeparator = customSeparator;
}

void Tervalon::LoadXYZ()
{
    if (!UpdateDefaultElem(SubTypeSpotLevel)) return;
    if (!ImportSupport::SpotLevelLayerUsable(defaultElem[SubTypeSpotLevel].header.layer)) return;
    FloorPlanScope floorPlan;

    IO::Location chosen;
    GS::UniString folder;
    CSVImportSettings settings;
    {
        ImportSupport::OpenDialog dialog(ImportSupport::FileString(kImportTitle),
                                         ImportSupport::FileString(kPointFileTypes), {"csv", "txt", "xyz"},
                                         lastImportFolder);
        CSVImportFilePanel panel(&dialog.Dialog(), CSVImportFilePanel::ResourceId);
        panel.settings = CSVImportSettings::Of(*this);
        if (!dialog.Invoke(&chosen, &folder)) return;
        settings = panel.settings;
    }
    settings.StoreIn(*this);
    if (!folder.IsEmpty()) lastImportFolder = folder;
    SaveData();
    SavePref();

    PointImport::FileContent content;
    GS::UniString why;
    if (!PointImport::ReadFile(chosen, settings, &content, &why)) {
        ImportSupport::ErrorAlert(why);
        return;
    }
    if (content.points.empty()) {
        ImportSupport::ErrorAlert(PointImport::ResultText(0, content, 0));
        return;
    }

    // The chosen category by its position in the list; a position the list no longer has gives the
    // active category.
    Int32 categoryIndex = categories.GetActIndex();
    if (settings.category >= 1 && settings.category <= categories.GetCategoryCount()) {
        GS::UniString name;
        Int32 id = 0;
        categories.GetCategory(settings.category - 1, name, id);
        categoryIndex = id + 1;
    }
    API_Coord offset{0.0, 0.0};
    ACAPI_Database(APIDb_GetOffsetID, &offset);

    GS::USize created = 0, refused = 0;
    ACAPI_CallUndoableCommand("Load XYZ", [&]() -> GSErrCode {
        ImportSupport::SpotLevelMaker maker(*this, categoryIndex, false);
        for (const PointImport::Point& p : content.points) maker.Create(p.x - offset.x, p.y - offset.y, p.z, p.identifier);
        created = maker.created;
        refused = maker.refused;
        // The points are made: their memory goes before the host delivers the new elements.
        std::vector<PointImport::Point>().swap(content.points);
        return NoError;
    });
    const GS::UniString result = PointImport::ResultText(created, content, refused);
    if (created == 0)
        ImportSupport::ErrorAlert(result);
    else
        ImportSupport::InformationAlert(result);
}
