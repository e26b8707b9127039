// The library, parameter lists and arrays, parameter editing and the parameter-script stand-ins.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "WorldFixture.hpp"
#include "../../../../host/src/gs/MemoryInternal.hpp"

namespace {
// Whether large values lie in the host's shared memory (where the system gives it): a large handle then
// hands its bytes over as a region.
bool HostMemory_RegionsAvailable()
{
    // A probe finds out which kind of system this runs on: a block of 2 MiB is asked for its
    // region, and none is given where it is a heap block. The region and the handle are two
    // separate holds, so both are given back; after that the pointer is only compared with null,
    // not followed.
    GSHandle probe = BMAllocateHandle(2 << 20);
    HostMemory::Region* region = HostMemory::TakeRegion(probe);
    if (region != nullptr) HostMemory::ReleaseRegion(region);
    BMKillHandle(&probe);
    return region != nullptr;
}
}  // namespace

using namespace WorldTest;

TEST_F(ElementWorld, BuiltInPartsDeclareTheParametersTheAddOnUses)
{
    struct Decl {
        const char* part;
        const char* name;
        API_AddParID type;
        Int16 mod;
        Int32 dim1, dim2;
    };
    // The last two numbers are the declared dimensions, so 0 rows stands for a list that starts
    // empty, and for plain parameters both stay 0.
    const Decl decls[] = {
        {kSpotLevel, "iCategory", APIParT_RealNum, 0, 0, 0},
        {kSpotLevel, "categoryName", APIParT_CString, 0, 0, 0},
        {kSpotLevel, "spot_ID", APIParT_CString, 0, 0, 0},
        {kSpotLevel, "ParentXYZ", APIParT_RealNum, API_ParArray, 3, 2},
        {kSpotLevel, "bShowParent", APIParT_Boolean, 0, 0, 0},
        {kFallLine, "fallpercentage", APIParT_RealNum, 0, 0, 0},
        {kRidgeLine, "pCoordinates", APIParT_RealNum, API_ParArray, 2, 3},
        {kRidgeLine, "cutAngles", APIParT_RealNum, API_ParArray, 2, 1},
        {kRidgeLine, "endPointParentXY", APIParT_RealNum, API_ParArray, 3, 4},
        {kSurface, "pArrayTriangles", APIParT_RealNum, API_ParArray, 0, 9},
        {kSurface, "pArrayHolePoints", APIParT_RealNum, API_ParArray, 1, 2},
        {kSurface, "tSheet", APIParT_CString, API_ParArray, 10, 2},
        {kSurface, "pLevelEnd", APIParT_RealNum, 0, 0, 0},
    };
    for (const Decl& d : decls) {
        Int32 libInd = HostWorld::FindLibPart(d.part);
        ASSERT_GT(libInd, 0) << d.part;
        double a, b;
        Int32 n = 0;
        API_AddParType** params = nullptr;
        ASSERT_EQ(ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &params), NoError);
        EXPECT_EQ(n * 1600, BMGetHandleSize(reinterpret_cast<GSHandle>(params)));
        Int32 i = ParamIndex(params, d.name);
        ASSERT_GE(i, 0) << d.name;
        const API_AddParType& p = (*params)[i];
        EXPECT_EQ(p.typeID, d.type) << d.name;
        EXPECT_EQ(p.typeMod, d.mod) << d.name;
        if (d.mod == API_ParArray) {
            EXPECT_EQ(p.dim1, d.dim1) << d.name;
            EXPECT_EQ(p.dim2, d.dim2) << d.name;
            // The triangles are declared 0 x 9, and max(0, 1) * 9 gives 9 cells, 72 bytes. Texts
            // have no fixed width: an empty one is just its two-byte terminator, so the 10 x 2
            // sheet takes 20 * 2 = 40 bytes.
            Int32 cells = std::max(d.dim1, 1) * std::max(d.dim2, 1);  // an empty list still holds one row
            Int32 size = BMGetHandleSize(p.value.array);
            if (d.type == APIParT_CString) EXPECT_EQ(size, cells * 2) << d.name;  // empty texts
            else EXPECT_EQ(size, cells * 8) << d.name;
        }
        ACAPI_DisposeAddParHdl(&params);
    }
    Int32 option = HostWorld::FindLibPart("{52D6E2C2-077B-4346-9111-95D2EBA9E5A3}");
    EXPECT_GT(option, 0);  // recognised by its main guid alone
    API_LibPart lp{};
    std::strcpy(lp.ownUnID, kSurface);
    ASSERT_EQ(ACAPI_LibPart_Search(&lp, false), NoError);
    EXPECT_EQ(lp.index, HostWorld::FindLibPart(kSurface));
    EXPECT_EQ(lp.typeID, APILib_ObjectID);
    // Emptied because the search before left a valid index in it, and the last check here wants to
    // see an index below 1.
    lp = API_LibPart{};
    std::strcpy(lp.ownUnID, "{662BC977-65AF-42BD-BC35-8C06A632158B}");  // the search takes the whole id
    EXPECT_NE(ACAPI_LibPart_Search(&lp, false), NoError);
    EXPECT_LT(lp.index, 1);
}

