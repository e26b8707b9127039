/*
 * Gives the file imports their texts, alerts, layer check, open-file dialog and spot-level
 * creation. A SpotLevelMaker looks up what all points share in its constructor; Create then writes
 * only the identifier, position and height before handing the element to the host. The parameter
 * list and the add-on's stored default element are reused from call to call, so a value that
 * differs between points must be rewritten each time. The maker checks no layer itself, so
 * SpotLevelLayerUsable has to be asked beforehand.
 */
#include "exchange/ImportSupport.hpp"

#include <algorithm>
#include <cstring>

#include "IO/Folder.hpp"
#include "core/ConnectionData.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "levels/SpotLevelIdentifier.hpp"

namespace ImportSupport {

namespace {

constexpr short kFileStrings = 32560;
constexpr short kOkButton = 1;
constexpr short kErrorTitle = 3;
constexpr short kHiddenLayerText = 14;

}  // namespace

GS::UniString FileString(short index)
{
    GS::UniString text;
    ACAPI_Resource_GetLocStr(&text, kFileStrings, index, ACAPI_GetOwnResModule());
    return text;
}

GS::UniString AlertString(short index) { return LevelInputs::AlertString(index); }

void ErrorAlert(const GS::UniString& largeText, const GS::UniString& smallText)
{
    DGAlert(DG_ERROR, AlertString(kErrorTitle), largeText, smallText, AlertString(kOkButton));
}

void InformationAlert(const GS::UniString& largeText, const GS::UniString& smallText)
{
    DGAlert(DG_INFORMATION, GS::UniString("Tervalon"), largeText, smallText, AlertString(kOkButton));
}

void WarningAlert(const GS::UniString& largeText, const GS::UniString& smallText)
{
    DGAlert(DG_WARNING, GS::UniString("Tervalon"), largeText, smallText, AlertString(kOkButton));
}

bool SpotLevelLayerUsable(short layer)
{
    if (Tervalon::IsLayerHidden(layer)) {
        LevelInputs::LayerHiddenAlert(kHiddenLayerText);
        return false;
    }
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.index = layer;
    // Only a successful read that shows the lock flag refuses the layer; when the attribute cannot
    // be read, the layer counts as usable. The hidden test comes first, so a layer both hidden and
    // locked raises one alert, not two.
    if (ACAPI_Attribute_Get(&attribute) == NoError && (attribute.header.flags & APILay_Locked) != 0) {
        ErrorAlert(GS::UniString("The layer of the default spot level is locked. Unlock the layer and try again."));
        return false;
    }
    return true;
}

OpenDialog::OpenDialog(const GS::UniString& title, const GS::UniString& description,
                       std::initializer_list<const char*> extensions, const GS::UniString& startFolder)
    : manager_("MyManager"), dialog_(DG::FileDialog::OpenFile)
{
    dialog_.SetTitle(title);
    dialog_.EnablePreview(true);
    // Must be added before the import's own group: SelectFilter(1) below finds that group by its
    // position after this entry.
    dialog_.AddFilters(FTM::UnknownGroup);
    const FTM::GroupID group = manager_.AddGroup(description, FTM::RootGroup);
    for (const char* extension : extensions)
        manager_.AddTypeToGroup(manager_.AddType(FTM::FileType(description, extension, FourCC("TEXT")), FTM::RootGroup),
                                group);
    dialog_.AddFilterGroup(group);
    dialog_.SelectFilter(1);

    IO::Location start;
    if (!startFolder.IsEmpty()) start = IO::Location(startFolder);
    // Second choice, also taken when the given text yields an empty location. If this fails too,
    // SetFolder is skipped.
    if (start.IsEmpty()) IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDocuments, &start);
    if (!start.IsEmpty()) dialog_.SetFolder(start);
}

// Either pointer may be null when the caller does not need that result. On cancel neither target
// is touched; otherwise the folder is cleared first, so a place without a path does not leave the
// caller's old text standing.
bool OpenDialog::Invoke(IO::Location* chosen, GS::UniString* folder)
{
    if (!dialog_.Invoke()) return false;
    if (chosen != nullptr) *chosen = dialog_.GetSelectedFile();
    if (folder != nullptr) {
        folder->Clear();
        GS::UniString path;
        if (dialog_.GetFolder().ToPath(&path) == NoError) *folder = path;
    }
    return true;
}

