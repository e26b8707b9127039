// The four-character calls of the services family without an add-on: project information, members,
// reference levels, unit texts, text-line lengths, model-view options, menu flags and the
// record-only calls.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"
#include "IO/Location.hpp"

namespace {

// Each test starts with no add-on loaded and with the project state of both HostEmu and HostWorld
// reset. The tests reach the host through free functions, so members, reference levels or options
// set by one test would otherwise carry over into the next.
class FourCCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostServices::UnloadAddOn();
        HostEmu::ResetProject();
        HostWorld::ResetProject();
    }
};

TEST_F(FourCCTest, ProjectInformationAndMembers)
{
    API_ProjectInfo info;
    ASSERT_EQ(ACAPI_Environment(APIEnv_ProjectID, &info), NoError);
    EXPECT_TRUE(info.untitled);
    EXPECT_FALSE(info.teamwork);
    EXPECT_EQ(info.location, nullptr);
    API_SharingInfo sharing;
    EXPECT_NE(ACAPI_Environment(APIEnv_ProjectSharingID, &sharing), NoError);  // not a teamwork project

    HostServices::SetTeamwork(true, 4);
    HostServices::AddMember(4, "Anna Berg", "anna");
    // The empty full name must come back empty below and not be filled in from the login name.
    HostServices::AddMember(7, "", "kim");
    // The same struct is queried again, so the call has to overwrite the earlier teamwork value of
    // false.
    ASSERT_EQ(ACAPI_Environment(APIEnv_ProjectID, &info), NoError);
    EXPECT_TRUE(info.teamwork);
    EXPECT_EQ(info.userId, 4);

    ASSERT_EQ(ACAPI_Environment(APIEnv_ProjectSharingID, &sharing), NoError);
    ASSERT_EQ(sharing.nUsers, 2);
    API_UserInfo first = (*sharing.userInfo)[0];
    API_UserInfo second = (*sharing.userInfo)[1];
    EXPECT_EQ(first.userId, 4);
    EXPECT_EQ(GS::UniString(reinterpret_cast<const char16_t*>(first.fullName)).ToUtf8(), "Anna Berg");
    EXPECT_EQ(second.userId, 7);
    EXPECT_EQ(GS::UniString(reinterpret_cast<const char16_t*>(second.fullName)).ToUtf8(), "");
    EXPECT_EQ(GS::UniString(reinterpret_cast<const char16_t*>(second.loginName)).ToUtf8(), "kim");
    // The member list belongs to the caller and is released as a plain handle. BMKillHandle works
    // on the copy h, so sharing.userInfo must not be used after this.
    GSHandle h = reinterpret_cast<GSHandle>(sharing.userInfo);
    BMKillHandle(&h);
}

TEST_F(FourCCTest, ReferenceLevelsUnitsAndTextLength)
{
    HostServices::SetReferenceLevels(1.5, -2.25);
    API_RefLevelsPrefs prefs;
    Int32 kind = APIPrefs_ReferenceLevelsID;
    ASSERT_EQ(ACAPI_Environment(APIEnv_GetPreferencesID, &prefs, &kind), NoError);
    double at16 = 0, at24 = 0;
    // Both levels are read at byte offsets 16 and 24 instead of through field names, so the test
    // pins the memory layout of the struct as well as the values.
    std::memcpy(&at16, reinterpret_cast<const char*>(&prefs) + 16, 8);
    std::memcpy(&at24, reinterpret_cast<const char*>(&prefs) + 24, 8);
    EXPECT_EQ(at16, 1.5);
    EXPECT_EQ(at24, -2.25);

    struct Row {
        Int32 kind;
        double value;
        const char* text;
    };
    // Two decimals are expected, rounded: 12.345 gives 12.35 and -3.004 gives -3.00 with its sign
    // kept. Zero is still written out as 0.00. The escapes are the UTF-8 bytes of the superscript
    // two and three.
    for (Row r : {Row{APIUnit_Area, 12.345, "12.35 m\xC2\xB2"}, Row{APIUnit_Volume, 0.0, "0.00 m\xC2\xB3"},
                  Row{APIUnit_Area, -3.004, "-3.00 m\xC2\xB2"}}) {
        GS::UniString text;
        ASSERT_EQ(ACAPI_Environment(APIEnv_ConvertUnitValueID, &r.kind, &r.value, &text), NoError);
        EXPECT_EQ(text.ToUtf8(), r.text);
    }
    Int32 badKind = 5;
    double v = 1;
    GS::UniString text;
    EXPECT_NE(ACAPI_Environment(APIEnv_ConvertUnitValueID, &badKind, &v, &text), NoError);

    API_TextLinePars line;
    line.size = 2.0;
    line.lineStr = "Spot 12";
    // This is pi/2 in radians, so the text stands upright.
    line.slant = 1.5707963267948966;
    double len = 0;
    ASSERT_EQ(ACAPI_Goodies(APIAny_GetTextLineLengthID, &line, &len), NoError);
    // The text has 7 characters with the space, so the length is 7 * 2.0 * 0.6 = 8.4, that is 0.6
    // of the text size for each character.
    EXPECT_DOUBLE_EQ(len, 7 * 2.0 * 0.6);
    // From here the next length call has to fail. len still holds 8.4 from the call before, so the
    // 0.0 checked below shows that a refusal also clears the result.
    HostServices::RefuseTextLineLength(1);
    EXPECT_NE(ACAPI_Goodies(APIAny_GetTextLineLengthID, &line, &len), NoError);
    EXPECT_EQ(len, 0.0);
}