TEST_F(ElementWorld, ParameterArraysRoundTripThroughTheElement)
{
    API_Guid g;
    Command("make", [&] {
        g = CreateObject(kRidgeLine, 0, 0);
        return NoError;
    });
    // write a 4 x 3 coordinate array and a text, read them back
    Command("write", [&] {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars), NoError);
        Int32 i = ParamIndex(memo.params, "pCoordinates");
        API_AddParType& p = (*memo.params)[i];
        // The list holds one handle per array: the old one is freed before its place is taken, or
        // nothing could reach it any more. dim1, dim2 and the handle size must agree, here 4 * 3 *
        // 8 = 96 bytes.
        BMKillHandle(&p.value.array);
        p.dim1 = 4;
        p.dim2 = 3;
        p.value.array = BMAllocateHandle(12 * sizeof(double));
        // The 1e-7 brings a loss of precision to light: 3.5 + 1e-7, the value of cell 7, could not
        // be told from 3.5 in a four-byte float.
        for (int k = 0; k < 12; ++k) reinterpret_cast<double*>(*p.value.array)[k] = k * 0.5 + 1e-7;
        Int32 t = ParamIndex(memo.params, "categoryName");
        std::u16string text = u"Geländekante";
        // Only the letters are copied, without a terminator. The text ends where it should because
        // uStr holds zeros behind them.
        std::copy(text.begin(), text.end(), (*memo.params)[t].value.uStr);
        GSErrCode err = ACAPI_Element_ChangeMemo(g, APIMemoMask_AddPars, &memo);
        ACAPI_DisposeElemMemoHdls(&memo);
        return err;
    });
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(g, &memo), NoError);
    Int32 i = ParamIndex(memo.params, "pCoordinates");
    const API_AddParType& p = (*memo.params)[i];
    EXPECT_EQ(p.dim1, 4);
    EXPECT_EQ(p.dim2, 3);
    ASSERT_EQ(BMGetHandleSize(p.value.array), 96);
    const double* v = reinterpret_cast<const double*>(*p.value.array);
    EXPECT_EQ(v[2 * 3 + 1], 7 * 0.5 + 1e-7);  // cell (2, 1), row-major
    EXPECT_EQ(std::u16string((*memo.params)[ParamIndex(memo.params, "categoryName")].value.uStr), u"Geländekante");
    ACAPI_DisposeElemMemoHdls(&memo);
}

namespace {

// The stored value of a parameter's array, as the world keeps it (null when it lies among the list's other
// values).
const World::ValueBlock* StoredArray(const API_Guid& guid, const char* name)
{
    // A null answer has several causes: no such element, no parameters, no such name, or a value
    // without a block of its own. A test that compares these pointers should first make sure that
    // the one it compares with is not null, as ASSERT_NE does below.
    const World::ElementRecord* r = World::Find(guid);
    if (r == nullptr || !r->params) return nullptr;
    const Int32 i = World::FindParam(*r->params, name);
    if (i < 0) return nullptr;
    const World::ValueBlockPtr* block = r->params->ArrayBlock(r->params->heads[static_cast<size_t>(i)]);
    // This hands out a bare pointer that keeps nothing alive; it is good for comparing blocks
    // while a version of the element still has the block.
    return block != nullptr ? block->get() : nullptr;
}

// Whether a handle's bytes are the stored value itself (a view nothing wrote), not a copy of them; false
// where large blocks are heap blocks.
bool ViewOf(GSHandle handle, const World::ValueBlock* stored)
{
    // The comparison is about where the bytes lie and not what they are: a copy with equal bytes
    // answers false. Take may give nothing, so its result is checked before use.
    World::ValueBlockPtr taken = World::ValueBlock::Take(handle);
    return taken != nullptr && stored != nullptr && taken->SameRegion(*stored);
}

}  // namespace

