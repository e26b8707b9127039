// Point, line and polygon input answered from the queue; the open dialog's panel; the add-on's resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "HostEmu.hpp"
#include "HostUI.hpp"

namespace {

// Shared at file level because Rubber is a plain function and receives no context of its own. The
// fixture clears it before each test, and the line cases clear it again before each case so their
// call counts start at zero.
std::vector<API_Coord3D> g_cursor;
// Passed as a void* through reinterpret_cast, so the compiler cannot check it. The signature has
// to stay exactly what the host expects of a rubber-line callback.
void Rubber(const API_RubberLineInfo* info) { g_cursor.push_back(info->actCoord); }

// The queue, the input records and the strict flag are global to the emulated host. SetUp resets
// them and turns strict mode on again, so a test may leave strict mode off without affecting the
// next one in this fixture.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostUI::Reset();
        HostEmu::SetStrict(true);
        g_cursor.clear();
    }
    void TearDown() override { HostUI::Reset(); }
    // Fills in x and y only. Callers add a height, an element or a neig id afterwards, and a click
    // without hasZ counts as having no height.
    static HostUI::InputAction Click(double x, double y)
    {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Click;
        a.pos.x = x;
        a.pos.y = y;
        return a;
    }
};

// One call works through two queued actions. The move only feeds the rubber line and the input
// goes on; the click ends it and fills pt. The rubber line hears (1,1) and then the click's own
// position, hence two entries, while the host records a single input.
TEST_F(Input, PointInputReturnsTheClickAndMovesTheRubberLine)
{
    HostUI::InputAction mv;
    mv.kind = HostUI::InputAction::Move;
    mv.pos = API_Coord3D{1, 1, 0};
    HostUI::QueueInput(mv);
    HostUI::InputAction c = Click(2, 3);
    c.element = APIGuidFromString("{00000000-0000-0000-0000-00000000000A}");
    c.neigId = 13;
    HostUI::QueueInput(c);
    API_GetPointType pt;
    pt.prompt = GS::UniString("Click");
    ASSERT_EQ(ACAPI_Interface(APIIo_GetPointID, &pt, reinterpret_cast<void*>(&Rubber)), NoError);
    EXPECT_DOUBLE_EQ(pt.pos.x, 2);
    EXPECT_DOUBLE_EQ(pt.pos.y, 3);
    EXPECT_EQ(pt.neig.guid, c.element);
    EXPECT_EQ(static_cast<int>(pt.neig.neigID), 13);
    ASSERT_EQ(g_cursor.size(), 2u);
    EXPECT_DOUBLE_EQ(g_cursor[0].x, 1);
    ASSERT_EQ(HostUI::Inputs().size(), 1u);
    EXPECT_EQ(HostUI::Inputs()[0].prompt, "Click");
}

// Two ways to end an input without a point: a queued Cancel, and a cancel call made from inside an
// action that runs while the input waits.
TEST_F(Input, CancelFromTheQueueOrFromTheAddOnEndsTheInput)
{
    HostUI::InputAction cancel;
    cancel.kind = HostUI::InputAction::Cancel;
    HostUI::QueueInput(cancel);
    API_GetPointType pt;
    EXPECT_NE(ACAPI_Interface(APIIo_GetPointID, &pt), NoError);

    // A palette action while the input waits sends "INCA": the input returns cancelled and the click
    // queued after the action stays for the next input.
    HostUI::InputAction act;
    act.kind = HostUI::InputAction::Action;
    act.action = [] { ACAPI_Interface(APIIo_CancelInputID); };
    HostUI::QueueInput(act);
    HostUI::QueueInput(Click(5, 5));
    EXPECT_NE(ACAPI_Interface(APIIo_GetPointID, &pt), NoError);
    EXPECT_EQ(HostUI::PendingInputs(), 1u);
    // Takes the click at (5,5) left over by the cancelled input. In strict mode this call would
    // throw if the cancel had emptied the queue.
    EXPECT_EQ(ACAPI_Interface(APIIo_GetPointID, &pt), NoError);
    EXPECT_EQ(ACAPI_Interface(APIIo_CancelInputID), NoError) << "a no-op without a running input";
}