TEST_F(FourCCTest, ModelViewOptionsReadChangeAndFree)
{
    std::string error;
    ASSERT_TRUE(HostWorld::LoadBuiltInLibrary(&error)) << error;
    GS::Array<API_GDLModelViewOptions>* options = nullptr;
    ASSERT_EQ(ACAPI_Environment(APIEnv_GetGDLModelViewOptionsID, &options), NoError);
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->GetSize(), 1u);
    API_GDLModelViewOptions& set = (*options)[0];
    EXPECT_EQ(APIGuidToString(set.mainGuid).ToUtf8(), "{52D6E2C2-077B-4346-9111-95D2EBA9E5A3}");
    ASSERT_NE(set.params, nullptr);
    // The handle carries no element count, so the number of parameters is its byte size divided by
    // the size of one record.
    Int32 n = BMGetHandleSize(reinterpret_cast<GSHandle>(set.params)) / static_cast<Int32>(sizeof(API_AddParType));
    bool found = false;
    for (Int32 i = 0; i < n; ++i) {
        if (std::strcmp((*set.params)[i].name, "bShowText") == 0) {
            (*set.params)[i].value.real = 0.0;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    // The loop edited the parameter inside the array through the reference, so passing the array
    // back is what makes the new value take effect.
    ASSERT_EQ(ACAPI_Environment(APIEnv_ChangeGDLModelViewOptionsID, options), NoError);
    // This comes last because set refers into the array. The call releases the array and nulls the
    // caller's pointer.
    ACAPI_FreeGDLModelViewOptionsPtr(&options);
    EXPECT_EQ(options, nullptr);

    double value = -1;
    ASSERT_TRUE(HostServices::GetModelViewOption("bShowText", &value));
    EXPECT_EQ(value, 0.0);
    // A switch that was not edited keeps 1.0, so handing back the whole set changed just the one
    // value.
    ASSERT_TRUE(HostServices::GetModelViewOption("bShowParent", &value));
    EXPECT_EQ(value, 1.0);
    EXPECT_FALSE(HostServices::GetModelViewOption("noSuchSwitch", &value));

    // The switches are kept with the project; a new project starts from the library's values.
    std::string path = (std::filesystem::temp_directory_path() / ("tervalon_mvo_" + std::to_string(::getpid()) + ".tvp")).string();
    // The file is written while bShowText is 0.0. The new project then shows 1.0, so the 0.0 read
    // after opening can come only from the file. The process id in the name keeps parallel runs
    // apart.
    ASSERT_TRUE(HostServices::SaveProject(path, &error)) << error;
    HostServices::NewProject();
    ASSERT_TRUE(HostServices::GetModelViewOption("bShowText", &value));
    EXPECT_EQ(value, 1.0);
    ASSERT_TRUE(HostServices::OpenProject(path, &error)) << error;
    std::filesystem::remove(path);
    ASSERT_TRUE(HostServices::GetModelViewOption("bShowText", &value));
    EXPECT_EQ(value, 0.0);
}

TEST_F(FourCCTest, RecordOnlyCallsAndSpecialFolders)
{
    // "ESPC" takes its answers from a queue as "OBJS" does: without one strict mode reports the missing answer.
    Int32 command = 797;
    // This relies on strict mode being on. The failed call must leave the answer queue empty.
    EXPECT_THROW(ACAPI_Interface(APIIo_EditSelectionSettingsID, &command), HostEmu::StrictViolation);
    EXPECT_EQ(HostServices::PendingSettingsAnswers(), 0u);
    // The queued answer is used up by the settings call further down, after which the count of
    // pending answers is zero again.
    HostServices::QueueSelectionSettingsAnswer(nullptr);
    API_Box box{1, 2, 3, 4};
    ASSERT_EQ(ACAPI_Automate(APIDo_ZoomID, &box), NoError);
    ASSERT_EQ(ACAPI_Automate(APIDo_RebuildID), NoError);
    bool f = false;
    ASSERT_EQ(ACAPI_Interface(APIIo_TeamworkSyncID, &f, &f), NoError);
    ASSERT_EQ(ACAPI_Interface(APIIo_EditSelectionSettingsID, &command), NoError);
    EXPECT_EQ(HostServices::PendingSettingsAnswers(), 0u);
    auto rec = HostServices::RecordedCalls();
    // The size has to be checked first, because stepping four back from the end of a shorter
    // vector is undefined. Only the last four entries are compared, in call order, so earlier
    // records do not matter.
    ASSERT_GE(rec.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rec.end() - 4, rec.end()),
              (std::vector<std::string>{"ZOOM 1.0000 2.0000 3.0000 4.0000", "RBLD", "TWSC 0 0", "ESPC 797"}));

    Int32 folder = 13;
    IO::Location loc;
    ASSERT_EQ(ACAPI_Environment(APIEnv_GetSpecFolderID, &folder, &loc), NoError);
    // Special folders lie in the host's scratch folder (a run's own work folder), never in a shared one.
    EXPECT_EQ(loc.ToStdPath().rfind(HostIO::ScratchRoot() + "/", 0), 0u) << loc.ToStdPath();

    // "OBJS" takes its answers from a queue; without one strict mode reports the missing answer.
    API_Element elem;
    elem.header.typeID = API_ObjectID;
    API_ObjectSettingsPars pars;
    pars.elem = &elem;
    // An answer with ok set to false plays the user cancelling: the call returns APIERR_CANCEL and
    // okPressed stays false.
    HostServices::ObjectSettingsAnswer cancel;
    cancel.ok = false;
    HostServices::QueueObjectSettingsAnswer(cancel);
    EXPECT_EQ(ACAPI_Interface(APIIo_ObjectSettingsID, &pars), APIERR_CANCEL);
    EXPECT_FALSE(pars.okPressed);
    HostServices::ObjectSettingsAnswer ok;
    // The edit function stands for what the user changes in the dialog. It works on the element
    // that pars.elem points to, so elem.object.level becomes 2.5.
    ok.edit = [](API_Element& e, API_AddParType**&) { e.object.level = 2.5; };
    HostServices::QueueObjectSettingsAnswer(ok);
    std::string error;
    ASSERT_TRUE(HostWorld::LoadBuiltInLibrary(&error)) << error;
    double a = 0, b = 0;
    Int32 count = 0;
    API_AddParType** mine = nullptr;
    ASSERT_EQ(ACAPI_LibPart_GetParams(HostWorld::FindLibPart("{52D6E2C2-077B-4346-9111-95D2EBA9E5A3}"), &a, &b, &count, &mine),
              NoError);
    // The call replaces pars.addPars with another handle of the same size, so mine has to be kept
    // to release the first list. Each of the two is disposed once.
    pars.addPars = mine;
    EXPECT_EQ(ACAPI_Interface(APIIo_ObjectSettingsID, &pars), NoError);
    EXPECT_TRUE(pars.okPressed);
    EXPECT_EQ(elem.object.level, 2.5);
    // After OK the caller holds two lists: its own and the dialog's.
    ASSERT_NE(pars.addPars, nullptr);
    EXPECT_NE(pars.addPars, mine);
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(pars.addPars)), BMGetHandleSize(reinterpret_cast<GSHandle>(mine)));
    ACAPI_DisposeAddParHdl(&pars.addPars);
    ACAPI_DisposeAddParHdl(&mine);
}

}  // namespace