// A surface's triangles of some megabytes go in without a copy when the surface is made, and come out
// without one when it is read: the caller's handles hold their bytes, and what a caller writes into its
// handle the stored value never shows. A step that leaves the triangles as they were (the script run, a
// changed setting, the whole list written back with a text changed) shares them with the version before;
// triangles written back changed are stored, and undo and redo bring back each version's bytes.
TEST_F(ElementWorld, LargeArraysAreSharedAcrossReadsWritesAndSteps)
{
    constexpr Int32 rows = 20000;  // 1.44 MB of triangles
    // This is the expected answer of both ViewOf checks. Where the system gives no shared memory a
    // copy is right, and the rest of the test must hold either way.
    const bool regions = HostMemory_RegionsAvailable();
    auto triangles = [](API_AddParType** params) -> API_AddParType& { return (*params)[ParamIndex(params, "pArrayTriangles")]; };
    auto cell = [](const API_AddParType& p, Int32 k) { return reinterpret_cast<const double*>(*p.value.array)[k]; };
    API_Guid g{};
    Command("make", [&] {
        API_Element elem;
        API_ElementMemo memo{};
        elem.header.typeID = API_ObjectID;
        EXPECT_EQ(ACAPI_Element_GetDefaults(&elem, &memo), NoError);
        // The defaults may come with a list; it is freed before GetParams writes the surface's own
        // list over the pointer.
        if (memo.params) ACAPI_DisposeAddParHdl(&memo.params);
        double a = 0, b = 0;
        Int32 n = 0;
        elem.object.libInd = HostWorld::FindLibPart(kSurface);
        EXPECT_EQ(ACAPI_LibPart_GetParams(elem.object.libInd, &a, &b, &n, &memo.params), NoError);
        API_AddParType& t = triangles(memo.params);
        BMKillHandle(&t.value.array);
        t.dim1 = rows;
        t.dim2 = 9;
        t.value.array = BMAllocateHandle(rows * 9 * sizeof(double));
        for (Int32 k = 0; k < rows * 9; ++k) reinterpret_cast<double*>(*t.value.array)[k] = k * 0.25;
        elem.header.layer = 1;
        EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), NoError);
        g = elem.header.guid;
        // This has to come before the write below: once the caller writes into its handle, the
        // handle no longer shows the stored region.
        EXPECT_EQ(ViewOf(t.value.array, StoredArray(g, "pArrayTriangles")), regions) << "the triangles were copied in";
        reinterpret_cast<double*>(*t.value.array)[7] = -1.0;  // the caller's handle is its own
        ACAPI_DisposeElemMemoHdls(&memo);
        return RunParameterScript(g);
    });
    // This pointer is the mark for the rest of the test. Equal pointers mean one block shared
    // between versions, which no comparison of values could show.
    const World::ValueBlock* made = StoredArray(g, "pArrayTriangles");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(HostWorld::UserSetParameter(g, "iCategory", 3.0), NoError);
    Command("script", [&] { return RunParameterScript(g); });
    EXPECT_EQ(StoredArray(g, "pArrayTriangles"), made) << "a step that kept the triangles copied them";

    API_ElementMemo read{};
    ASSERT_EQ(ACAPI_Element_GetMemo(g, &read, APIMemoMask_AddPars), NoError);
    EXPECT_EQ(ViewOf(triangles(read.params).value.array, made), regions) << "the read copied the triangles";
    // The value is 7 * 0.25 = 1.75 and not the -1.0 that the caller wrote into its own handle
    // after the creation.
    EXPECT_EQ(cell(triangles(read.params), 7), 7 * 0.25);
    // Written back with a text changed: the triangles stay shared.
    std::u16string name = u"Design";
    std::copy(name.begin(), name.end(), (*read.params)[ParamIndex(read.params, "categoryName")].value.uStr);
    // The whole list goes back, triangles included. Bytes that did not change must be recognised
    // as the stored ones and keep their block, or each small edit would cost another 1.44 MB.
    Command("text", [&] { return ACAPI_Element_ChangeMemo(g, APIMemoMask_AddPars, &read); });
    EXPECT_EQ(StoredArray(g, "pArrayTriangles"), made);
    EXPECT_EQ(ParamText(g, "categoryName"), u"Design");
    // Written back with a triangle changed: stored, and the version before keeps its bytes.
    reinterpret_cast<double*>(*triangles(read.params).value.array)[9 * 100 + 2] = 1234.5;
    // Cell 902 is row 100, column 2, and held 902 * 0.25 = 225.5. The change must store a new
    // block instead of writing into the old one, which the earlier version still needs.
    Command("triangle", [&] { return ACAPI_Element_ChangeMemo(g, APIMemoMask_AddPars, &read); });
    ACAPI_DisposeElemMemoHdls(&read);
    EXPECT_NE(StoredArray(g, "pArrayTriangles"), made);
    auto stored = [&](Int32 k) {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars), NoError);
        const double v = cell(triangles(memo.params), k);
        ACAPI_DisposeElemMemoHdls(&memo);
        return v;
    };
    EXPECT_EQ(stored(9 * 100 + 2), 1234.5);
    EXPECT_EQ(stored(7), 7 * 0.25);
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_EQ(stored(9 * 100 + 2), (9 * 100 + 2) * 0.25);
    // Undo brings back the same block, not an equal copy: the version before kept its hold on it
    // while the changed one was current.
    EXPECT_EQ(StoredArray(g, "pArrayTriangles"), made);
    ASSERT_EQ(HostWorld::Redo(), NoError);
    EXPECT_EQ(stored(9 * 100 + 2), 1234.5);
}