// The start point has height 0.5. A click at (4,6) without a height must give (4,6,0.5), while the
// same click with hasZ and z = 2 gives (4,6,2). A cancel yields no end point, so the rubber line
// hears only the move before it.
TEST_F(Input, LineInputAnswersTheEndPointFromItsStartOrCancels)
{
    HostUI::InputAction move;
    move.kind = HostUI::InputAction::Move;
    move.pos = API_Coord3D{3, 3, 0};
    HostUI::InputAction flat = Click(4, 6);  // no height: the start's
    HostUI::InputAction high = Click(4, 6);
    high.pos.z = 2;
    high.hasZ = true;
    HostUI::InputAction cancel;
    cancel.kind = HostUI::InputAction::Cancel;
    struct Case {
        const char* name;
        std::vector<HostUI::InputAction> queue;
        GSErrCode err;
        API_Coord3D end;
        std::size_t cursorCalls;  // the queued moves, then the end point
    };
    const Case cases[] = {{"a click keeps the start's height", {move, flat}, NoError, {4, 6, 0.5}, 2},
                          {"a click with a height", {high}, NoError, {4, 6, 2}, 1},
                          {"a cancel after a move", {move, cancel}, APIERR_CANCEL, {}, 1}};
    for (const Case& c : cases) {
        // Drops the previous case's recorded input as well as its queue; otherwise the check for
        // exactly one input would fail from the second case on.
        HostUI::Reset();
        g_cursor.clear();
        for (const auto& a : c.queue) HostUI::QueueInput(a);
        API_GetLineType line;
        line.prompt = GS::UniString("End point");
        line.startCoord = API_Coord3D{1, 2, 0.5};
        EXPECT_EQ(ACAPI_Interface(APIIo_GetLineID, &line, reinterpret_cast<void*>(&Rubber)), c.err) << c.name;
        ASSERT_EQ(HostUI::Inputs().size(), 1u) << c.name;
        EXPECT_EQ(HostUI::Inputs()[0].kind, "ILIN") << c.name;
        EXPECT_EQ(HostUI::Inputs()[0].prompt, "End point") << c.name;
        EXPECT_EQ(HostUI::Inputs()[0].cancelled, c.err != NoError) << c.name;
        ASSERT_EQ(g_cursor.size(), c.cursorCalls) << c.name;
        // A cancelled input has no end point to compare, and the expected one in the table is only
        // a blank.
        if (c.err != NoError) continue;
        EXPECT_DOUBLE_EQ(line.pos.x, c.end.x) << c.name;
        EXPECT_DOUBLE_EQ(line.pos.y, c.end.y) << c.name;
        EXPECT_DOUBLE_EQ(line.pos.z, c.end.z) << c.name;
        // The rubber line's last call must carry the height already resolved from the start point,
        // not the raw click's missing one.
        EXPECT_DOUBLE_EQ(g_cursor.back().z, c.end.z) << c.name;
        EXPECT_EQ(HostUI::PendingInputs(), 0u) << c.name;
    }
    // A polygon queued where the add-on asks for a line is a misuse, as for a point.
    HostUI::InputAction poly;
    poly.kind = HostUI::InputAction::Poly;
    poly.points = {API_Coord3D{0, 0, 0}, API_Coord3D{1, 0, 0}, API_Coord3D{1, 1, 0}};
    HostUI::QueueInput(poly);
    API_GetLineType line;
    EXPECT_THROW(ACAPI_Interface(APIIo_GetLineID, &line), HostEmu::StrictViolation);
    // The throw leaves the call in the middle of an input, so the running flag has to be cleared
    // on that path too. Otherwise every later input would be refused as a second one.
    EXPECT_FALSE(HostUI::IsInputRunning());
}

// The inner call is made from an action, while the outer input is still waiting. It must be
// refused without taking the click queued behind it, because the outer input needs that click to
// return NoError.
TEST_F(Input, ASecondInputWhileOneRunsIsRefused)
{
    // Starts as NoError so that the check below also fails if the action never runs.
    GSErrCode inner = NoError;
    HostUI::InputAction act;
    act.kind = HostUI::InputAction::Action;
    act.action = [&] {
        API_GetPointType pt2;
        inner = ACAPI_Interface(APIIo_GetPointID, &pt2);
    };
    HostUI::QueueInput(act);
    HostUI::QueueInput(Click(1, 1));
    API_GetPointType pt;
    EXPECT_EQ(ACAPI_Interface(APIIo_GetPointID, &pt), NoError);
    EXPECT_NE(inner, NoError);
    EXPECT_FALSE(HostUI::IsInputRunning());
}

// An input with nothing queued throws in strict mode, which exposes a script that forgot an
// answer. With strict mode off the same call behaves as if the user had cancelled.
TEST_F(Input, AnEmptyQueueIsAMisuseInStrictMode)
{
    API_GetPointType pt;
    EXPECT_THROW(ACAPI_Interface(APIIo_GetPointID, &pt), HostEmu::StrictViolation);
    EXPECT_FALSE(HostUI::IsInputRunning()) << "the running flag is cleared on the way out";
    HostEmu::SetStrict(false);
    EXPECT_EQ(ACAPI_Interface(APIIo_GetPointID, &pt), APIERR_CANCEL);
}

