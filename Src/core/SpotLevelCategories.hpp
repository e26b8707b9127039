// The category model: every element the add-on creates belongs to a category, and the category decides
// the element's layer. A category has a name, a stable id (0 to 50) and six layer slots, one per element
// kind; the model also holds the active category that new elements receive.
//
// Three numberings are in use:
//   id       the stored integer, 0 to 50, unique in the list; a freed id is reused by the next category;
//   index    id + 1: what elements carry in "iCategory", what the active category is held as and what the
//            layer lookups take (the "GDL index"); index 0 is never a category;
//   position the place in the list, 0-based; the ordinal is the same place 1-based (as popups show it).
// Only the conversions below translate between them once a category other than the last was deleted.
//
// Positions, ordinals and indices are checked everywhere: an unknown one never reads past the lists.
#pragma once

#include <optional>

#include "HostApi.hpp"
#include "GSRoot.hpp"
#include "foundation/IFileIO.hpp"

namespace IO {
class Location;
}

// The layer slots of one category, in stream and file order.
struct CategoryLayers {
    enum Slot : Int32 {
        SpotLevelSlot = 0,    // spot levels
        FallLineSlot = 1,     // fall lines
        RidgeLineSlot = 2,    // ridge lines that are not contour lines, and their 2D lines
        ContourLineSlot = 3,  // contour lines and their 2D lines
        SurfaceSlot = 4,      // terrain surfaces and their boundary fills
        MainSlot = 5,         // kept with the category; given to no element
        SlotCount = 6
    };

    Int32 spotLevelLayer = 0;
    Int32 fallLineLayer = 0;
    Int32 ridgeLineLayer = 0;
    Int32 contourLineLayer = 0;
    Int32 surfaceLayer = 0;
    Int32 mainLayer = 0;

    CategoryLayers() = default;
    explicit CategoryLayers(Int32 all);
    CategoryLayers(Int32 s0, Int32 s1, Int32 s2, Int32 s3, Int32 s4, Int32 s5);

    Int32& operator[](Int32 slot);
    Int32 operator[](Int32 slot) const;
    bool operator==(const CategoryLayers& o) const;
    bool operator!=(const CategoryLayers& o) const { return !(*this == o); }
};

class SpotLevelCategories : public IFileIO {
public:
    // Version of the stream written by Save.
    static constexpr Int32 StreamVersion = 6;
    // Highest id a category may receive by default (so at most 51 categories).
    static constexpr Int32 DefaultMaxId = 50;
    // Name of the add-on object that holds the model in the project.
    static const char* const AddOnObjectName;
    // The alert of a category file that cannot be read.
    static const char* const FileAlertTitle;
    static const char* const FileAlertText;

    // Results of reading a category file.
    enum class FileResult : Int32 {
        Imported = 0,       // the model holds the file's categories
        CannotOpen = 1,     // the file could not be opened; the model is unchanged
        BadStructure = 2    // the file was refused with the alert; the model is unchanged
    };

    // Three categories "Tervalon Existing" (id 0), "Tervalon New" (1), "Tervalon Demolished" (2), every slot
    // the layer of the host's default object, the first category active.
    SpotLevelCategories();
    SpotLevelCategories(const SpotLevelCategories& o) = default;
    ~SpotLevelCategories() override;
    // Copies names, ids, slots and the active index; maxId and defaultLayer stay those of the target.
    SpotLevelCategories& operator=(const SpotLevelCategories& o);

    // ---- persistence --------------------------------------------------------------------------------
    // Version 6: int32 6, int32 actIndex, int32 n, n x (name, int32 id, six int32 slots).
    bool Save(CDataRecorder& stream) override;
    // Reads every version up to 6. A stream whose counts or entries do not fit the bytes left, or that goes
    // on after the record, is refused: false, and the model stays as it was. So is one that the model
    // could not have written: more than maxId + 1 categories, a negative active index, a layer slot below
    // 1, a version after 6 (whose layout this model does not know). Ids are taken as written (a category
    // file may give any, or none at all). An active index that none of the categories read carries is
    // replaced by the index of the first category (ReplacedActIndex tells which index was replaced).
    bool Load(CDataRecorder& stream) override;
    // The active index that the last Load replaced by the first category's; empty when it replaced none.
    const std::optional<Int32>& ReplacedActIndex() const { return replacedActIndex; }

