// Reads arbitrary bytes as a category file, inside the undoable command the import runs in: a refused
// file changes neither the model nor the project's layers; an imported one holds at most 51
// categories with names of at most 255 characters.
#include "FuzzSupport.hpp"

#include "IO/Location.hpp"
#include "core/SpotLevelCategories.hpp"

namespace {

struct Snapshot {
    GS::Array<GS::UniString> names;
    GS::Array<Int32> ids;
    GS::Array<CategoryLayers> layers;
    bool operator==(const Snapshot& o) const { return names == o.names && ids == o.ids && layers == o.layers; }
};

Snapshot Of(const SpotLevelCategories& m) { return Snapshot{m.names, m.ids, m.layers}; }

API_AttributeIndex LayerCount()
{
    API_AttributeIndex n = 0;
    ACAPI_Attribute_GetNum(API_LayerID, &n);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::Quiet();
    HostWorld::ResetProject();
    const std::string path = Fuzz::Scratch(data, size, "categories.csv");
    SpotLevelCategories model;
    const Snapshot before = Of(model);
    const API_AttributeIndex layers = LayerCount();
    SpotLevelCategories::FileResult result = SpotLevelCategories::FileResult::CannotOpen;
    ACAPI_CallUndoableCommand("Import category settings", [&]() -> GSErrCode {
        result = model.ImportCategoryFile(IO::Location(path.c_str()));
        return NoError;
    });
    Fuzz::Check(result != SpotLevelCategories::FileResult::CannotOpen);
    if (result == SpotLevelCategories::FileResult::BadStructure) {
        Fuzz::Check(Of(model) == before);
        Fuzz::Check(LayerCount() == layers);
    } else {
        Fuzz::Check(model.GetCategoryCount() <= model.maxId + 1);
        for (const GS::UniString& name : model.names) Fuzz::Check(name.GetLength() <= 255);
        for (Int32 k = 1; k <= model.GetCategoryCount(); ++k) model.GetLayerByGDLIndex(model.OrdinalToIndex(k), 1);
    }
    return 0;
}