TEST_F(ElementWorld, ParameterEditingRunsTheScriptOnTheToolDefault)
{
    HostWorld::SetCategoryName(0, u"Default");
    HostWorld::SetCategoryName(2, u"Roads");
    Int32 libInd = HostWorld::FindLibPart(kSpotLevel);
    // The guid in owner stays null: no element is named, so the tool default is what gets opened.
    API_ParamOwnerType owner{};
    owner.libInd = libInd;
    owner.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Goodies(APIAny_OpenParametersID, &owner), NoError);
    API_ChangeParamType chg{};
    std::strcpy(chg.name, "iCategory");
    chg.realValue = 3;  // category id 2
    // The change itself runs the parameter script: no other call here could have turned iCategory
    // 3 into the name Roads.
    ASSERT_EQ(ACAPI_Goodies(APIAny_ChangeAParameterID, &chg), NoError);
    API_GetParamsType got{};
    // The list must be fetched before closing, since afterwards the same call is refused. What was
    // fetched belongs to the caller: it is read after the close and freed by hand.
    ASSERT_EQ(ACAPI_Goodies(APIAny_GetActParametersID, &got), NoError);
    ASSERT_EQ(ACAPI_Goodies(APIAny_CloseParametersID), NoError);
    EXPECT_EQ(std::u16string((*got.params)[ParamIndex(got.params, "categoryName")].value.uStr), u"Roads");
    EXPECT_EQ(std::u16string((*got.params)[ParamIndex(got.params, "prevCategoryName")].value.uStr), u"Roads");
    ACAPI_DisposeAddParHdl(&got.params);
    EXPECT_EQ(ACAPI_Goodies(APIAny_GetActParametersID, &got), APIERR_REFUSEDCMD);  // closed
}