    // What the project's "CATEGORIES" held when it was read.
    enum class StoredRecord : Int32 {
        Read = 0,     // the model holds the stored categories
        Missing = 1,  // the project has no such object; the model is unchanged
        Damaged = 2   // the object's content does not read; the model is unchanged
    };
    // Stores the model in the add-on object "CATEGORIES" (created when missing). In a teamwork project an
    // object that another member holds is left alone, silently. A record kept with KeepStoredRecord is
    // left alone too while the categories are those the model held then.
    void SaveToAddOnObject();
    // Replaces the model from "CATEGORIES" and says what the project held.
    StoredRecord ReadFromAddOnObject();
    // The same; true when the model was replaced.
    bool LoadFromAddOnObject() { return ReadFromAddOnObject() == StoredRecord::Read; }
    // The project's stored record could not be read: it stays as it is in the project until the
    // categories (names, ids, layers) differ from those the model holds now.
    void KeepStoredRecord();
    // Saves write the record again whatever it held.
    void ForgetStoredRecord() { keepStoredRecord = false; }
    bool KeepsStoredRecord() const { return keepStoredRecord; }
    // The three default categories, the first one active, every slot the layer of the host's default
    // object now.
    void ResetToDefaults();

    // ---- list -------------------------------------------------------------------------------------------
    Int32 GetCategoryCount() const { return static_cast<Int32>(names.GetSize()); }
    // The names in list order.
    const GS::Array<GS::UniString>& GetCategoryNames() const { return names; }
    // Name and id of the category at the 0-based position; returns the id, or -1 (outputs untouched) for a
    // position outside the list.
    Int32 GetCategory(Int32 position, GS::UniString& name, Int32& id) const;
    // Appends a category with the lowest free id (0 to maxId) and every slot defaultLayer, then refreshes
    // the popups and the GDL extension. false, changing nothing, when no id is free.
    bool AddCategory(const GS::UniString& name);
    bool AddCategory(const GS::UniString& name, Int32 s0, Int32 s1, Int32 s2, Int32 s3, Int32 s4, Int32 s5);
    // Removes the category at the 0-based position (no refresh; actIndex unchanged). false for a position
    // outside the list.
    bool DeleteCategory(Int32 position);
    bool IsNameUnique(const GS::UniString& name) const { return !Exists(name); }
    // Renames the first category called oldName; refreshes; no undo step. Nothing when there is none.
    void ModifyCategory(const GS::UniString& oldName, const GS::UniString& newName);
    // One undoable command "Modify category": renames the first category called oldName, sets its slots and
    // moves the category's elements to their new layers. Nothing (no undo step) when there is none.
    void ModifyCategory(const GS::UniString& oldName, const GS::UniString& newName, Int32 s0, Int32 s1, Int32 s2,
                        Int32 s3, Int32 s4, Int32 s5);
    // The same for the category at the 0-based position, whatever its name (a category file may bring two
    // categories of one name). Nothing (no undo step) for a position outside the list.
    void ModifyCategoryAt(Int32 position, const GS::UniString& newName, Int32 s0, Int32 s1, Int32 s2, Int32 s3,
                          Int32 s4, Int32 s5);
    // Removes every category (the active index stays).
    void ClearCategorySettings();

    // ---- numberings -------------------------------------------------------------------------------------
    // Index of the category at the 1-based ordinal; -1 outside the list.
    Int32 OrdinalToIndex(Int32 ordinal) const;
    // Ordinal of the first category with that index; the last ordinal when none has it (0 for no category).
    Int32 IndexToOrdinal(Int32 index) const;
    Int32 GetActOrdinal() const { return IndexToOrdinal(actIndex); }
    // The category at the 1-based ordinal becomes active; false (nothing changed) outside the list.
    bool SetActIndex(Int32 ordinal);
    Int32 GetActIndex() const { return actIndex; }
    bool Exists(Int32 id) const;
    bool Exists(const GS::UniString& name) const;
    bool Exists(const GS::UniString& name, Int32 id) const;
    // Index of the first category with that name; -1 when none.
    Int32 GetIndexByName(const GS::UniString& name) const;
    // Name of the first category with that index; empty when none.
    GS::UniString GetNameByIndex(Int32 index) const;
    // "Tervalon Category n" with the smallest n >= 1 that no category carries.
    GS::UniString GenerateDefaultName() const;
    // Position of the first category with that index; -1 when none.
    Int32 PositionOfIndex(Int32 index) const;
    // id + 1; -1 for an id whose index no int32 holds (a category file may bring any id).
    static Int32 IndexOfId(Int32 id);