// ---- SpotLevelMaker ------------------------------------------------------------------------------------

SpotLevelMaker::SpotLevelMaker(Tervalon& addOn, Int32 categoryIndex, bool writeParentArrows)
    : addOn_(addOn), memo_(LevelInputs::MemoWithParameters(addOn.defaultPars[Tervalon::SubTypeSpotLevel])),
      parentArrows_(writeParentArrows)
{
    API_Element objectDefaults;
    objectDefaults.header.typeID = API_ObjectID;
    story_ = ACAPI_Element_GetDefaults(&objectDefaults, nullptr) == NoError
                 ? objectDefaults.header.floorInd
                 : addOn.defaultElem[Tervalon::SubTypeSpotLevel].header.floorInd;
    // What is the same for every spot level is looked up once: the story's elevation, where the
    // identifier goes in the list, and the bytes of the fresh dependency record.
    storyLevel_ = RARUrud::GetFloorHeight(story_);
    LevelInputs::SetNumber(memo_.params, "iCategory", categoryIndex);
    // Create writes straight into the parameter's uStr buffer, so only a single text qualifies; an
    // array parameter keeps a handle in its value, which that write would destroy. Otherwise
    // identifierParam_ stays -1 and no identifier is written.
    const Int32 i = RARUrud::GetParamIndex("spot_ID", memo_.params);
    if (i >= 0 && (*memo_.params)[i].typeID == APIParT_CString && (*memo_.params)[i].typeMod != API_ParArray)
        identifierParam_ = i;
    ConnectionData record;
    record_ = CDataStorage::UserDataToNewHandle(ConnectionData::UserDataVersion, record);
    // A new spot level has no parent: its parent arrows are written into the list it is made with, as
    // the update after its creation would write them (its parameter script leaves them as they are).
    if (parentArrows_) Tervalon::WriteNoParents(memo_.params);
}

// The memo handles and the record belong to the maker and serve every Create, so they are released
// only here.
SpotLevelMaker::~SpotLevelMaker()
{
    ACAPI_DisposeElemMemoHdls(&memo_);
    if (record_ != nullptr) BMKillHandle(&record_);
}

API_Guid SpotLevelMaker::Create(double x, double y, double z, const GS::UniString& identifier)
{
    // The default is up to date (see the constructor): its next identifier is read as it stands.
    GS::UniString automatic;
    if (identifier.IsEmpty()) automatic = addOn_.GetSpotLevelID(true, false);
    const GS::UniString& id = identifier.IsEmpty() ? automatic : identifier;
    if (identifierParam_ >= 0) {
        API_AddParType& p = (*memo_.params)[identifierParam_];
        const std::size_t n = std::min<std::size_t>(id.GetLength(), SpotLevelIdentifier::MaxUnits);
        // The copy below adds no terminator, and the buffer still holds the previous identifier:
        // without zeroing, "P7" after "P100" would read "P700".
        std::memset(p.value.uStr, 0, sizeof p.value.uStr);
        std::memcpy(p.value.uStr, id.ToUStr(), n * sizeof(char16_t));
    }

    API_Element& element = addOn_.defaultElem[Tervalon::SubTypeSpotLevel];
    element.header.floorInd = story_;
    element.object.pos.x = x;
    element.object.pos.y = y;
    // The level is relative to the story: z 12.5 on a story at 9.0 gives 3.5.
    element.object.level = z - storyLevel_;
    if (ACAPI_Element_Create(&element, &memo_) != NoError) {
        ++refused;
        return APINULLGuid;
    }
    // The element is the shared default, whose guid the next creation replaces, so the value is
    // copied for the return.
    const API_Guid guid = element.header.guid;
    CDataStorage::StoreUserDataBlock(element.header, ConnectionData::UserDataVersion, record_);
    ACAPI_Goodies(APIAny_RunGDLParScriptID, &element.header);
    ACAPI_Element_AttachObserver(guid, 0);
    ++created;
    return guid;
}

}  // namespace ImportSupport