TEST_F(ElementWorld, ParameterEditingCallsRefuseWhenAFailureIsInjected)
{
    API_ParamOwnerType owner{};
    owner.libInd = HostWorld::FindLibPart(kSpotLevel);
    owner.typeID = API_ObjectID;
    API_GetParamsType got{};
    // A refused opening opens nothing; the byte-swapped code is the same call.
    HostWorld::InjectFailure("ACAPI_Goodies OPAR", APIERR_REFUSEDCMD, 2);
    // The injection is good for two calls, named by function and code. The plain and the
    // byte-swapped opening use up one each, so the third opening works. The read between is
    // refused because nothing was opened, not because of the injection.
    EXPECT_EQ(ACAPI_Goodies(APIAny_OpenParametersID, &owner), APIERR_REFUSEDCMD);
    EXPECT_EQ(ACAPI_Goodies(__builtin_bswap32(APIAny_OpenParametersID), &owner), APIERR_REFUSEDCMD);
    EXPECT_EQ(ACAPI_Goodies(APIAny_GetActParametersID, &got), APIERR_REFUSEDCMD);
    ASSERT_EQ(ACAPI_Goodies(APIAny_OpenParametersID, &owner), NoError);

    // A refused change leaves the edited list as it was; a refused read hands out no list.
    HostWorld::InjectFailure("ACAPI_Goodies CHGP", APIERR_BADPARS);
    API_ChangeParamType chg{};
    std::strcpy(chg.name, "iCategory");
    chg.realValue = 7;
    // Without a count the injection strikes once, so the same chg goes through further down. Only
    // then may 7.0 appear in the list; the read in between must not show it.
    EXPECT_EQ(ACAPI_Goodies(APIAny_ChangeAParameterID, &chg), APIERR_BADPARS);
    HostWorld::InjectFailure("ACAPI_Goodies GPAR", APIERR_MEMFULL);
    EXPECT_EQ(ACAPI_Goodies(APIAny_GetActParametersID, &got), APIERR_MEMFULL);
    EXPECT_EQ(got.params, nullptr);
    ASSERT_EQ(ACAPI_Goodies(APIAny_GetActParametersID, &got), NoError);
    EXPECT_NE((*got.params)[ParamIndex(got.params, "iCategory")].value.real, 7.0);
    ACAPI_DisposeAddParHdl(&got.params);
    ASSERT_EQ(ACAPI_Goodies(APIAny_ChangeAParameterID, &chg), NoError);  // the failure was used up
    ASSERT_EQ(ACAPI_Goodies(APIAny_GetActParametersID, &got), NoError);
    EXPECT_EQ((*got.params)[ParamIndex(got.params, "iCategory")].value.real, 7.0);
    ACAPI_DisposeAddParHdl(&got.params);
    EXPECT_EQ(ACAPI_Goodies(APIAny_CloseParametersID), NoError);
}

TEST_F(ElementWorld, ParameterScriptPublishesCategoryNames)
{
    HostWorld::SetCategoryName(0, u"Default");
    HostWorld::SetCategoryName(4, u"Garden");
    API_Guid g;
    Command("make", [&] {
        // A new object belongs to category 0. The parameter is the category id plus 1, so 5.0
        // below means category 4, Garden, and 9.0 means category 8, for which no name was set.
        g = CreateObject(kSpotLevel, 0, 0);
        return RunParameterScript(g);
    });
    EXPECT_EQ(ParamText(g, "categoryName"), u"Default");
    EXPECT_EQ(HostWorld::UserSetParameter(g, "iCategory", 5.0), NoError);
    Command("script", [&] { return RunParameterScript(g); });
    EXPECT_EQ(ParamText(g, "categoryName"), u"Garden");
    EXPECT_EQ(ParamText(g, "prevCategoryName"), u"Garden");
    // no published name: empty, and the previous name stays
    EXPECT_EQ(HostWorld::UserSetParameter(g, "iCategory", 9.0), NoError);
    Command("script", [&] { return RunParameterScript(g); });
    EXPECT_EQ(ParamText(g, "categoryName"), u"");
    EXPECT_EQ(ParamText(g, "prevCategoryName"), u"Garden");

    // pasted from another project, the first run keeps the carried name
    EXPECT_EQ(HostWorld::UserSetParameter(g, "iCategory", 5.0), NoError);
    Command("script", [&] { return RunParameterScript(g); });
    HostWorld::Clipboard* clip = HostWorld::UserCopy({g});
    ASSERT_NE(clip, nullptr);
    // The clipboard outlives the reset, which is what lets it carry an element from one project to
    // the next, and it has to be freed by hand. The new project calls category 4 Lawn, so the two
    // names tell which project a text came from.
    HostWorld::ResetProject();
    HostWorld::SetCategoryName(4, u"Lawn");
    std::vector<API_Guid> pasted;
    ASSERT_EQ(HostWorld::UserPaste(*clip, 1, 1, true, &pasted), NoError);
    HostWorld::FreeClipboard(clip);
    ASSERT_EQ(pasted.size(), 1u);
    auto run = [&] { Command("script", [&] { return RunParameterScript(pasted[0]); }); };
    run();
    EXPECT_EQ(ParamText(pasted[0], "categoryName"), u"Garden");
    run();
    EXPECT_EQ(ParamText(pasted[0], "categoryName"), u"Lawn");
}

