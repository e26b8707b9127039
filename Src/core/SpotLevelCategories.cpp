// The category model: list, numberings, layer lookups and persistence in the project.
#include "core/SpotLevelCategories.hpp"

#include <limits>

#include "core/RecordStream.hpp"
#include "foundation/CDataRecorder.hpp"
#include "foundation/CDataStorage.hpp"
#include "HostDialogs.hpp"
#include "foundation/RARUrud.hpp"

const char* const SpotLevelCategories::AddOnObjectName = "CATEGORIES";

// ---- CategoryLayers ----------------------------------------------------------------------------------------

CategoryLayers::CategoryLayers(Int32 all)
    : spotLevelLayer(all), fallLineLayer(all), ridgeLineLayer(all), contourLineLayer(all), surfaceLayer(all),
      mainLayer(all)
{
}

CategoryLayers::CategoryLayers(Int32 s0, Int32 s1, Int32 s2, Int32 s3, Int32 s4, Int32 s5)
    : spotLevelLayer(s0), fallLineLayer(s1), ridgeLineLayer(s2), contourLineLayer(s3), surfaceLayer(s4), mainLayer(s5)
{
}

Int32& CategoryLayers::operator[](Int32 slot)
{
    switch (slot) {
        case SpotLevelSlot: return spotLevelLayer;
        case FallLineSlot: return fallLineLayer;
        case RidgeLineSlot: return ridgeLineLayer;
        case ContourLineSlot: return contourLineLayer;
        case SurfaceSlot: return surfaceLayer;
        default: return mainLayer;
    }
}

Int32 CategoryLayers::operator[](Int32 slot) const
{
    return const_cast<CategoryLayers&>(*this)[slot];
}

bool CategoryLayers::operator==(const CategoryLayers& o) const
{
    for (Int32 s = 0; s < SlotCount; ++s)
        if ((*this)[s] != o[s]) return false;
    return true;
}

// ---- construction ------------------------------------------------------------------------------------------

namespace {

// The layer of the host's default object; 1 when the host cannot tell.
Int32 DefaultObjectLayer()
{
    API_Element element;
    element.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&element, nullptr) != NoError || element.header.layer < 1) return 1;
    return element.header.layer;
}

}  // namespace

SpotLevelCategories::SpotLevelCategories() : defaultLayer(DefaultObjectLayer())
{
    const char* const defaults[3] = {"Tervalon Existing", "Tervalon New", "Tervalon Demolished"};
    for (Int32 i = 0; i < 3; ++i) {
        names.Push(GS::UniString(defaults[i]));
        ids.Push(i);
        layers.Push(CategoryLayers(defaultLayer));
    }
}

SpotLevelCategories::~SpotLevelCategories() = default;

SpotLevelCategories& SpotLevelCategories::operator=(const SpotLevelCategories& o)
{
    if (this != &o) {
        names = o.names;
        ids = o.ids;
        actIndex = o.actIndex;
        layers = o.layers;
    }
    return *this;
}

// ---- persistence -------------------------------------------------------------------------------------------

bool SpotLevelCategories::Save(CDataRecorder& stream)
{
    const Int32 n = GetCategoryCount();
    bool ok = (stream << static_cast<int>(StreamVersion)) && (stream << static_cast<int>(actIndex)) &&
              (stream << static_cast<int>(n));
    for (Int32 i = 0; ok && i < n; ++i) {
        ok = (stream << names[i]) && (stream << static_cast<int>(ids[i]));
        for (Int32 s = 0; ok && s < CategoryLayers::SlotCount; ++s) ok = stream << static_cast<int>(layers[i][s]);
    }
    return ok;
}