// Three points are queued and the first equals the start coordinate, so it is merged with it. A
// polyline then has 3 vertices; a polygon has 4, because the closing vertex repeats the first.
TEST_F(Input, PolygonInputClosesThePolygonAndThePolylineInputDoesNot)
{
    for (bool close : {true, false}) {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Poly;
        a.closePoly = close;
        a.points = {API_Coord3D{0, 0, 0}, API_Coord3D{4, 0, 0}, API_Coord3D{4, 3, 0}};
        HostUI::QueueInput(a);
        API_GetPolyType poly;
        poly.method = close ? APIPolyGetMethod_Polygon : APIPolyGetMethod_Polyline;
        poly.startCoord = API_Coord3D{0, 0, 0};  // the first queued point repeats it and is not doubled
        // Counted before the call, so the comparison at the end covers exactly the handles this
        // input creates.
        Int32 handles = HostEmu::LiveHandleCount();
        ASSERT_EQ(ACAPI_Interface(APIIo_GetPolyID, &poly), NoError);
        ASSERT_EQ(poly.nCoords, close ? 4 : 3);
        // Vertices are one-based: c[1] is the first and c[nCoords] the last. The pointer looks
        // into the coords handle and is valid only until that handle is killed below.
        const API_Coord* c = *poly.coords;
        EXPECT_DOUBLE_EQ(c[2].x, 4);
        if (close) {
            // With 4 vertices, c[4] is the closing one and must repeat c[1].
            EXPECT_DOUBLE_EQ(c[4].x, c[1].x);
            EXPECT_DOUBLE_EQ(c[4].y, c[1].y);
        }
        // Entry 1 holds the last vertex index of the only contour, so it equals the vertex count
        // whether or not the shape is closed.
        EXPECT_EQ((*poly.pends)[1], poly.nCoords);
        BMKillHandle(reinterpret_cast<GSHandle*>(&poly.coords));
        BMKillHandle(reinterpret_cast<GSHandle*>(&poly.parcs));
        BMKillHandle(reinterpret_cast<GSHandle*>(&poly.pends));
        EXPECT_EQ(HostEmu::LiveHandleCount(), handles) << "every handle belongs to the caller";
    }
}

// A polygon queued with arc edges (angles per queued point, the last one for the closing edge).
HostUI::InputAction Drawn(bool close, std::vector<API_Coord3D> points, std::vector<double> arcs)
{
    // The angle at index i belongs to the edge that ends at queued point i; index 0 is the edge
    // from the start coordinate. Callers pass either one more angle than points, or none for
    // straight edges.
    HostUI::InputAction a;
    a.kind = HostUI::InputAction::Poly;
    a.closePoly = close;
    a.points = std::move(points);
    a.arcs = std::move(arcs);
    return a;
}

// Plain copies of what the input returned, so the handles can be freed before a test looks at the
// result. After a failed call nCoords stays 0 and arcs stays empty.
struct PolyResult {
    GSErrCode err = NoError;
    Int32 nCoords = 0;
    std::vector<API_PolyArc> arcs;
};

// Runs one polygon input on the answer already queued. The start coordinate is left at its
// default, which the callers' expected vertices count as vertex 1.
PolyResult RunPoly(Int32 method, bool arcsAllowed)
{
    API_GetPolyType poly;
    poly.method = method;
    poly.arcsAllowed = arcsAllowed;
    PolyResult r;
    r.err = ACAPI_Interface(APIIo_GetPolyID, &poly);
    if (r.err != NoError) return r;
    r.nCoords = poly.nCoords;
    // The arc handle holds exactly nArcs entries with no unused first slot, unlike the
    // coordinates. The entries are zero-based even though the vertex indices inside them are
    // one-based.
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(poly.parcs)), static_cast<GSSize>(poly.nArcs * sizeof(API_PolyArc)));
    // Copied before the handles are killed, because the source memory goes with them. The handle
    // is dereferenced even when there are no arcs, so the host has to supply one in that case too.
    r.arcs.assign(*poly.parcs, *poly.parcs + poly.nArcs);
    BMKillHandle(reinterpret_cast<GSHandle*>(&poly.coords));
    BMKillHandle(reinterpret_cast<GSHandle*>(&poly.parcs));
    BMKillHandle(reinterpret_cast<GSHandle*>(&poly.pends));
    return r;
}

