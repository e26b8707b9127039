// Element kinds recognised by library part, the stored default element of each kind, layers, and the
// settings command of a kind ("CLSE", "CRLE").
#include "CoreFixture.hpp"
#include "foundation/RARUrud.hpp"

using namespace CoreTest;

namespace {

// The macro has to expand to a string literal, since the path is joined by placing two literals
// side by side.
const char* const kLibraryDir = TERVALON_SOURCE_DIR "/resources/library/tervalon";

// The wall is the element that is not a library part object at all. Creation runs in an undoable
// command, and the caller checks the returned guid for null before using it.
API_Guid CreateWall()
{
    API_Guid guid{};
    ACAPI_CallUndoableCommand("Wall", [&]() -> GSErrCode {
        API_Element e;
        e.header.typeID = API_WallID;
        ACAPI_Element_GetDefaults(&e, nullptr);
        e.header.layer = 1;
        e.wall.endC = {2.0, 0.0};
        GSErrCode err = ACAPI_Element_Create(&e, nullptr);
        guid = e.header.guid;
        return err;
    });
    return guid;
}

API_Element ObjectToolDefault()
{
    API_Element e;
    e.header.typeID = API_ObjectID;
    EXPECT_EQ(ACAPI_Element_GetDefaults(&e, nullptr), NoError);
    return e;
}

// Gives the user's object tool default a marker level.
GSErrCode SetObjectToolLevel(double level)
{
    // Starts from the current default and changes one field, so writing back under a full mask
    // leaves the other fields as they were.
    API_Element user = ObjectToolDefault();
    user.object.level = level;
    API_Element mask;
    ACAPI_ELEMENT_MASK_SETFULL(mask);
    return ACAPI_Element_ChangeDefaults(&user, nullptr, &mask);
}

// Record-only calls since the last Mark (the host keeps them for the whole process).
std::size_t recordedMark = 0;
// Must be called just before the action under test; otherwise Recorded also finds calls of earlier
// steps or earlier tests.
void Mark() { recordedMark = HostServices::RecordedCalls().size(); }
// Looks for the text anywhere in an entry, so a bare command code such as OBJS matches whatever
// arguments follow it.
bool Recorded(const std::string& text)
{
    const auto calls = HostServices::RecordedCalls();
    for (std::size_t i = recordedMark; i < calls.size(); ++i)
        if (calls[i].find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

using Kinds = CoreFixture;

TEST_F(Kinds, RecognitionByTheMainGuidOfTheLibraryPart)
{
    LoadAddOn();
    // Each id is two braced guids joined by a hyphen: 38 + 1 + 38 = 77 characters. The first is
    // the main guid, the second the revision.
    for (const char* id : Tervalon::subType) EXPECT_EQ(std::strlen(id), 77u);
    std::string error;
    ASSERT_TRUE(HostWorld::LoadLibrary(TERVALON_SOURCE_DIR "/tests/unit/core/data/spot_level_other_revision.json", &error)) << error;

    const API_Guid spot = CreateObject(Tervalon::subType[1], 0, 0);
    // The main guid is that of the spot level and only the second half differs, so comparing whole
    // ids would miss this object.
    const API_Guid otherRevision = CreateObject("{BF672E24-97BF-4233-8241-9ED725B681B3}-{0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}", 1, 0);
    const API_Guid options = CreateObject("{52D6E2C2-077B-4346-9111-95D2EBA9E5A3}", 2, 0);
    const API_Guid line = CreatePolyline({{0, 0}, {1, 1}});
    // The spot level is kind 1, so both revisions must match at k = 1 and at no other k. The
    // option part, a polyline and the null guid must match no kind.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(addOn->IsSameLib(spot, Kind(k), true), k == 1) << k;
        EXPECT_EQ(addOn->IsSameLib(otherRevision, Kind(k), true), k == 1) << k;
        EXPECT_FALSE(addOn->IsSameLib(options, Kind(k), true)) << k;
        EXPECT_FALSE(addOn->IsSameLib(line, Kind(k), true)) << k;
        EXPECT_FALSE(addOn->IsSameLib(APINULLGuid, Kind(k), true)) << k;
    }
    EXPECT_EQ(addOn->GetSubType(otherRevision, false), 1);
    EXPECT_EQ(addOn->GetSubType(options, false), -1);

    // Another database in front: only the switching form reads the floor plan, and it switches back.
    HostWorld::SetCurrentDatabase(APIWind_DetailID);
    EXPECT_FALSE(addOn->IsSameLib(spot, Tervalon::SubTypeSpotLevel, false));
    EXPECT_TRUE(addOn->IsSameLib(spot, Tervalon::SubTypeSpotLevel, true));
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_DetailID);
}

TEST_F(Kinds, LayerHiddenFlag)
{
    LoadAddOn();
    const API_AttributeIndex hidden = HostWorld::CreateLayer("hidden", APILay_Hidden);
    const API_AttributeIndex locked = HostWorld::CreateLayer("locked", APILay_Locked);
    // Hidden and locked are separate bits of one flag word. A layer with both must still count as
    // hidden, which a comparison with the hidden value alone would miss.
    const API_AttributeIndex both = HostWorld::CreateLayer("both", APILay_Hidden | APILay_Locked);
    EXPECT_TRUE(addOn->IsLayerHidden(static_cast<short>(hidden)));
    EXPECT_FALSE(addOn->IsLayerHidden(static_cast<short>(locked)));
    EXPECT_TRUE(addOn->IsLayerHidden(static_cast<short>(both)));
    EXPECT_FALSE(addOn->IsLayerHidden(1));
    EXPECT_FALSE(addOn->IsLayerHidden(999)) << "a layer that cannot be read";
}

TEST_F(Kinds, ResetFillsTheDefaultsOfLoadedLibraryParts)
{
    LoadAddOn();
    const Int32 surfacePart = HostWorld::FindLibPart(Tervalon::subType[2]);
    // Unloaded before the new project, so that the reset meets one kind whose library part cannot
    // be found.
    ASSERT_TRUE(HostWorld::UnloadLibPart(surfacePart));
    HostServices::NewProject(true);
    for (int k = 0; k < 4; ++k) {
        if (k == Tervalon::SubTypeSurface) {
            // A type of 0 together with a null parameter list marks a kind without a stored
            // default; the other three kinds must be filled all the same.
            EXPECT_EQ(addOn->defaultElem[k].header.typeID, 0);
            EXPECT_EQ(addOn->defaultPars[k], nullptr);
            continue;
        }
        EXPECT_EQ(addOn->defaultElem[k].header.typeID, API_ObjectID) << k;
        EXPECT_EQ(addOn->defaultElem[k].object.libInd, HostWorld::FindLibPart(Tervalon::subType[k])) << k;
        EXPECT_NE(addOn->defaultElem[k].header.layer, 0) << k;
        // Finding iCategory in the list shows that the parameters were really read and not just
        // that a handle exists.
        EXPECT_GE(RARUrud::GetParamIndex("iCategory", addOn->defaultPars[k]), 0) << k;
    }
}

TEST_F(Kinds, UpdateDefaultElemFollowsTheLibraryPart)
{
    LoadAddOn();
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    const auto kind = Tervalon::SubTypeSpotLevel;
    ASSERT_TRUE(addOn->UpdateDefaultElem(kind));
    // A reference to the stored element, so the checks below see what each later call does to it,
    // and the level written through it is the stored one.
    API_Element& e = addOn->defaultElem[kind];
    const Int32 first = e.object.libInd;
    EXPECT_EQ(first, HostWorld::FindLibPart(Tervalon::subType[kind]));
    EXPECT_NE(e.header.layer, 0);
    ASSERT_NE(addOn->defaultPars[kind], nullptr);

    // A second call keeps every setting and only takes the current story.
    e.object.level = 5.0;
    HostWorld::SetActiveStory(1);
    ASSERT_TRUE(addOn->UpdateDefaultElem(kind));
    EXPECT_DOUBLE_EQ(e.object.level, 5.0);
    EXPECT_EQ(e.header.floorInd, 1);

    // The library part gone: false, nothing changed.
    ASSERT_TRUE(HostWorld::UnloadLibPart(first));
    // The stored level and library index are checked after the failure because a call that cleared
    // them first would lose the user's settings while the part is missing.
    EXPECT_FALSE(addOn->UpdateDefaultElem(kind));
    EXPECT_DOUBLE_EQ(e.object.level, 5.0);
    EXPECT_EQ(e.object.libInd, first);

    // Loaded again under another index: element and list are rebuilt from it.
    std::string error;
    ASSERT_TRUE(HostWorld::LoadLibrary(std::string(kLibraryDir) + "/1_spot_level.json", &error)) << error;
    ASSERT_TRUE(addOn->UpdateDefaultElem(kind));
    // The new index is what makes the stored element out of date. It is then built afresh, so the
    // level of 5.0 set above is dropped and 0.0 comes from the new default.
    EXPECT_NE(e.object.libInd, first);
    EXPECT_EQ(e.object.libInd, HostWorld::FindLibPart(Tervalon::subType[kind]));
    EXPECT_DOUBLE_EQ(e.object.level, 0.0);
}

TEST_F(Kinds, SettingsOfTheStoredDefaultWithNothingSelected)
{
    LoadAddOn();
    // The user's own object tool default (a marker level) must survive the command.
    ASSERT_EQ(SetObjectToolLevel(1.25), NoError);
    // Kept to show that the command also gives back the library part of the user's tool, not only
    // its level.
    const Int32 userLib = ObjectToolDefault().object.libInd;

    HostServices::ObjectSettingsAnswer ok;
    // Plays the user who sets the level to 2.5 in the dialog and confirms. The answer has to be
    // queued before the command opens the dialog.
    ok.edit = [](API_Element& e, API_AddParType**&) { e.object.level = 2.5; };
    HostServices::QueueObjectSettingsAnswer(ok);
    Mark();
    EXPECT_EQ(HostServices::CallModuleCommand(APIModulCmd_CLSE), NoError);
    const auto surface = Tervalon::SubTypeSurface;
    const Int32 surfacePart = HostWorld::FindLibPart(Tervalon::subType[surface]);
    // The surface's library part in the recorded call shows that the dialog opened on the stored
    // surface default and not on the user's object tool.
    EXPECT_TRUE(Recorded("OBJS 6 " + std::to_string(surfacePart)));
    EXPECT_DOUBLE_EQ(addOn->defaultElem[surface].object.level, 2.5);
    EXPECT_EQ(addOn->defaultElem[surface].object.libInd, surfacePart);
    // The 2.5 goes to the stored default alone; the user's tool still has 1.25.
    EXPECT_DOUBLE_EQ(ObjectToolDefault().object.level, 1.25);
    EXPECT_EQ(ObjectToolDefault().object.libInd, userLib);

    // Cancelled, or confirmed with another library part: the stored default stays.
    API_AddParType** pars = addOn->defaultPars[surface];
    // The answers are used in the order they are queued: the first command is cancelled, the
    // second confirmed with a spot level part and level 9.0.
    HostServices::QueueObjectSettingsAnswer({false, nullptr});
    HostServices::ObjectSettingsAnswer other;
    other.edit = [](API_Element& e, API_AddParType**&) {
        e.object.libInd = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
        e.object.level = 9.0;
    };
    HostServices::QueueObjectSettingsAnswer(other);
    // Taken after both answers are queued, so the difference covers the two commands only. Each of
    // them has to free the parameter list it worked on.
    const Int32 handles = HostEmu::LiveHandleCount();
    HostServices::CallModuleCommand(APIModulCmd_CLSE);
    HostServices::CallModuleCommand(APIModulCmd_CLSE);
    EXPECT_DOUBLE_EQ(addOn->defaultElem[surface].object.level, 2.5);
    // The same handle as before, so the stored list was neither replaced nor freed by a dialog
    // result that was turned down.
    EXPECT_EQ(addOn->defaultPars[surface], pars);
    EXPECT_EQ(HostEmu::LiveHandleCount(), handles);
    EXPECT_DOUBLE_EQ(ObjectToolDefault().object.level, 1.25);
}

TEST_F(Kinds, SettingsCommandWithASelection)
{
    LoadAddOn();
    ASSERT_EQ(SetObjectToolLevel(1.25), NoError);

    // Only elements of another kind selected (editable): no dialog opens, and the user is told which
    // kind the command edits.
    const API_Guid wall = CreateWall();
    ASSERT_FALSE(IsNullGuid(wall));
    // A fall line is an object like the spot level, so this case can be told apart only by its
    // library part, while the wall already differs by element type.
    const API_Guid fallLine = CreateObject(Tervalon::subType[Tervalon::SubTypeFallLine], 5, 5);
    const struct {
        Tervalon::SubType kind;
        API_Guid selected;
        const char* told;
    } others[] = {
        {Tervalon::SubTypeSurface, wall, "The TervaSurface settings edit TervaSurfaces only."},
        {Tervalon::SubTypeRidgeLine, wall, "The ridge line settings edit ridge lines only."},
        {Tervalon::SubTypeFallLine, wall, "The fall line settings edit fall lines only."},
        {Tervalon::SubTypeSpotLevel, wall, "The spot level settings edit spot levels only."},
        {Tervalon::SubTypeSpotLevel, fallLine, "The spot level settings edit spot levels only."},
    };
    for (const auto& c : others) {
        ASSERT_EQ(HostServices::UserSelect({c.selected}), NoError);
        ASSERT_EQ(HostServices::Selection().size(), 1u);
        HostUI::AlertAnswer told;
        told.type = DG_INFORMATION;
        told.text = c.told;
        HostUI::QueueAlertAnswer(told);
        Mark();
        addOn->ChangeDefault(c.kind);
        // No unused answer left means that the alert did appear with the expected text; the two
        // checks after it show that neither settings dialog was opened.
        EXPECT_TRUE(HostUI::UnusedAnswers().empty()) << c.told;
        EXPECT_FALSE(Recorded("ESPC")) << c.told;
        EXPECT_FALSE(Recorded("OBJS")) << c.told;
    }
    ASSERT_EQ(HostServices::UserSelect({wall}), NoError);
    HostUI::AlertAnswer told;
    told.text = "The TervaSurface settings edit TervaSurfaces only.";
    HostUI::QueueAlertAnswer(told);
    // Repeats the surface case through the module command, which shows that the command passes on
    // the right kind; the loop above called ChangeDefault directly.
    HostServices::CallModuleCommand(APIModulCmd_CLSE);
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());