bool SpotLevelCategories::Load(CDataRecorder& stream)
{
    int version = 0;
    int act = 0;
    if (!(stream >> version) || !(stream >> act)) return false;

    // The active index is id + 1 of a category the model held (ids come from category files as they
    // stand); an index that names none of the categories read is replaced below.
    if (act < 0) return false;
    // A later layout, or a damaged version: nothing after the version can be told apart.
    if (version >= 7) return false;

    GS::Array<GS::UniString> newNames;
    GS::Array<Int32> newIds;
    // Per row the slots that were read (the others keep what the row held, or defaultLayer for a new row).
    GS::Array<CategoryLayers> readSlots;
    bool slotRead[CategoryLayers::SlotCount] = {false, false, false, false, false, false};

    if (version <= 2) {
        for (Int32 i = 0; i < 3; ++i) {
            GS::UniString name;
            if (!(stream >> name)) return false;
            newNames.Push(name);
            newIds.Push(i);
            readSlots.Push(CategoryLayers());
        }
    } else {
        // Slots carried by each version: 3 none, 4 slots 0-2 and 4, 5 slots 0-4, 6 all six.
        static const Int32 kSlotsV4[] = {0, 1, 2, 4};
        static const Int32 kSlotsV5[] = {0, 1, 2, 3, 4};
        static const Int32 kSlotsV6[] = {0, 1, 2, 3, 4, 5};
        const Int32* slotList = nullptr;
        Int32 slotCount = 0;
        if (version == 4) {
            slotList = kSlotsV4;
            slotCount = 4;
        } else if (version == 5) {
            slotList = kSlotsV5;
            slotCount = 5;
        } else if (version == 6) {
            slotList = kSlotsV6;
            slotCount = 6;
        }
        for (Int32 k = 0; k < slotCount; ++k) slotRead[slotList[k]] = true;

        int n = 0;
        // No more categories than the model holds. A category file may leave the model with no
        // category, or with ids outside 0 to maxId or twice (the import takes the file as the truth):
        // such a model is stored and must read back as it was, so ids are taken as written.
        if (!(stream >> n) || n < 0 || n > maxId + 1) return false;
        // Every entry holds at least a name length, an id and its slots.
        const UInt64 minEntry = 4u + 4u + 4u * static_cast<UInt64>(slotCount);
        if (static_cast<UInt64>(n) * minEntry > stream.GetBytesLeft()) return false;
        for (int i = 0; i < n; ++i) {
            GS::UniString name;
            int id = 0;
            if (!(stream >> name) || !(stream >> id)) return false;
            CategoryLayers row;
            for (Int32 k = 0; k < slotCount; ++k) {
                int value = 0;
                // Layer indices start at 1 (a layer deleted since is repaired by the lookups).
                if (!(stream >> value) || value < 1) return false;
                row[slotList[k]] = value;
            }
            newNames.Push(name);
            newIds.Push(id);
            readSlots.Push(row);
        }
    }

    // The record ends here; bytes after it mean a count or length that does not match what was written.
    if (!RecordStream::HoldsExactly(stream, 0)) return false;

    // Everything was read: assign.
    const UInt32 oldRows = layers.GetSize();
    const UInt32 newRows = newNames.GetSize();
    layers.SetSize(newRows);
    for (UInt32 i = oldRows; i < newRows; ++i) layers[i] = CategoryLayers(defaultLayer);
    for (UInt32 i = 0; i < newRows; ++i) {
        for (Int32 s = 0; s < CategoryLayers::SlotCount; ++s)
            if (slotRead[s]) layers[i][s] = readSlots[i][s];
        if (version == 3) {
            layers[i].spotLevelLayer = defaultLayer;
            layers[i].fallLineLayer = defaultLayer;
            layers[i].ridgeLineLayer = defaultLayer;
            layers[i].surfaceLayer = defaultLayer;
        }
    }
    names = newNames;
    ids = newIds;
    actIndex = act;
    // An active index no category carries (a damaged record, or the active category deleted before the
    // save) would file new elements under no category: the first category becomes the active one.
    replacedActIndex.reset();
    if (PositionOfIndex(act) < 0) {
        for (const Int32 id : ids) {
            const Int32 index = IndexOfId(id);
            if (index < 0) continue;
            replacedActIndex = act;
            actIndex = index;
            break;
        }
    }
    return true;
}

void SpotLevelCategories::ResetToDefaults()
{
    const SpotLevelCategories defaults;
    *this = defaults;
    defaultLayer = defaults.defaultLayer;
    replacedActIndex.reset();
}

void SpotLevelCategories::KeepStoredRecord()
{
    keepStoredRecord = true;
    keptNames = names;
    keptIds = ids;
    keptLayers = layers;
}

