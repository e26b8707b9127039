// The stored-record offset table, drawing primitives, user operations and the permission hook.
#include <set>

#include "WorldFixture.hpp"

using namespace WorldTest;

// Checks parts of the emulated host that work below or beside ordinary element edits: the map from
// stored-record offsets to element fields, the primitives drawn for a shape, a user's stretch, the
// edit permission hook and the defaults of tools. The tests do not depend on each other; each
// makes its own elements through the fixture and reads the result back through the API. Handles
// that a call fills in belong to the test, which frees them before it uses the same variable
// again.
TEST_F(ElementWorld, RecordOffsetsMapToFieldsOfFittingWidth)
{
    API_Element e;
    e.header.typeID = API_ObjectID;
    // Type 0 stands for the header fields and the other numbers for one element type each. The
    // address is that of the member in the local element e, so a row pins both the kind of a field
    // and its place.
    struct Case {
        Int32 type, offset;
        API_RecordFieldKind kind;
        void* field;
    };
    const Case cases[] = {
        {0, 0, API_RecordFieldKind::Int32, &e.header.typeID},
        {0, 72, API_RecordFieldKind::Int16, &e.header.floorInd},
        {0, 76, API_RecordFieldKind::Index, &e.header.layer},
        {0, 82, API_RecordFieldKind::Int16, &e.header.lockId},
        {0, 84, API_RecordFieldKind::Int16, &e.header.userId},
        {6, 120, API_RecordFieldKind::Index, &e.object.libInd},
        {6, 141, API_RecordFieldKind::Bool, &e.object.reflected},
        {6, 144, API_RecordFieldKind::Double, &e.object.angle},
        {6, 152, API_RecordFieldKind::Double, &e.object.level},
        {6, 160, API_RecordFieldKind::Double, &e.object.xRatio},
        {6, 168, API_RecordFieldKind::Double, &e.object.yRatio},
        {6, 176, API_RecordFieldKind::Double, &e.object.pos.x},
        {6, 184, API_RecordFieldKind::Double, &e.object.pos.y},
        {6, 232, API_RecordFieldKind::StoryVisibility, &e.object.visibility},
        {6, 260, API_RecordFieldKind::Guid, &e.object.owner},
        {18, 488, API_RecordFieldKind::Polygon, &e.hatch.poly},
        {18, 704, API_RecordFieldKind::RGBColor, &e.hatch.backgroundRGB},
        {11, 520, API_RecordFieldKind::DimBase, &e.dimension.base},
        {45, 608, API_RecordFieldKind::Tranmat, &e.morph.tranmat},
    };
    for (const Case& c : cases) {
        const API_RecordField* f = API_FindRecordField(c.type, c.offset);
        // Has to be an ASSERT: the next line reads through the pointer.
        ASSERT_NE(f, nullptr) << c.type << "@" << c.offset;
        EXPECT_EQ(f->kind, c.kind) << c.type << "@" << c.offset;
        EXPECT_EQ(API_RecordFieldAddress(e, c.type, c.offset), c.field) << c.type << "@" << c.offset;
    }
    // Offset 145 lies inside the 8-byte double that starts at 144. Only the first byte of a field
    // is an entry, so the lookup must find nothing.
    EXPECT_EQ(API_FindRecordField(6, 145), nullptr);
    // no two offsets of one record share a field
    std::set<std::pair<Int32, size_t>> seen;
    for (Int32 type : {0, 6, 11, 18, 45})
        for (Int32 ofs = 0; ofs < 800; ++ofs)
            if (const API_RecordField* f = API_FindRecordField(type, ofs)) {
                EXPECT_TRUE(seen.insert({type, f->memberOffset}).second) << type << "@" << ofs;
            }
}