    // A ridge line selected: the settings of the selection; the user's tool default comes back.
    // During the dialog the tool default is the kind's stored default as a whole: every field, so
    // the stored level too, not the user's.
    ASSERT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeRidgeLine));
    // Differs from the user's 1.25, so the level read during the dialog tells which of the two
    // defaults is in place.
    addOn->defaultElem[Tervalon::SubTypeRidgeLine].object.level = 3.75;
    const API_Guid ridge = CreateObject(Tervalon::subType[Tervalon::SubTypeRidgeLine], 0, 0);
    HostServices::UserSelect({ridge});
    API_Element duringDialog;
    // Stays 0 if the dialog never opens, and the ASSERT on the type below then stops the test
    // before unset fields are read.
    duringDialog.header.typeID = 0;
    // Runs while the selection dialog is open, the only moment at which the swapped tool default
    // can be seen.
    HostServices::QueueSelectionSettingsAnswer([&] { duringDialog = ObjectToolDefault(); });
    HostServices::CallModuleCommand(APIModulCmd_CRLE);
    EXPECT_TRUE(Recorded("ESPC 797"));
    ASSERT_EQ(duringDialog.header.typeID, API_ObjectID);
    EXPECT_EQ(duringDialog.object.libInd, HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeRidgeLine]));
    EXPECT_DOUBLE_EQ(duringDialog.object.level, 3.75);
    // The swap lasts only as long as the dialog: 3.75 while it is open, 1.25 again once the
    // command returns.
    EXPECT_DOUBLE_EQ(ObjectToolDefault().object.level, 1.25);
}