void SpotLevelCategories::SaveToAddOnObject()
{
    // A record that could not be read stays in the project as it is until the user changes the
    // categories: writing the ones shown instead would overwrite it with categories it never held.
    if (keepStoredRecord) {
        if (names == keptNames && ids == keptIds && layers == keptLayers) return;
        keepStoredRecord = false;
    }
    API_ProjectInfo info;
    RARUrud::GetProjectInfo(&info, true);

    API_Guid object = APINULLGuid;
    const GS::UniString objectName(AddOnObjectName);
    if (ACAPI_AddOnObject_GetObjectGuidFromName(objectName, &object) != NoError) object = APINULLGuid;

    if (info.teamwork && !IsNullGuid(object)) {
        short owner = 0;
        if (ACAPI_AddOnObject_GetTeamworkOwnerId(object, &owner) != NoError || owner != info.userId) return;
    }

    GSHandle content = nullptr;
    if (!CDataStorage::SaveToHandle(&content, *this)) return;
    if (!IsNullGuid(object)) {
        ACAPI_AddOnObject_ModifyObject(object, nullptr, content);
    } else {
        API_Guid created = APINULLGuid;
        ACAPI_AddOnObject_CreateObject(objectName, content, &created);
    }
    BMKillHandle(&content);
}

SpotLevelCategories::StoredRecord SpotLevelCategories::ReadFromAddOnObject()
{
    API_Guid object = APINULLGuid;
    if (ACAPI_AddOnObject_GetObjectGuidFromName(GS::UniString(AddOnObjectName), &object) != NoError ||
        IsNullGuid(object))
        return StoredRecord::Missing;
    GSHandle content = nullptr;
    if (ACAPI_AddOnObject_GetObjectContent(object, nullptr, &content) != NoError) {
        if (content != nullptr) BMKillHandle(&content);
        return StoredRecord::Damaged;
    }
    // An object made without content (a reservation made before the first save) holds no record yet.
    if (content == nullptr) return StoredRecord::Missing;
    // Load reads into temporaries first: a refused stream leaves the model as it was.
    const bool loaded = CDataStorage::LoadFromHandle(content, *this);
    BMKillHandle(&content);
    return loaded ? StoredRecord::Read : StoredRecord::Damaged;
}

// ---- list --------------------------------------------------------------------------------------------------

Int32 SpotLevelCategories::GetCategory(Int32 position, GS::UniString& name, Int32& id) const
{
    if (position < 0 || position >= GetCategoryCount()) return -1;
    name = names[static_cast<UInt32>(position)];
    id = ids[static_cast<UInt32>(position)];
    return id;
}

Int32 SpotLevelCategories::LowestFreeId() const
{
    for (Int32 id = 0; id <= maxId; ++id)
        if (!Exists(id)) return id;
    return -1;
}

bool SpotLevelCategories::AddCategory(const GS::UniString& name)
{
    return AddCategory(name, defaultLayer, defaultLayer, defaultLayer, defaultLayer, defaultLayer, defaultLayer);
}

bool SpotLevelCategories::AddCategory(const GS::UniString& name, Int32 s0, Int32 s1, Int32 s2, Int32 s3, Int32 s4,
                                      Int32 s5)
{
    const Int32 id = LowestFreeId();
    if (id < 0) return false;
    names.Push(name);
    ids.Push(id);
    layers.Push(CategoryLayers(s0, s1, s2, s3, s4, s5));
    Refresh();
    return true;
}

bool SpotLevelCategories::DeleteCategory(Int32 position)
{
    if (position < 0 || position >= GetCategoryCount()) return false;
    const UInt32 p = static_cast<UInt32>(position);
    names.Delete(p);
    ids.Delete(p);
    layers.Delete(p);
    return true;
}

void SpotLevelCategories::ModifyCategory(const GS::UniString& oldName, const GS::UniString& newName)
{
    const UInt32 position = names.FindFirst(oldName);
    if (position == GS::MaxUIndex) return;
    names[position] = newName;
    Refresh();
}

void SpotLevelCategories::ClearCategorySettings()
{
    names.Clear();
    ids.Clear();
    layers.Clear();
}

// ---- numberings --------------------------------------------------------------------------------------------

Int32 SpotLevelCategories::IndexOfId(Int32 id)
{
    return id < std::numeric_limits<Int32>::max() ? id + 1 : -1;
}

Int32 SpotLevelCategories::OrdinalToIndex(Int32 ordinal) const
{
    if (ordinal < 1 || ordinal > GetCategoryCount()) return -1;
    return IndexOfId(ids[static_cast<UInt32>(ordinal - 1)]);
}