TEST_F(Input, PolygonInputReturnsTheArcEdgesAsOneBasedVertexPairs)
{
    // With the start coordinate as vertex 1, a is vertex 2, b is vertex 3 and the closing vertex
    // is 4. Angles {0, 1.5, -0.5} therefore give arcs 2-3 and 3-4, and the straight edge 1-2 gives
    // no entry.
    const API_Coord3D a{4, 0, 0}, b{4, 3, 0}, start{0, 0, 0};
    // In the repeated-click case the points a, a, b carry angles {0, 0, 1.5, 0}. Dropping the
    // second a must not shift the angles: 1.5 stays with the edge into b, which is 2-3. The last
    // case closes an open polyline by clicking its start, so its third angle lands on edge 3-4.
    struct Case {
        const char* what;
        HostUI::InputAction drawn;
        Int32 method;
        Int32 nCoords;
        std::vector<API_PolyArc> arcs;
    } cases[] = {
        {"arc to the second point and a closing arc", Drawn(true, {a, b}, {0, 1.5, -0.5}), APIPolyGetMethod_Polygon, 4,
         {{2, 3, 1.5}, {3, 4, -0.5}}},
        {"arc from the start coordinate of an open polyline", Drawn(false, {a, b}, {2.0, 0, 0}), APIPolyGetMethod_Polyline, 3,
         {{1, 2, 2.0}}},
        {"a repeated click is one vertex: the arc keeps its edge", Drawn(true, {a, a, b}, {0, 0, 1.5, 0}),
         APIPolyGetMethod_Polygon, 4, {{2, 3, 1.5}}},
        {"a polyline the user closes on its start, through an arc", Drawn(false, {a, b, start}, {0, 0, 1.0, 0}),
         APIPolyGetMethod_Polyline, 4, {{3, 4, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostUI::QueueInput(c.drawn);
        PolyResult r = RunPoly(c.method, true);
        ASSERT_EQ(r.err, NoError);
        EXPECT_EQ(r.nCoords, c.nCoords);
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(r.arcs.size(), c.arcs.size());
        for (std::size_t i = 0; i < c.arcs.size(); ++i) {
            EXPECT_EQ(r.arcs[i].begIndex, c.arcs[i].begIndex);
            EXPECT_EQ(r.arcs[i].endIndex, c.arcs[i].endIndex);
            EXPECT_DOUBLE_EQ(r.arcs[i].arcAngle, c.arcs[i].arcAngle);
        }
    }
}

// What the script queues and what the add-on asks for must fit; outside strict mode the host answers as
// a real input would (straight edges, a closed polygon) or refuses an unknown method without using the
// queued answer.
TEST_F(Input, PolygonInputMisusesFailInStrictModeAndAreMendedOtherwise)
{
    // Two points plus the start make a closed polygon of 4 vertices, which is the count expected
    // in each mended case.
    const API_Coord3D a{4, 0, 0}, b{4, 3, 0};
    // err and nCoords are the answers with strict mode off; with it on, every case must throw. In
    // the case of two clicks on one point, the angle 1.5 belongs to an edge of no length. That
    // edge goes with the repeated vertex, so 4 vertices and no arcs remain.
    struct Case {
        const char* what;
        HostUI::InputAction drawn;
        Int32 method;
        bool arcsAllowed;
        GSErrCode err;
        Int32 nCoords;
    } cases[] = {
        {"an arc into an input of straight edges", Drawn(true, {a, b}, {0, 1.5, 0}), APIPolyGetMethod_Polygon, false, NoError, 4},
        {"an open polyline into a polygon input", Drawn(false, {a, b}, {}), APIPolyGetMethod_Polygon, false, NoError, 4},
        {"an arc between two clicks on one point", Drawn(true, {a, a, b}, {0, 1.5, 0, 0}), APIPolyGetMethod_Polygon, true,
         NoError, 4},
        {"an unknown input method", Drawn(true, {a, b}, {}), 1, false, APIERR_BADPARS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed on each pass, because the loop body ends with strict mode off.
        HostEmu::SetStrict(true);
        HostUI::QueueInput(c.drawn);
        EXPECT_THROW(RunPoly(c.method, c.arcsAllowed), HostEmu::StrictViolation);
        EXPECT_FALSE(HostUI::IsInputRunning());
        // Discards whatever the throwing run left queued, so the second run answers from its own
        // copy and the pending count below is exact.
        HostUI::ClearInputs();
        HostEmu::SetStrict(false);
        HostUI::QueueInput(c.drawn);
        PolyResult r = RunPoly(c.method, c.arcsAllowed);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.nCoords, c.nCoords);
        // Holds for all the cases: an arc that does not fit is straightened, not passed on, and a
        // refused call returns nothing.
        EXPECT_TRUE(r.arcs.empty());
        EXPECT_EQ(HostUI::PendingInputs(), c.err == NoError ? 0u : 1u) << "a refused call leaves the answer queued";
        HostUI::ClearInputs();
    }
}

// Opening and closing the process window each write one line to its log, and the opening line
// carries the title and the phase count. The last check shows that an unknown code throws, which
// the byte-order test below relies on.
TEST_F(Input, RubberLinesAndProcessWindowAreRecorded)
{
    API_RubberLineType line;
    line.c2 = API_Coord3D{1, 2, 3};
    line.drawMode = 2;
    EXPECT_EQ(ACAPI_Interface(APIIo_DrawRubberLineID, &line), NoError);
    EXPECT_EQ(HostUI::RubberLines().size(), 1u);
    GS::UniString title("Tervalon Add-On");
    Int32 phases = 4;
    EXPECT_EQ(ACAPI_Interface(APIIo_InitProcessWindowID, &title, &phases), NoError);
    EXPECT_EQ(ACAPI_Interface(APIIo_CloseProcessWindowID), NoError);
    ASSERT_EQ(HostUI::ProcessWindowLog().size(), 2u);
    EXPECT_EQ(HostUI::ProcessWindowLog()[0], "IPWD \"Tervalon Add-On\" 4");
    EXPECT_THROW(ACAPI_Interface(FourCC("XXXX")), HostEmu::StrictViolation);
}

// Every interface code, spelled straight and byte-reversed, is the same call: the same answer, the same
// lines in the host log and the call log (an unknown code would fail in strict mode).
TEST_F(Input, EveryInterfaceCodeAnswersInBothByteOrders)
{
    const API_InterfaceID registered = FourCC("TSTA");
    // Stands for a call the host does not know by itself. The handler reads its first parameter,
    // so the reply depends on the pointer arriving intact.
    HostUI::RegisterInterfaceCall(registered, [](void* p1, void*, void*) -> GSErrCode {
        return *static_cast<Int32*>(p1) == 7 ? NoError : APIERR_BADPARS;
    });
    // Frees the three handles an input returns, since they belong to the caller.
    auto killPoly = [](API_GetPolyType& p) {
        BMKillHandle(reinterpret_cast<GSHandle*>(&p.coords));
        BMKillHandle(reinterpret_cast<GSHandle*>(&p.parcs));
        BMKillHandle(reinterpret_cast<GSHandle*>(&p.pends));
    };
    // The code is a parameter so that the same body runs with both spellings. Each body queues the
    // input it needs and uses it up, which is why nothing may be pending after a row.
    struct Row {
        API_InterfaceID code;
        std::function<GSErrCode(API_InterfaceID)> call;
    } rows[] = {
        {APIIo_GetPointID, [](API_InterfaceID c) {
             HostUI::QueueInput(Click(1, 2));
             API_GetPointType pt;
             return ACAPI_Interface(c, &pt);
         }},
        {APIIo_GetLineID, [](API_InterfaceID c) {
             HostUI::QueueInput(Click(1, 2));
             API_GetLineType lt;
             return ACAPI_Interface(c, &lt);
         }},
        {APIIo_GetPolyID, [&](API_InterfaceID c) {
             HostUI::QueueInput(Drawn(true, {API_Coord3D{4, 0, 0}, API_Coord3D{4, 3, 0}}, {}));
             API_GetPolyType poly;
             GSErrCode err = ACAPI_Interface(c, &poly);
             killPoly(poly);
             return err;
         }},
        {APIIo_CancelInputID, [](API_InterfaceID c) { return ACAPI_Interface(c); }},
        {APIIo_DrawRubberLineID, [](API_InterfaceID c) {
             API_RubberLineType line;
             line.c2 = API_Coord3D{1, 2, 3};
             return ACAPI_Interface(c, &line);
         }},
        {APIIo_InitNeigFilterID, [](API_InterfaceID c) {
             API_NeigFilter f;
             Int32 mode = APINeigFilter_Init_Empty;
             return ACAPI_Interface(c, &f, &mode);
         }},
        {APIIo_SetNeigFilterID, [](API_InterfaceID c) {
             API_NeigFilter f;
             // Id 42 is bit 10 of the second 32-bit word, since 42 = 32 + 10. The comparison is
             // for equality, so any other bit set in that word counts as an error.
             API_NeigID id = static_cast<API_NeigID>(42);
             GSErrCode err = ACAPI_Interface(c, &f, &id);
             return err == NoError && f.bits[1] == (1u << 10) ? NoError : APIERR_GENERAL;
         }},
        {APIIo_SetUserControlCallbackID, [](API_InterfaceID c) { return ACAPI_Interface(c, nullptr); }},
        {APIIo_InitProcessWindowID, [](API_InterfaceID c) {
             GS::UniString title("Tervalon Add-On");
             Int32 phases = 4;
             return ACAPI_Interface(c, &title, &phases);
         }},
        {APIIo_SetNextProcessPhaseID, [](API_InterfaceID c) {
             GS::UniString text("Reading");
             Int32 max = 10;
             return ACAPI_Interface(c, &text, &max);
         }},
        {APIIo_SetProcessValueID, [](API_InterfaceID c) {
             Int32 v = 3;
             return ACAPI_Interface(c, &v);
         }},
        {APIIo_CloseProcessWindowID, [](API_InterfaceID c) { return ACAPI_Interface(c); }},
        {APIIo_IsProcessCanceledID, [](API_InterfaceID c) { return ACAPI_Interface(c); }},
        {registered, [](API_InterfaceID c) {
             Int32 seven = 7;
             return ACAPI_Interface(c, &seven);
         }},
    };
    // The call log is compared below, so recording has to be on before the first row runs. It is
    // turned off again at the end because the setting is global.
    HostEmu::SetCallLogging(true);
    for (const Row& row : rows) {
        // Swaps all four bytes: \"TSTA\" becomes \"ATST\".
        const API_InterfaceID reversed = __builtin_bswap32(row.code);
        // Reads the code from its highest byte down, to name the row in failure messages.
        const std::string name{static_cast<char>(row.code >> 24), static_cast<char>(row.code >> 16),
                               static_cast<char>(row.code >> 8), static_cast<char>(row.code)};
        SCOPED_TRACE(name);
        std::vector<std::string> logs[2], calls[2];
        GSErrCode err[2];
        for (int i = 0; i < 2; ++i) {
            // Both logs are emptied before each spelling. Otherwise the second snapshot would also
            // contain the first call's lines and never match.
            HostEmu::ClearLog();
            HostEmu::ClearCallLog();
            err[i] = row.call(i == 0 ? row.code : reversed);
            logs[i] = HostEmu::LogLines();
            calls[i] = HostEmu::CallLog();
        }
        EXPECT_EQ(err[1], err[0]);
        EXPECT_EQ(logs[1], logs[0]);
        EXPECT_EQ(calls[1], calls[0]);
        EXPECT_EQ(HostUI::PendingInputs(), 0u);
    }
    HostEmu::SetCallLogging(false);
}

// ---- the open dialog's panel -------------------------------------------------------------------------------

// Observes the import panel 32512 as the add-on does: the panel's opening, close request and close, the
// separator pop-up (2) and the separator text (3).
struct PanelProbe : DG::PanelObserver, DG::PopUpObserver, DG::TextEditBaseObserver {
    // A single log for the panel and both items, so the tests check the order of events across
    // them and not only that each one arrived.
    std::vector<std::string> log;
    // The answer given to a close request. False refuses it.
    bool accept = true;
    void PanelOpened(const DG::PanelOpenEvent&) override { log.push_back("opened"); }
    void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override
    {
        log.push_back("close requested");
        *accepted = accept;
    }
    void PanelClosed(const DG::PanelCloseEvent&) override { log.push_back("closed"); }
    void PopUpChanged(const DG::PopUpChangeEvent& ev) override
    {
        // The cast relies on the probe being attached to no pop-up source other than a DG::PopUp.
        // The recorded value is the item selected after the change.
        log.push_back("pop-up " + std::to_string(ev.source->GetId()) + " = " +
                      std::to_string(static_cast<DG::PopUp*>(ev.source)->GetSelectedItem()));
    }
    void TextEditChanged(const DG::TextEditChangeEvent& ev) override
    {
        log.push_back("text " + std::to_string(ev.source->GetId()) + " = " +
                      static_cast<DG::TextEdit*>(ev.source)->GetText().ToUtf8());
    }
};

// Runs the dialog once per outcome and compares the whole event log. A chosen file first raises a
// close request, which the panel may refuse; a cancel closes the panel without asking it.
TEST(FileDialog, TheImportPanelHearsItsOpeningTheUsersChangesAndItsClose)
{
    HostEmu::SetStrict(true);
    HostUI::SetResourceFolder(TERVALON_SOURCE_DIR "/resources");
    // Plays the user's part while the dialog is open. It is handed over with the queued answer
    // because Invoke does not return until the dialog has ended.
    auto edit = [](short panel) {
        HostUI::SelectPopup(panel, 2, 3);
        HostUI::TypeText(panel, 3, "|");
    };
    struct Case {
        const char* name;
        bool cancel;
        bool accept;  // the panel's answer to the close request
        bool chosen;
        std::vector<std::string> log;
    };
    // When the panel refuses the close request, the log is the same as for a chosen file, closing
    // included. Only the outcome differs: Invoke returns false and nothing is selected.
    const Case cases[] = {
        {"chosen", false, true, true, {"opened", "pop-up 2 = 3", "text 3 = |", "close requested", "closed"}},
        {"the panel keeps the dialog open", false, false, false, {"opened", "pop-up 2 = 3", "text 3 = |", "close requested", "closed"}},
        {"cancelled", true, true, false, {"opened", "pop-up 2 = 3", "text 3 = |", "closed"}}};
    for (const Case& c : cases) {
        // Clears the dialogs recorded by the previous case, so the entry checked below is this
        // case's own.
        HostUI::Reset();
        DG::FileDialog dialog(DG::FileDialog::OpenFile);
        dialog.SetTitle(GS::UniString("Import points"));
        DG::SystemDialogPanel panel(dialog, ACAPI_GetOwnResModule(), 32512);
        ASSERT_TRUE(panel.IsValid()) << c.name;
        DG::PopUp separator(panel, 2);
        DG::TextEdit other(panel, 3);
        PanelProbe probe;
        probe.accept = c.accept;
        // Observers are attached before Invoke, or the opening event would be missed.
        panel.Attach(probe);
        separator.Attach(probe);
        other.Attach(probe);
        HostUI::FileAnswer answer;
        answer.cancel = c.cancel;
        answer.path = "/survey/points.csv";
        answer.panelActions = edit;
        HostUI::QueueFileAnswer(answer);
        EXPECT_EQ(dialog.Invoke(), c.chosen) << c.name;
        EXPECT_EQ(probe.log, c.log) << c.name;
        EXPECT_EQ(dialog.GetSelectionCount(), c.chosen ? 1u : 0u) << c.name;
        ASSERT_EQ(HostUI::FileDialogs().size(), 1u) << c.name;
        EXPECT_EQ(HostUI::FileDialogs()[0].panels, std::vector<short>{32512}) << c.name;
        EXPECT_EQ(HostUI::FileDialogs()[0].result, c.chosen ? "/survey/points.csv" : "") << c.name;
        // Changes from code reach no observer.
        probe.log.clear();
        separator.SelectItem(1);
        other.SetText(GS::UniString("x"));
        EXPECT_TRUE(probe.log.empty()) << c.name;
    }
    HostUI::Reset();
}

// ---- resources ------------------------------------------------------------------------------------------

TEST(Resources, EveryDialogAndStringListOfTheAddOnLoads)
{
    HostEmu::SetStrict(true);
    HostUI::SetResourceFolder(TERVALON_SOURCE_DIR "/resources");
    // Each id must resolve to a layout with a positive width.
    const short dialogs[] = {32407, 32410, 32420, 32426, 32427, 32430, 32431, 32432, 32433, 32435, 32436,
                             32437, 32438, 32439, 32440, 32441, 32442, 32443, 32465, 32466, 32467, 32468,
                             32469, 32470, 32471, 32472, 32473, 32474, 32475, 32512, 32520, 32521, 32522,
                             32523, 32579};
    for (short id : dialogs) {
        const HostUI::DialogResource* r = HostUI::FindDialogResource(id);
        ASSERT_NE(r, nullptr) << id;
        EXPECT_GT(r->width, 0) << id;
    }
    // count is the exact length of the list. The string at count must exist and the one after it
    // must not, so adding or removing a string means changing the number here too.
    struct Need {
        short list, count;
    };
    for (Need n : {Need{32542, 2}, Need{32550, 103}, Need{32551, 9}, Need{32555, 3}, Need{32560, 9}, Need{32570, 20},
                   Need{32571, 9}, Need{32572, 1}, Need{32580, 4}, Need{32513, 9}}) {
        EXPECT_TRUE(HostUI::ResourceString(n.list, n.count).has_value()) << n.list;
        EXPECT_FALSE(HostUI::ResourceString(n.list, static_cast<short>(n.count + 1)).has_value()) << n.list;
    }
    // Every index the add-on uses from the alert and prompt list has a written text, not a filler.
    std::vector<short> used{1};
    for (short i = 3; i <= 15; ++i) used.push_back(i);
    for (short i : {24, 25, 26, 27, 28, 30, 33, 36, 37, 38}) used.push_back(i);
    for (short i = 41; i <= 103; ++i)
        if (i != 94) used.push_back(i);
    for (short i : used) {
        auto text = HostUI::ResourceString(32550, i);
        ASSERT_TRUE(text.has_value()) << i;
        // Filler strings are recognised by this phrase, so a real text must not contain it.
        EXPECT_EQ(text->find("Tervalon message"), std::string::npos) << "32550 #" << i << ": " << *text;
    }
    // Layout facts the add-on measures.
    EXPECT_EQ(HostUI::FindDialogResource(32426)->items[5].left, 124);
    EXPECT_EQ(HostUI::FindDialogResource(32430)->items[6].left, 20);
    EXPECT_EQ(HostUI::FindDialogResource(32407)->items.size(), 48u);
    EXPECT_EQ(HostUI::FindDialogResource(32407)->items[37].type, DG_ITM_POPUPCONTROL);
    // The surface confirmation palette: a prompt, then confirm, close and reject-all buttons.
    const HostUI::DialogResource* confirm = HostUI::FindDialogResource(32466);
    // Stops the test on a different count, because the lines below index up to items[3].
    ASSERT_EQ(confirm->items.size(), 4u);
    EXPECT_EQ(confirm->items[0].type, DG_ITM_STATICTEXT);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(confirm->items[i].type, DG_ITM_BUTTON) << i + 1;

    GS::UniString s;
    EXPECT_TRUE(ACAPI_Resource_GetLocStr(&s, 32550, 3, ACAPI_GetOwnResModule()));
    EXPECT_FALSE(s.IsEmpty());
    // String indices start at 1, so 0 fails. The call must also empty s, which still holds the
    // text of string 3 from the call above.
    EXPECT_FALSE(ACAPI_Resource_GetLocStr(&s, 32550, 0, ACAPI_GetOwnResModule()));
    EXPECT_TRUE(s.IsEmpty());
    // One past the last of the 103 strings gives an empty string, and does not throw although
    // strict mode is on.
    EXPECT_TRUE(RSGetIndString(32550, 104, ACAPI_GetOwnResModule()).IsEmpty());
    // Room for 7 characters and the terminating null, so a longer string 14 comes back as its
    // first 7.
    char buf[8];
    EXPECT_TRUE(RSGetIndString(buf, sizeof buf, 32550, 14, ACAPI_GetOwnResModule()));
    EXPECT_EQ(std::string(buf).size(), 7u) << "cut to the buffer";
}

TEST(Resources, MalformedLayoutIsRefusedLoudly)
{
    // With strict mode off a refused layout shows as a null pointer, which is what the checks
    // below look for.
    HostEmu::SetStrict(false);
    std::string dir = testing::TempDir() + "/tv_res";
    std::filesystem::create_directories(dir + "/dialogs");
    {
        // Three separate faults: an item list that starts at number 2, an unknown item type, and
        // text that is not JSON. Each stream is a temporary that closes at the end of its
        // statement, so the files are complete before the host reads them.
        std::ofstream(dir + "/dialogs/100.json") << R"({"id": 100, "items": [{"n": 2, "type": "button", "rect": [0,0,1,1]}]})";
        std::ofstream(dir + "/dialogs/101.json") << R"({"id": 101, "items": [{"n": 1, "type": "bogus", "rect": [0,0,1,1]}]})";
        std::ofstream(dir + "/dialogs/102.json") << "{ not json";
    }
    HostUI::SetResourceFolder(dir);
    EXPECT_EQ(HostUI::FindDialogResource(100), nullptr);
    EXPECT_EQ(HostUI::FindDialogResource(101), nullptr);
    EXPECT_EQ(HostUI::FindDialogResource(102), nullptr);
    // The strict flag and the resource folder are global, so both are put back for the tests that
    // follow.
    HostEmu::SetStrict(true);
    HostUI::SetResourceFolder(TERVALON_SOURCE_DIR "/resources");
}

TEST(Resources, AnItemShowsTheHelpTextOfItsHelpIndex)
{
    std::string dir = testing::TempDir() + "/tv_help";
    std::filesystem::create_directories(dir + "/dialogs");
    {
        // The three shapes help may take: a single text, a list of texts, and none at all.
        std::ofstream(dir + "/dialogs/110.json") << R"({"id": 110, "kind": "palette", "items": [
            {"n": 1, "type": "iconbutton", "rect": [0,0,1,1], "help": "Hides the lines"},
            {"n": 2, "type": "iconbutton", "rect": [0,0,1,1], "help": ["Show the texts", "Hide the texts"]},
            {"n": 3, "type": "iconbutton", "rect": [0,0,1,1]}]})";
        std::ofstream(dir + "/dialogs/111.json") << R"({"id": 111, "items": [{"n": 1, "type": "button", "rect": [0,0,1,1], "help": 5}]})";
    }
    HostUI::SetResourceFolder(dir);
    // Off only for the lookup of layout 111, whose numeric help must be refused with a null
    // pointer. Everything after it runs strict.
    HostEmu::SetStrict(false);
    EXPECT_EQ(HostUI::FindDialogResource(111), nullptr) << "a help that is no text";
    HostEmu::SetStrict(true);
    // Help texts are read from the state of an open dialog, so the palette has to be opened first.
    // The callback does nothing, and the returned id addresses the dialog in the calls below.
    const short id = DGModelessInit(1, 110, 1, [](short, short, short, DGUserData, DGMessageData) -> short { return 0; }, 0);
    ASSERT_NE(id, 0);
    // Reads the state afresh on each call, so a change of help index is seen at once.
    auto help = [&](short item) {
        HostUI::ItemState st;
        EXPECT_TRUE(HostUI::GetItemState(id, item, &st));
        return st.helpText;
    };
    // Without a help index an item shows its first text; with one, the text of that index, none past the last.
    EXPECT_EQ(help(1), "Hides the lines");
    EXPECT_EQ(help(2), "Show the texts");
    EXPECT_EQ(help(3), "");
    // Help indices count from 1, so 2 picks the second text of item 2.
    DGSetItemHelpIndex(id, 2, 2);
    EXPECT_EQ(help(2), "Hide the texts");
    DGSetItemHelpIndex(id, 2, 1);
    EXPECT_EQ(help(2), "Show the texts");
    // Item 1 has a single text, so index 2 lies past the end and gives an empty string, not the
    // first text again.
    DGSetItemHelpIndex(id, 1, 2);
    EXPECT_EQ(help(1), "");
    HostUI::Reset();
    HostUI::SetResourceFolder(TERVALON_SOURCE_DIR "/resources");
}

}  // namespace