TEST_F(ElementWorld, LibraryPartsCanBeUnloadedRefusedAndReplaced)
{
    Int32 spot = HostWorld::FindLibPart(kSpotLevel);
    // This refusal is a switch and holds until it is turned off; the injected failure below is
    // spent by one call.
    HostWorld::RefuseGetParams(spot, true);
    double a, b;
    Int32 n;
    API_AddParType** params = nullptr;
    EXPECT_NE(ACAPI_LibPart_GetParams(spot, &a, &b, &n, &params), NoError);
    EXPECT_EQ(params, nullptr);
    HostWorld::RefuseGetParams(spot, false);
    HostWorld::InjectFailure("ACAPI_LibPart_GetParams", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_LibPart_GetParams(spot, &a, &b, &n, &params), APIERR_GENERAL);
    ASSERT_EQ(ACAPI_LibPart_GetParams(spot, &a, &b, &n, &params), NoError);
    ACAPI_DisposeAddParHdl(&params);

    API_Guid g;
    Command("make", [&] {
        g = CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    // The object was made before the part is unloaded, so the world now holds an element whose
    // part is gone. Asking for its id is no error: the answer is an empty text, and code that
    // needs the part must test for that.
    ASSERT_TRUE(HostWorld::UnloadLibPart(spot));
    API_LibPart lp{};
    std::strcpy(lp.ownUnID, kSpotLevel);
    EXPECT_NE(ACAPI_LibPart_Search(&lp, false), NoError);
    API_Elem_Head head{};
    head.guid = g;
    char unid[256] = "junk";
    ASSERT_EQ(ACAPI_Goodies(APIAny_GetElemLibPartUnIdID, &head, unid), NoError);
    EXPECT_STREQ(unid, "");
}

TEST_F(ElementWorld, LibraryIdOfElementsThatAreNoLibraryParts)
{
    API_Guid line;
    Command("make", [&] {
        API_Element e;
        API_ElementMemo memo{};
        PolylineMemo({{0, 0}, {1, 1}}, {}, &e, &memo);
        EXPECT_EQ(ACAPI_Element_Create(&e, &memo), NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
        line = e.header.guid;
        return NoError;
    });
    API_Elem_Head head{};
    head.guid = line;
    char unid[256];
    // No byte is a terminator, so the empty result can only come from the call. Empty here means
    // an element that is no library part, the same answer as for an unloaded part.
    std::memset(unid, 'x', sizeof unid);
    ASSERT_EQ(ACAPI_Goodies(APIAny_GetElemLibPartUnIdID, &head, unid), NoError);
    EXPECT_STREQ(unid, "");
    // a parameter script runs only on library-part objects
    EXPECT_NE(ACAPI_CallUndoableCommand("script", [&] { return ACAPI_Goodies(APIAny_RunGDLParScriptID, &head); }), NoError);
}

TEST_F(ElementWorld, AttributeChangesAreUndone)
{
    API_AttributeIndex created = 0;
    Command("Load LandXML", [&] {
        API_Attribute m;
        m.header.typeID = API_MaterialID;
        std::strcpy(m.header.name, "Asphalt");
        EXPECT_EQ(ACAPI_Attribute_Create(&m), NoError);
        created = m.header.index;
        return NoError;
    });
    API_Attribute m;
    m.header.typeID = API_MaterialID;
    m.header.index = created;
    // Read once while it exists, so that the failure after Undo is due to the undo and not to a
    // wrong index.
    ASSERT_EQ(ACAPI_Attribute_Get(&m), NoError);
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_NE(ACAPI_Attribute_Get(&m), NoError);
    API_Attr_Head h{};
    h.typeID = API_MaterialID;
    std::strcpy(h.name, "Asphalt");
    EXPECT_NE(ACAPI_Attribute_Search(&h), NoError);
    ASSERT_EQ(HostWorld::Redo(), NoError);
    // The search starts from the name still in h and writes the index. Redo must bring the
    // material back under its old index, since attributes are referred to by index.
    EXPECT_EQ(ACAPI_Attribute_Search(&h), NoError);
    EXPECT_EQ(h.index, created);
}

// Creates an attribute of the type with the name; its index, or 0 when the host refuses.
static API_AttributeIndex CreateAttribute(API_AttrTypeID type, const char* name)
{
    API_Attribute a;
    a.header.typeID = type;
    std::strcpy(a.header.name, name);
    if (type == API_MaterialID) a.material.surfaceRGB = API_RGBColor{0.2, 0.2, 0.2};
    // 0 can stand for a refusal because no attribute has index 0. The caller needs an undoable
    // command around this function, as a creation changes the project.
    return ACAPI_Attribute_Create(&a) == NoError ? a.header.index : 0;
}

TEST_F(ElementWorld, DeletedAttributesAreUnreadableUntilTheDeletionIsUndone)
{
    API_AttributeIndex asphalt = 0, layer = 0;
    Command("Load LandXML", [&] {
        asphalt = CreateAttribute(API_MaterialID, "Asphalt");
        layer = CreateAttribute(API_LayerID, "Contours");
        return asphalt > 0 && layer > 0 ? NoError : APIERR_GENERAL;
    });
    API_Attr_Head mat{};
    mat.typeID = API_MaterialID;
    mat.index = asphalt;
    API_Attr_Head lay{};
    lay.typeID = API_LayerID;
    lay.index = layer;
    API_AttributeIndex materials = 0;
    // Counted after Asphalt was made, so the number includes it; the deletion must not lower it,
    // and the replacement adds one.
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_MaterialID, &materials), NoError);

    EXPECT_THROW(ACAPI_Attribute_Delete(mat), HostEmu::StrictViolation) << "a deletion needs an undoable command";
    // A material of the same name replaces a deleted one, as the LandXML import does.
    API_AttributeIndex replacement = 0;
    Command("Load LandXML", [&] {
        EXPECT_EQ(ACAPI_Attribute_Delete(mat), NoError);
        EXPECT_EQ(ACAPI_Attribute_Delete(mat), APIERR_DELETED);
        EXPECT_EQ(ACAPI_Attribute_Delete(lay), NoError);
        API_Attr_Head first{};
        first.typeID = API_LayerID;
        first.index = 1;
        EXPECT_EQ(ACAPI_Attribute_Delete(first), APIERR_REFUSEDCMD) << "layer 1 always exists";
        // The name is free as soon as the deletion is done, within the same command; before it,
        // this creation would be refused as a duplicate.
        replacement = CreateAttribute(API_MaterialID, "Asphalt");
        return replacement > 0 ? NoError : APIERR_GENERAL;
    });
    API_Attribute read;
    read.header = mat;
    EXPECT_EQ(ACAPI_Attribute_Get(&read), APIERR_DELETED);
    read.header = lay;
    EXPECT_EQ(ACAPI_Attribute_Get(&read), APIERR_DELETED);
    API_Attr_Head byName{};
    byName.typeID = API_MaterialID;
    std::strcpy(byName.name, "Asphalt");
    ASSERT_EQ(ACAPI_Attribute_Search(&byName), NoError);
    EXPECT_EQ(byName.index, replacement);
    EXPECT_NE(replacement, asphalt);
    API_AttributeIndex n = 0;
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_MaterialID, &n), NoError);
    EXPECT_EQ(n, materials + 1) << "indices stay: the deleted one is unreadable, not reused";

    // Undo brings both back whole under their old indices; redo deletes them again.
    ASSERT_EQ(HostWorld::Undo(), NoError);
    read.header = mat;
    ASSERT_EQ(ACAPI_Attribute_Get(&read), NoError);
    EXPECT_STREQ(read.header.name, "Asphalt");
    EXPECT_DOUBLE_EQ(read.material.surfaceRGB.f_red, 0.2);
    read.header = lay;
    ASSERT_EQ(ACAPI_Attribute_Get(&read), NoError);
    EXPECT_STREQ(read.header.name, "Contours");
    ASSERT_EQ(ACAPI_Attribute_Search(&byName), NoError);
    EXPECT_EQ(byName.index, asphalt);
    ASSERT_EQ(HostWorld::Redo(), NoError);
    read.header = mat;
    EXPECT_EQ(ACAPI_Attribute_Get(&read), APIERR_DELETED);
    ASSERT_EQ(ACAPI_Attribute_Search(&byName), NoError);
    EXPECT_EQ(byName.index, replacement);
}