Int32 SpotLevelCategories::PositionOfIndex(Int32 index) const
{
    for (Int32 i = 0; i < GetCategoryCount(); ++i)
        if (static_cast<Int64>(ids[static_cast<UInt32>(i)]) + 1 == index) return i;
    return -1;
}

Int32 SpotLevelCategories::IndexToOrdinal(Int32 index) const
{
    const Int32 position = PositionOfIndex(index);
    return position >= 0 ? position + 1 : GetCategoryCount();
}

bool SpotLevelCategories::SetActIndex(Int32 ordinal)
{
    const Int32 index = OrdinalToIndex(ordinal);
    if (index < 0) return false;
    actIndex = index;
    return true;
}

bool SpotLevelCategories::Exists(Int32 id) const
{
    return ids.Contains(id);
}

bool SpotLevelCategories::Exists(const GS::UniString& name) const
{
    return names.Contains(name);
}

bool SpotLevelCategories::Exists(const GS::UniString& name, Int32 id) const
{
    for (UInt32 i = 0; i < names.GetSize(); ++i)
        if (ids[i] == id && names[i] == name) return true;
    return false;
}

Int32 SpotLevelCategories::GetIndexByName(const GS::UniString& name) const
{
    const UInt32 position = names.FindFirst(name);
    return position == GS::MaxUIndex ? -1 : IndexOfId(ids[position]);
}

GS::UniString SpotLevelCategories::GetNameByIndex(Int32 index) const
{
    const Int32 position = PositionOfIndex(index);
    return position >= 0 ? names[static_cast<UInt32>(position)] : GS::UniString();
}

GS::UniString SpotLevelCategories::GenerateDefaultName() const
{
    // At most 51 names are taken, so one of the first 52 is free.
    for (Int32 n = 1;; ++n) {
        GS::UniString name = GS::UniString("Tervalon Category ") + DGLongToString(n, 8);
        if (!Exists(name)) return name;
    }
}

// ---- layers ------------------------------------------------------------------------------------------------

Int32 SpotLevelCategories::SlotOfKind(Int32 kind)
{
    switch (kind) {
        case 0: return CategoryLayers::FallLineSlot;   // fall line
        case 1: return CategoryLayers::SpotLevelSlot;  // spot level
        case 2: return CategoryLayers::SurfaceSlot;    // terrain surface
        case 3: return CategoryLayers::RidgeLineSlot;  // ridge line
        default: return -1;
    }
}

bool SpotLevelCategories::LayerExists(Int32 layer)
{
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.index = layer;
    return ACAPI_Attribute_Get(&attribute) != APIERR_DELETED;
}

Int32 SpotLevelCategories::LookUpSlot(Int32 position, Int32 slot)
{
    if (position < 0 || position >= GetCategoryCount() || slot < 0 || slot >= CategoryLayers::SlotCount) return 1;
    Int32& value = layers[static_cast<UInt32>(position)][slot];
    // A layer the project deleted falls back to layer 1 in the model for good; so does a slot that names no
    // layer at all (0 is never a layer, and an index the project never had cannot take elements).
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.index = value;
    const GSErrCode err = value < 1 ? APIERR_BADINDEX : ACAPI_Attribute_Get(&attribute);
    if (err == APIERR_DELETED || err == APIERR_BADINDEX) value = 1;
    return value;
}

Int32 SpotLevelCategories::GetLayerByGDLIndex(Int32 index, Int32 kind)
{
    const Int32 slot = SlotOfKind(kind);
    if (slot < 0) return 1;
    return LookUpSlot(PositionOfIndex(index), slot);
}

Int32 SpotLevelCategories::GetLayerByName(const GS::UniString& name, Int32 kind)
{
    return GetLayerByGDLIndex(GetIndexByName(name), kind);
}

Int32 SpotLevelCategories::GetContourLayerByGDLIndex(Int32 index)
{
    return LookUpSlot(PositionOfIndex(index), CategoryLayers::ContourLineSlot);
}

Int32 SpotLevelCategories::GetContourLayerByName(const GS::UniString& name)
{
    return GetContourLayerByGDLIndex(GetIndexByName(name));
}

Int32 SpotLevelCategories::GetMainLayerByName(const GS::UniString& name)
{
    return LookUpSlot(PositionOfIndex(GetIndexByName(name)), CategoryLayers::MainSlot);
}