TEST_F(ElementWorld, ShapePrimitivesOfAFill)
{
    API_Guid fill, spot;
    Command("make", [&] {
        API_Element e;
        API_ElementMemo memo{};
        FillMemo({{0, 0}, {3, 0}, {3, 2}}, &e, &memo);
        EXPECT_EQ(ACAPI_Element_Create(&e, &memo), NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
        fill = e.header.guid;
        spot = CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    // Static because the callback must convert to a plain function pointer, which a lambda with
    // captures cannot; statics can be used without capturing.
    static std::vector<Int32> kinds;
    static std::vector<API_Coord> pts;
    // Statics outlive the test body, so a repeated run in one process would otherwise begin with
    // the old entries.
    kinds.clear();
    pts.clear();
    // For a polygon p1 points to its coordinates. They count from 1 to nCoords inclusive, entry 0
    // being no vertex.
    auto proc = [](const API_PrimElement* prim, const void* p1, const void*, const void*) -> GSErrCode {
        kinds.push_back(prim->header.typeID);
        if (prim->header.typeID == API_PrimPolyID)
            for (Int32 i = 1; i <= prim->poly.nCoords; ++i) pts.push_back(static_cast<const API_Coord*>(p1)[i]);
        return NoError;
    };
    API_Elem_Head head{};
    head.guid = fill;
    ASSERT_EQ(ACAPI_Element_ShapePrims(head, proc), NoError);
    EXPECT_EQ(kinds, (std::vector<Int32>{API_PrimCtrlBeginID, API_PrimPolyID}));
    // Three corners went in and four points come out: the contour is closed by a last point.
    // pts[2] is the third corner, (3, 2).
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[2].y, 2.0);
    API_ElemInfo3D info{};
    head.guid = spot;
    EXPECT_NE(ACAPI_Element_Get3DInfo(head, &info), NoError);  // no 3D model: callers handle the failure
    API_Box3D box{};
    ASSERT_EQ(ACAPI_Database(APIDb_CalcBoundsID, &head, &box), NoError);
    EXPECT_EQ(box.xMax - box.xMin, 1.0);  // A x B of the default part
}

// Moves vertices one by one, not the element as a whole: those inside the box shift by the given
// vector and the rest stay, so the line changes its shape.
TEST_F(ElementWorld, UserStretchMovesWhatLiesInTheRegion)
{
    API_Guid line;
    Command("make", [&] {
        API_Element e;
        API_ElementMemo memo{};
        PolylineMemo({{0, 0}, {5, 0}, {10, 0}}, {}, &e, &memo);
        EXPECT_EQ(ACAPI_Element_Create(&e, &memo), NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
        line = e.header.guid;
        return NoError;
    });
    // The box spans x from 4 to 11 and y from -1 to 1. The vertices at x = 5 and x = 10 lie in it
    // and go up by 2; the one at x = 0 does not.
    ASSERT_EQ(HostWorld::UserStretch({line}, API_Box{4, -1, 11, 1}, 0, 2), NoError);
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon), NoError);
    EXPECT_EQ((*memo.coords)[0].x, -1.0);  // entry 0 is no vertex and stays
    EXPECT_EQ((*memo.coords)[1].y, 0.0);
    EXPECT_EQ((*memo.coords)[2].y, 2.0);
    EXPECT_EQ((*memo.coords)[3].y, 2.0);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Stretch");
}

TEST_F(ElementWorld, ThePermissionHookRefusesEditsOfHeldElements)
{
    // The hook below captures these by reference and outlives this scope unless it is removed,
    // which is why the test ends by setting it to null.
    API_Guid mine, held;
    Command("make", [&] {
        mine = CreateObject(kSpotLevel, 0, 0);
        held = CreateObject(kSpotLevel, 1, 0);
        return NoError;
    });
    ::World::SetEditPermissionHook([&](const API_Guid& g) { return g == held ? APIERR_NOTMINE : NoError; });
    // The command itself succeeds although edits inside it are refused: a refusal is the result of
    // the single call, and the element that is not held can still be changed in the same command.
    ASSERT_EQ(ACAPI_CallUndoableCommand("try", [&]() -> GSErrCode {
                  API_Element e, mask;
                  ACAPI_ELEMENT_MASK_SETFULL(mask);
                  e.header.guid = held;
                  EXPECT_EQ(ACAPI_Element_Get(&e), NoError);
                  EXPECT_EQ(ACAPI_Element_Change(&e, &mask, nullptr, 0, true), APIERR_NOTMINE);
                  e.header.guid = mine;
                  EXPECT_EQ(ACAPI_Element_Get(&e), NoError);
                  EXPECT_EQ(ACAPI_Element_Change(&e, &mask, nullptr, 0, true), NoError);
                  EXPECT_EQ(ACAPI_Element_Delete({held}), APIERR_NOTMINE);
                  return NoError;
              }),
              NoError);
    // The user's own operations go through the same hook as the API calls, and return its error
    // code unchanged.
    EXPECT_EQ(HostWorld::UserMove({held}, 1, 1), APIERR_NOTMINE);
    ::World::SetEditPermissionHook(nullptr);
}

TEST_F(ElementWorld, ToolDefaultsKeepTheirUserDataAndChangedParameters)
{
    API_ElementUserData ud{};
    ud.dataVersion = 2;
    ud.platformSign = 0x6D6D;
    ud.flags = 12;
    ud.dataHdl = BMAllocateHandle(16);
    (*ud.dataHdl)[3] = 42;
    ASSERT_EQ(HostWorld::SetToolDefaultUserData(API_PolyLineID, &ud), NoError);
    // Freed before the defaults are read back, so the bytes checked below must come from storage
    // of the host's own.
    BMKillHandle(&ud.dataHdl);
    API_ElementUserData got{};
    ASSERT_EQ(HostWorld::GetToolDefaultUserData(API_PolyLineID, &got), NoError);
    EXPECT_EQ(got.flags, 12u);
    // Size first, as an ASSERT, because the next line indexes into the block.
    ASSERT_EQ(BMGetHandleSize(got.dataHdl), 16);
    EXPECT_EQ((*got.dataHdl)[3], 42);
    BMKillHandle(&got.dataHdl);

    // the object tool default takes another part and parameter list under a full mask
    API_Element def, mask;
    API_ElementMemo memo{};
    def.header.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Element_GetDefaults(&def, &memo), NoError);
    // The first parameter list is released here because GetParams below writes a new handle into
    // the same member; the old one would be lost.
    ACAPI_DisposeElemMemoHdls(&memo);
    Int32 spot = HostWorld::FindLibPart(kSpotLevel);
    double a, b;
    Int32 n;
    ASSERT_EQ(ACAPI_LibPart_GetParams(spot, &a, &b, &n, &memo.params), NoError);
    (*memo.params)[ParamIndex(memo.params, "iSpotType")].value.real = 3;
    def.object.libInd = spot;
    def.header.variationID = 0x4D42;  // 'SYMB' cut to 16 bits by a stored record: the variation stays
    ACAPI_ELEMENT_MASK_SETFULL(mask);
    ASSERT_EQ(ACAPI_Element_ChangeDefaults(&def, &memo, &mask), NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    // A fresh element holding nothing but the type, so that what is compared below was stored by
    // the host and is not left over from def.
    API_Element again;
    again.header.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Element_GetDefaults(&again, &memo), NoError);
    EXPECT_EQ(again.object.libInd, spot);
    EXPECT_EQ(again.header.variationID, APIVarId_Symb);
    EXPECT_EQ((*memo.params)[ParamIndex(memo.params, "iSpotType")].value.real, 3.0);
    ACAPI_DisposeElemMemoHdls(&memo);
}