TEST_F(ElementWorld, APictureFileRegistersOnceAsALibraryPartTheSearchFinds)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tervalon-library-test-picture";
    // This accepts a folder left by a run that broke off, and the stream below then overwrites the
    // picture.
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "grass.png";
    // Binary mode keeps the line ends in these bytes as they are. The stream is a temporary that
    // closes at the end of the statement, so the file is complete before it is registered.
    std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\n";
    Int32 parts = 0;
    ASSERT_EQ(ACAPI_LibPart_GetNum(&parts), NoError);

    API_LibPart pic{};
    pic.typeID = APILib_PictureID;
    std::strcpy(pic.filePath, file.string().c_str());
    ASSERT_EQ(ACAPI_LibPart_Register(&pic), NoError);
    EXPECT_GE(pic.index, 1);
    EXPECT_EQ(std::strlen(pic.ownUnID), 77u);
    EXPECT_EQ(std::u16string(pic.docu_UName), u"grass.png");

    API_LibPart again{};
    again.typeID = APILib_PictureID;
    std::strcpy(again.filePath, file.string().c_str());
    ASSERT_EQ(ACAPI_LibPart_Register(&again), NoError);
    EXPECT_EQ(again.index, pic.index) << "the same file is one part";
    Int32 after = 0;
    ASSERT_EQ(ACAPI_LibPart_GetNum(&after), NoError);
    EXPECT_EQ(after, parts + 1);

    // Each way of searching gets a fresh record: with an index left from the registration the
    // checks would prove nothing.
    API_LibPart byId{};
    std::strcpy(byId.ownUnID, pic.ownUnID);
    ASSERT_EQ(ACAPI_LibPart_Search(&byId, false), NoError);
    EXPECT_EQ(byId.index, pic.index);
    API_LibPart byName{};
    std::u16string name = u"grass.png";
    std::copy(name.begin(), name.end(), byName.docu_UName);
    ASSERT_EQ(ACAPI_LibPart_Search(&byName, false), NoError);
    EXPECT_EQ(byName.index, pic.index);
    EXPECT_NE(ACAPI_LibPart_Search(&byName, false, true), NoError) << "a picture is no placeable part";
    API_LibPart got{};
    got.index = pic.index;
    ASSERT_EQ(ACAPI_LibPart_Get(&got), NoError);
    EXPECT_EQ(got.typeID, APILib_PictureID);
    EXPECT_EQ(std::string(got.filePath), file.string());

    // Each case has one fault. The first names a picture that exists, so the refusal is about the
    // type; the folder exists too, so a path that is merely present is not enough.
    struct Refusal {
        const char* what;
        API_LibTypeID type;
        std::string path;
        GSErrCode err;
    } refusals[] = {
        {"another kind of part", APILib_ObjectID, file.string(), APIERR_NOTSUPPORTED},
        {"a missing file", APILib_PictureID, (dir / "missing.png").string(), APIERR_BADPARS},
        {"no file", APILib_PictureID, "", APIERR_BADPARS},
        {"a folder", APILib_PictureID, dir.string(), APIERR_BADPARS},
    };
    for (const Refusal& r : refusals) {
        API_LibPart lp{};
        lp.typeID = r.type;
        std::strcpy(lp.filePath, r.path.c_str());
        EXPECT_EQ(ACAPI_LibPart_Register(&lp), r.err) << r.what;
    }
    EXPECT_EQ(ACAPI_LibPart_Register(nullptr), APIERR_BADPARS);
    ASSERT_EQ(ACAPI_LibPart_GetNum(&after), NoError);
    EXPECT_EQ(after, parts + 1) << "refusals register nothing";
    std::filesystem::remove_all(dir);
}
