// Reads arbitrary bytes as the content of the "CATEGORIES" add-on object: a refused stream leaves the
// model as it was; one that reads holds what the model could have written (at most 51 categories with
// any ids, as a category file leaves them, and an active index of 0 or more that names one of them),
// writes and reads back the same, and every numbering and lookup of it stays in bounds.
#include "FuzzSupport.hpp"

#include "core/SpotLevelCategories.hpp"

namespace {

void Exercise(SpotLevelCategories& model)
{
    const Int32 n = model.GetCategoryCount();
    for (Int32 k = -1; k <= n + 1; ++k) {
        const Int32 index = model.OrdinalToIndex(k);
        if (k >= 1 && k <= n) Fuzz::Check(model.IndexToOrdinal(index) >= 1);
        GS::UniString name;
        Int32 id = 0;
        model.GetCategory(k, name, id);
        model.GetNameByIndex(index);
        model.GetIndexByName(name);
        for (Int32 kind = -1; kind <= 4; ++kind) model.GetLayerByGDLIndex(index, kind);
        model.GetContourLayerByGDLIndex(index);
        model.GetMainLayerByName(name);
    }
    model.GetActOrdinal();
    model.GenerateDefaultName();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::Quiet();
    const Int32 handles = HostEmu::LiveHandleCount();
    Fuzz::ReadAllOrNothing<SpotLevelCategories>(
        std::vector<uint8_t>(data, data + size), 0, [](SpotLevelCategories& m, CDataRecorder& s) { return m.Load(s); },
        [](SpotLevelCategories& m, CDataRecorder& s) { return m.Save(s); },
        [](SpotLevelCategories& model) {
            const Int32 n = model.GetCategoryCount();
            Fuzz::Check(n >= 0 && n <= model.maxId + 1);
            Fuzz::Check(model.actIndex >= 0);
            // The active category is one of the categories whenever one of them has an index to give.
            bool indexed = false;
            for (const Int32 id : model.ids) indexed = indexed || SpotLevelCategories::IndexOfId(id) >= 0;
            Fuzz::Check(!indexed || model.PositionOfIndex(model.actIndex) >= 0);
            Exercise(model);
        });
    Fuzz::Check(HostEmu::LiveHandleCount() == handles);
    return 0;
}