    // ---- layers -----------------------------------------------------------------------------------------
    // Layer of an element kind (Tervalon::SubType: 0 fall line, 1 spot level, 2 surface, 3 ridge line) in the
    // category with that index. A slot whose layer the project deleted (or that names no layer) becomes 1 and
    // 1 is answered. An unknown kind or an index no category carries answers 1 and changes nothing.
    Int32 GetLayerByGDLIndex(Int32 index, Int32 kind);
    Int32 GetLayerByName(const GS::UniString& name, Int32 kind);
    Int32 GetContourLayerByGDLIndex(Int32 index);
    Int32 GetContourLayerByName(const GS::UniString& name);
    Int32 GetMainLayerByName(const GS::UniString& name);
    // The layer in a slot (CategoryLayers::Slot) of the category at the 0-based position, repaired as the
    // lookups above repair it; 1 outside the list.
    Int32 LookUpSlot(Int32 position, Int32 slot);
    // false only when the host reports the layer deleted.
    static bool LayerExists(Int32 layer);

    // ---- category file ----------------------------------------------------------------------------------
    // Asks for a file name and writes the model as a category file.
    void ExportCategorySettings();
    // Asks for a category file and, when it reads without error, replaces the categories with the file's.
    // Runs inside the caller's undoable command (missing layers are created). true when the categories
    // were replaced; false (nothing changed) when the user cancelled or the file was refused.
    bool ImportCategorySettings();
    // The file itself: EF BB BF, then per category one line of eight fields "id";"name";"layer 0";...;
    // "layer 5"; ending in CR LF. false when the file cannot be created or written.
    bool ExportCategoryFile(const IO::Location& file);
    // Reads a category file (a file without byte-order mark in the host's default character code). A
    // file with a line that is not eight quoted fields, or whose first field is not a number an id can
    // hold, is refused with the alert "Tervalon Categories" / "Something is wrong with the file
    // structure."; the model stays as it was. Otherwise the model's categories become the file's rows,
    // ids as given (none for a file without rows); rows beyond maxId + 1 are left out and longer names
    // than 255 characters shortened, with a warning.
    FileResult ImportCategoryFile(const IO::Location& file);
    // Name of the layer; empty when the host cannot read it.
    static GS::UniString GetLayerNameById(Int32 layer);
    // "text";
    static GS::UniString AddQuotesAndSemicolon(const GS::UniString& text);
    // Index of the first layer (1 to the host's count) named exactly so; -1 when none.
    static Int32 FindLayerByName(const GS::UniString& name);
    // Creates a layer with this name and no flags; defaultLayer when the host refuses.
    Int32 CreateNewLayer(const GS::UniString& name);

    // ---- data -------------------------------------------------------------------------------------------
    GS::Array<GS::UniString> names;
    GS::Array<Int32> ids;
    GS::Array<CategoryLayers> layers;
    Int32 actIndex = 1;
    Int32 maxId = DefaultMaxId;
    Int32 defaultLayer = 1;

private:
    std::optional<Int32> replacedActIndex;
    // The categories a kept record is left alone for (KeepStoredRecord).
    bool keepStoredRecord = false;
    GS::Array<GS::UniString> keptNames;
    GS::Array<Int32> keptIds;
    GS::Array<CategoryLayers> keptLayers;

    // Every category pop-up, then the GDL extension (defined with the add-on object).
    static void Refresh();
    // Slot of a kind; -1 for an unknown kind.
    static Int32 SlotOfKind(Int32 kind);
    Int32 LowestFreeId() const;
};
