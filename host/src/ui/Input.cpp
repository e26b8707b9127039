// ACAPI_Interface: point, line and polygon input answered from the queue of user actions, rubber
// lines, the snap filter, layer user controls and the process window.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>

#include "HostEmu.hpp"
#include "UIState.hpp"

using namespace HostUI::detail;

namespace HostUI {
namespace {

// Plays the user's part for an add-on: calls that ask for a point, line or polygon are answered at
// once from a queue of prepared actions. ACAPI_Interface looks for a registered handler, then
// falls back to BuiltinCall, which passes input requests to GetPoint, GetLine or GetPoly. Those
// take actions through NextAnswer until one answers, call the rubber-line callback, fill the
// caller's structure and append a record. Everything shares the one InputState returned by In(). A
// cancel is only a flag in it, raised while add-on code runs inside a waiting input and noticed by
// the waiting loop.
struct InputState {
    std::deque<InputAction> queue;  // taken from the front: a script may queue a whole survey of clicks
    // True for the lifetime of a RunningGuard. An input requested while it is set is refused, so
    // inputs do not nest.
    bool running = false;
    // Raised by CancelInput only while an input runs; NextAnswer looks at it before it takes each
    // action.
    bool cancelRequested = false;
    // Gets an entry when an input completes or is cancelled. A refused request or one with bad
    // parameters leaves none.
    std::vector<InputRecord> records;
    std::vector<API_RubberLineType> rubberLines;
    // Optional. GetPoint asks it for the element under a click that names none itself.
    HitTest hitTest;
    // Optional. Supplies a neig id for an element whose id is still 0 after the click and the hit
    // test.
    NeigOfElement neigOf;
    std::vector<std::string> process;
    // Handlers by call code. They are looked up before the built-in calls, and ResetInputs leaves
    // them in place.
    std::map<API_InterfaceID, InterfaceCall> calls;
    std::vector<std::pair<short, short>> layerControls;  // (dialog id, item)
};

InputState& In()
{
    // Built on the first call, so code that registers handlers during static initialisation also
    // finds a constructed object.
    static InputState s;
    return s;
}

std::string Code(API_InterfaceID c)
{
    // The highest byte becomes the first character: 0x494E4341 gives "INCA".
    std::string s(4, ' ');
    s[0] = static_cast<char>(c >> 24);
    s[1] = static_cast<char>(c >> 16);
    s[2] = static_cast<char>(c >> 8);
    s[3] = static_cast<char>(c);
    return s;
}

// Runs while an input waits: user actions, cursor moves. Returns the action that answers the input
// (a click, a polygon or a cancel) or nullopt when the input was cancelled by "INCA" or has no answer.
std::optional<InputAction> NextAnswer(const char* what, RubberLineInfoProc rubber)
{
    auto& in = In();
    for (;;) {
        // Tested at the top of each round, so a cancel raised by the previous action or by the
        // rubber callback ends the wait before another action is taken. The actions left in the
        // queue stay there for the next input.
        if (in.cancelRequested) return std::nullopt;
        // Nothing can arrive from outside while this loop runs, so waiting on an empty queue would
        // never end. Outside strict mode the input counts as cancelled.
        if (in.queue.empty()) {
            std::string msg = std::string("the add-on asks for ") + what + " but no input is queued";
            HostEmu::Violation(msg);  // throws in strict mode
            HostEmu::Warning(msg + "; cancelled");
            return std::nullopt;
        }
        // Taken out of the queue before it is used: the action may itself queue more input or
        // clear the queue, which must not touch the entry being run.
        InputAction a = std::move(in.queue.front());
        in.queue.pop_front();
        switch (a.kind) {
            case InputAction::Action:
                // This may call ACAPI_Interface again. The running flag is still set then, so
                // "INCA" takes effect, while a further point, line or polygon request is refused.
                if (a.action) a.action();
                continue;
            case InputAction::Move:
                // A move only feeds the callback and does not answer the input; without a callback
                // it is used up with no effect.
                if (rubber) {
                    API_RubberLineInfo info;
                    info.actCoord = a.pos;
                    rubber(&info);
                }
                continue;
            case InputAction::Cancel: return std::nullopt;
            // Clicks and polygons go back as they are. The caller checks whether the kind fits
            // what it asked for.
            default: return a;
        }
    }
}

// Ties both flags to a scope, so they are reset on each return path and also when a strict-mode
// violation throws out of an input.
struct RunningGuard {
    RunningGuard()
    {
        In().running = true;
        In().cancelRequested = false;
    }
    ~RunningGuard()
    {
        In().running = false;
        In().cancelRequested = false;
    }
};

// Reports a position of the final answer to the callback, so the add-on sees the cursor arrive
// there before the input returns.
void MoveCursor(RubberLineInfoProc rubber, const API_Coord3D& pos)
{
    if (!rubber) return;
    API_RubberLineInfo info;
    info.actCoord = pos;
    rubber(&info);
}

// Waits for a click, then settles which element was hit: the one named by the click, else the one
// found by the hit test, else none.
GSErrCode GetPoint(API_GetPointType* pt, RubberLineInfoProc rubber)
{
    if (!pt) return APIERR_BADPARS;
    auto& in = In();
    InputRecord rec{"IPOI", pt->prompt.ToUtf8(), false};
    // Must come before the RunningGuard is created. A guard made by a refused inner request would
    // clear the running flag of the outer input when it is destroyed.
    if (in.running) {
        HostEmu::Log("point input refused: another input is running");
        return APIERR_REFUSEDCMD;
    }
    RunningGuard guard;
    if (!rec.prompt.empty()) HostEmu::Log("prompt: " + rec.prompt);
    auto a = NextAnswer("a point", rubber);
    // No answer and an answer of the wrong kind both end as a cancel. A wrong polygon has already
    // left the queue by now, so the next input does not meet it again.
    if (!a || a->kind != InputAction::Click) {
        if (a && a->kind == InputAction::Poly) HostEmu::Violation("a polygon was queued but the add-on asks for a point");
        rec.cancelled = true;
        In().records.push_back(rec);
        HostEmu::Log("point input cancelled");
        return APIERR_CANCEL;
    }
    API_Coord3D pos = a->pos;
    MoveCursor(rubber, pos);
    pt->pos = pos;
    // Reset first, so that a click on empty space does not leave the element of an earlier call in
    // the caller's structure.
    pt->neig = API_Neig{};
    API_Guid guid = a->element;
    Int32 neigId = a->neigId;
    // An element set in the queued click wins over the hit test. The test may fill both the guid
    // and the neig id.
    if (IsNullGuid(guid) && a->autoHit && In().hitTest) In().hitTest(pos, &guid, &neigId);
    if (!IsNullGuid(guid)) {
        // A neig id of 0 counts as not given; one set by the click or the hit test is kept.
        if (neigId == 0 && In().neigOf) neigId = In().neigOf(guid);
        pt->neig.guid = guid;
        pt->neig.neigID = static_cast<API_NeigID>(neigId);
    }
    In().records.push_back(rec);
    char buf[128];
    std::snprintf(buf, sizeof buf, "point input: %.4f %.4f %.4f", pos.x, pos.y, pos.z);
    HostEmu::Log(buf + (IsNullGuid(guid) ? std::string() : " on " + APIGuidToString(guid).ToUtf8()));
    return NoError;
}

// Follows the same steps as GetPoint, but the start comes from the caller, one click gives the end
// point, and no element is looked up.
GSErrCode GetLine(API_GetLineType* lt, RubberLineInfoProc rubber)
{
    if (!lt) return APIERR_BADPARS;
    auto& in = In();
    InputRecord rec{"ILIN", lt->prompt.ToUtf8(), false};
    // Refused before the guard exists, for the same reason as in GetPoint: the outer input must
    // keep its running flag.
    if (in.running) {
        HostEmu::Log("line input refused: another input is running");
        return APIERR_REFUSEDCMD;
    }
    RunningGuard guard;
    if (!rec.prompt.empty()) HostEmu::Log("prompt: " + rec.prompt);
    auto a = NextAnswer("a line", rubber);
    if (!a || a->kind != InputAction::Click) {
        if (a && a->kind == InputAction::Poly) HostEmu::Violation("a polygon was queued but the add-on asks for a line");
        rec.cancelled = true;
        In().records.push_back(rec);
        HostEmu::Log("line input cancelled");
        return APIERR_CANCEL;
    }
    API_Coord3D pos = a->pos;
    // A click without its own height stays level with the start: from a start at z 3, a click at x
    // 5, y 2 ends the line at (5, 2, 3).
    if (!a->hasZ) pos.z = lt->startCoord.z;
    MoveCursor(rubber, pos);
    lt->pos = pos;
    In().records.push_back(rec);
    char buf[160];
    std::snprintf(buf, sizeof buf, "line input: %.4f %.4f %.4f -> %.4f %.4f %.4f", lt->startCoord.x, lt->startCoord.y,
                  lt->startCoord.z, pos.x, pos.y, pos.z);
    HostEmu::Log(buf);
    return NoError;
}

// Compares in plan only, within 1e-9 for x and y. Points that differ just in height, such as (1,
// 2, 0) and (1, 2, 3), count as the same vertex.
bool Same(const API_Coord3D& a, const API_Coord3D& b)
{
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

// The drawn vertices of a polygon input: the start coordinate, then the queued points, with the signed
// angle of the edge that ends at each vertex (0 straight; the first vertex has none).
struct DrawnPoly {
    std::vector<API_Coord3D> pts;
    // Runs parallel to pts and must grow with it: angles[i] belongs to the edge from pts[i - 1] to
    // pts[i].
    std::vector<double> angles;
};

// Builds what the user drew for the input `pt`: consecutive repeats are one vertex, an arc needs two
// different ends, a polygon input closes the list, arcs come only where the input allows them.
// Misuses are reported (strict mode throws); otherwise the host goes on as a real input would.
DrawnPoly Draw(const API_GetPolyType& pt, const InputAction& a)
{
    // The arcs list may be shorter than the points; edges without an entry are straight. Entry i
    // belongs to the edge that ends at queued point i, and the entry after the last point belongs
    // to the closing edge.
    auto arcOf = [&a](std::size_t i) { return i < a.arcs.size() ? a.arcs[i] : 0.0; };
    DrawnPoly d;
    // The start coordinate is always the first vertex, so a queued first point at the same place
    // is dropped as a repeat.
    d.pts.push_back(pt.startCoord);
    d.angles.push_back(0.0);
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        // Compared with the last vertex kept, not with the previous queued point. From start
        // (0,0), the points (0,0), (4,0), (4,3) leave three vertices, and closing adds (0,0) as
        // the fourth.
        if (!Same(a.points[i], d.pts.back())) {
            d.pts.push_back(a.points[i]);
            d.angles.push_back(arcOf(i));
        } else if (arcOf(i) != 0.0) {
            HostEmu::Violation("an arc edge of the polygon input needs two different end points; drawn straight");
        }
    }
    bool close = a.closePoly;
    // Only the polygon method forces closing; a polyline input keeps what the queued action says.
    if (!close && pt.method == APIPolyGetMethod_Polygon) {
        HostEmu::Violation("an open polyline was queued but the add-on asks for a polygon; the host closes it");
        close = true;
    }
    // With three queued points this reads arcs[3]. The index counts queued points, including any
    // that were dropped as repeats.
    const double closingArc = arcOf(a.points.size());
    // With fewer than three vertices there is no area to close. The list stays short, and GetPoly
    // turns it down by its vertex count.
    if (close && d.pts.size() >= 3) {
        if (!Same(d.pts.back(), d.pts.front())) {
            d.pts.push_back(d.pts.front());
            d.angles.push_back(closingArc);
        } else if (closingArc != 0.0) {
            HostEmu::Violation("the queued polygon ends on its first vertex: no closing edge for its arc");
        }
    }
    const bool anyArc = std::any_of(d.angles.begin(), d.angles.end(), [](double x) { return x != 0.0; });
    if (anyArc && !pt.arcsAllowed) {
        HostEmu::Violation("an arc was queued but the add-on's polygon input takes straight edges only");
        // The vertices stay and only the bends are removed, so the input goes on with the same
        // corners joined by straight edges.
        std::fill(d.angles.begin(), d.angles.end(), 0.0);
    }
    return d;
}

// Turns the queued polygon into vertices with Draw, checks their number, then copies them into
// newly allocated handles numbered from 1 for the caller.
GSErrCode GetPoly(API_GetPolyType* pt, RubberLineInfoProc rubber)
{
    if (!pt) return APIERR_BADPARS;
    auto& in = In();
    InputRecord rec{"IPOL", pt->prompt.ToUtf8(), false};
    if (in.running) {
        HostEmu::Log("polygon input refused: another input is running");
        return APIERR_REFUSEDCMD;
    }
    // Checked before anything is taken from the queue, so a request with a bad method uses up no
    // queued action.
    if (pt->method != APIPolyGetMethod_Polygon && pt->method != APIPolyGetMethod_Polyline) {
        HostEmu::Violation("polygon input: unknown input method " + std::to_string(pt->method));
        return APIERR_BADPARS;
    }
    RunningGuard guard;
    if (!rec.prompt.empty()) HostEmu::Log("prompt: " + rec.prompt);
    auto a = NextAnswer("a polygon", rubber);
    if (!a || a->kind != InputAction::Poly) {
        if (a) HostEmu::Violation("a point was queued but the add-on asks for a polygon");
        rec.cancelled = true;
        In().records.push_back(rec);
        HostEmu::Log("polygon input cancelled");
        return APIERR_CANCEL;
    }
    DrawnPoly d = Draw(*pt, *a);
    const std::vector<API_Coord3D>& pts = d.pts;
    const bool closed = pts.size() >= 4 && Same(pts.back(), pts.front());
    // A polyline request answered by a closing action is held to the polygon rule as well.
    const bool polygon = a->closePoly || pt->method == APIPolyGetMethod_Polygon;
    // The closing vertex repeats the first one and is counted: a triangle has four entries, so
    // fewer than four means fewer than three different corners. An open polyline needs just its
    // two ends.
    if (polygon ? pts.size() < 4 : pts.size() < 2) {
        HostEmu::Violation(polygon ? "a polygon needs at least three different points"
                                   : "a polyline needs at least two different points");
        rec.cancelled = true;
        In().records.push_back(rec);
        return APIERR_CANCEL;
    }
    // Replays the whole outline to the callback, from the start coordinate to the closing vertex,
    // before the result is handed over.
    for (const API_Coord3D& p : pts) MoveCursor(rubber, p);
    Int32 n = static_cast<Int32>(pts.size());
    std::vector<API_PolyArc> arcList;
    // Index k counts from 0 here, while the caller's vertices count from 1. An angle in angles[2]
    // bends the edge between the second and third vertex and is stored as the arc {2, 3, angle}.
    for (Int32 k = 1; k < n; ++k)
        if (double angle = d.angles[static_cast<std::size_t>(k)]; angle != 0.0) arcList.push_back(API_PolyArc{k, k + 1, angle});
    // One entry more than there are vertices, because slot 0 is not a vertex.
    GSHandle coords = BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(API_Coord)));
    GSHandle arcs = BMAllocateHandle(static_cast<GSSize>(arcList.size() * sizeof(API_PolyArc)));
    GSHandle pends = BMAllocateHandle(static_cast<GSSize>(2 * sizeof(Int32)));
    // The caller's structure has not been written yet, so on failure it keeps its old contents,
    // and what was allocated is released here.
    if (!coords || !arcs || !pends) {
        BMKillHandle(&coords);
        BMKillHandle(&arcs);
        BMKillHandle(&pends);
        return APIERR_MEMFULL;
    }
    auto* c = reinterpret_cast<API_Coord*>(*coords);
    // Slot 0 is a zeroed filler; the vertices sit in slots 1 to n.
    c[0] = API_Coord{};
    for (Int32 i = 0; i < n; ++i) c[i + 1] = API_Coord{pts[static_cast<std::size_t>(i)].x, pts[static_cast<std::size_t>(i)].y};
    std::copy(arcList.begin(), arcList.end(), reinterpret_cast<API_PolyArc*>(*arcs));
    auto* pe = reinterpret_cast<Int32*>(*pends);
    // Contour ends as vertex numbers: entry 0 is a filler and entry 1 names the last vertex, n, of
    // the single contour.
    pe[0] = 0;
    pe[1] = n;
    pt->nCoords = n;
    // From here on the handles are reached through the caller's structure, and this code no longer
    // releases them.
    pt->coords = reinterpret_cast<API_Coord**>(coords);
    pt->nArcs = static_cast<Int32>(arcList.size());
    pt->parcs = reinterpret_cast<API_PolyArc**>(arcs);
    pt->pends = reinterpret_cast<Int32**>(pends);
    // Heights are optional and use the same numbering from 1 as coords. If they are not asked for,
    // zCoords is left as the caller passed it.
    if (pt->getZCoords) {
        GSHandle z = BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(double)));
        if (z) {
            auto* zz = reinterpret_cast<double*>(*z);
            zz[0] = 0;
            for (Int32 i = 0; i < n; ++i) zz[i + 1] = pts[static_cast<std::size_t>(i)].z;
        }
        pt->zCoords = reinterpret_cast<double**>(z);
    }
    In().records.push_back(rec);
    std::string line = "polygon input: " + std::to_string(n) + " vertices";
    if (!arcList.empty()) line += ", " + std::to_string(arcList.size()) + (arcList.size() == 1 ? " arc" : " arcs");
    HostEmu::Log(line + (closed ? " (closed)" : ""));
    return NoError;
}

// Only raises the flag; the waiting input ends when control is back in the loop of NextAnswer.
// With no input running there is nothing to cancel, and the call still succeeds.
GSErrCode CancelInput()
{
    if (In().running) {
        In().cancelRequested = true;
        HostEmu::Log("input cancelled by the add-on");
    }
    return NoError;
}

// Keeps a copy of the line and logs it, so that RubberLines() can show later what the add-on asked
// to draw.
GSErrCode DrawRubberLine(const API_RubberLineType* line)
{
    if (!line) return APIERR_BADPARS;
    In().rubberLines.push_back(*line);
    char buf[200];
    std::snprintf(buf, sizeof buf, "DRLI %.4f %.4f %.4f -> %.4f %.4f %.4f mode %d", line->c1.x, line->c1.y, line->c1.z,
                  line->c2.x, line->c2.y, line->c2.z, static_cast<int>(line->drawMode));
    HostEmu::LogCall(buf);
    return NoError;
}

}  // namespace

void QueueInput(const InputAction& action) { In().queue.push_back(action); }
std::size_t PendingInputs() { return In().queue.size(); }

namespace detail {
std::vector<std::string> UnusedInputs()
{
    // Indexed by the action's kind, so the order must match the order of the kinds in InputAction.
    static const char* const kKinds[] = {"input click", "input move", "input cancel", "input action", "input polygon"};
    std::vector<std::string> out;
    // An action's own label is preferred to the general name of its kind.
    for (const InputAction& a : In().queue) out.push_back(a.label.empty() ? kKinds[a.kind] : a.label);
    return out;
}
}  // namespace detail
// Drops only the waiting actions; records, rubber lines and a running input's flags are untouched.
void ClearInputs() { In().queue.clear(); }
void SetHitTest(HitTest hitTest) { In().hitTest = std::move(hitTest); }
void SetNeigOfElement(NeigOfElement fn) { In().neigOf = std::move(fn); }
bool IsInputRunning() { return In().running; }
// A reference to the live list: it grows with later inputs and is emptied by ResetInputs.
const std::vector<InputRecord>& Inputs() { return In().records; }
const std::vector<API_RubberLineType>& RubberLines() { return In().rubberLines; }
const std::vector<std::string>& ProcessWindowLog() { return In().process; }

// A second registration for the same code replaces the first.
void RegisterInterfaceCall(API_InterfaceID code, InterfaceCall handler) { In().calls[code] = std::move(handler); }

// True once a user control call of the layer type has marked the item; an unknown dialog or item
// gives false.
bool IsLayerControl(short dialId, short item)
{
    Dialog* d = Find(dialId);
    if (!d) return false;
    Item* it = FindItem(d, item);
    return it && it->layerControl;
}

namespace detail {
// Clears what one run leaves behind. The hit test, the neig lookup and the registered handlers
// stay, so they need not be set again.
void ResetInputs()
{
    auto& in = In();
    in.queue.clear();
    in.running = false;
    in.cancelRequested = false;
    in.records.clear();
    in.rubberLines.clear();
    in.process.clear();
    in.layerControls.clear();
}
void ResetRecords() {}
}  // namespace detail

}  // namespace HostUI

namespace HostUI {
namespace {

// The interface's own calls (the other host areas register theirs); nullopt for a code it does not know.
std::optional<GSErrCode> BuiltinCall(API_InterfaceID code, void* par1, void* par2)
{
    auto& in = In();
    switch (code) {
        case APIIo_GetPointID:
            HostEmu::LogCall("ACAPI_Interface IPOI");
            // The callback arrives as a plain data pointer, which only reinterpret_cast turns into
            // a function pointer. A null one means that no cursor moves are reported.
            return GetPoint(static_cast<API_GetPointType*>(par1), reinterpret_cast<RubberLineInfoProc>(par2));
        case APIIo_GetLineID:
            HostEmu::LogCall("ACAPI_Interface ILIN");
            return GetLine(static_cast<API_GetLineType*>(par1), reinterpret_cast<RubberLineInfoProc>(par2));
        case APIIo_GetPolyID:
            HostEmu::LogCall("ACAPI_Interface IPOL");
            return GetPoly(static_cast<API_GetPolyType*>(par1), reinterpret_cast<RubberLineInfoProc>(par2));
        case APIIo_CancelInputID: HostEmu::LogCall("ACAPI_Interface INCA"); return CancelInput();
        case APIIo_DrawRubberLineID: return DrawRubberLine(static_cast<const API_RubberLineType*>(par1));
        case APIIo_InitNeigFilterID: {
            auto* f = static_cast<API_NeigFilter*>(par1);
            if (!f) return APIERR_BADPARS;
            *f = API_NeigFilter{};
            // The mode is only logged; the filter is reset in the same way whatever its value.
            const Int32* mode = static_cast<const Int32*>(par2);
            HostEmu::LogCall("ACAPI_Interface INFI " + std::to_string(mode ? *mode : 0));
            return NoError;
        }
        case APIIo_SetNeigFilterID: {
            auto* f = static_cast<API_NeigFilter*>(par1);
            const auto* id = static_cast<const API_NeigID*>(par2);
            if (!f || !id) return APIERR_BADPARS;
            // Made unsigned first, so a negative id becomes a huge number and the one upper check
            // rejects it too.
            auto n = static_cast<UInt32>(*id);
            if (n >= 256) return APIERR_BADPARS;
            // The filter is a bit set in words of 32 bits: id 70 sets bit 6 of word 2. Bits set by
            // earlier calls are kept.
            f->bits[n / 32] |= 1u << (n % 32);
            HostEmu::LogCall("ACAPI_Interface SNFI " + std::to_string(n));
            return NoError;
        }
        case APIIo_SetUserControlCallbackID: {
            const auto* uc = static_cast<const API_UCCallbackType*>(par1);
            if (!uc) return APIERR_BADPARS;
            HostUI::detail::Item* it = HostUI::detail::FindItem(uc->dialogID, uc->itemID);
            if (!it) return APIERR_BADPARS;
            // Only the layer type changes the item; other types are accepted and logged.
            if (uc->type == APIUserControlType_Layer) it->layerControl = true;
            HostEmu::LogCall("ACAPI_Interface SUCC " + std::to_string(uc->type) + " " + std::to_string(uc->itemID));
            return NoError;
        }
        case APIIo_InitProcessWindowID: {
            const auto* title = static_cast<const GS::UniString*>(par1);
            const auto* phases = static_cast<const Int32*>(par2);
            std::string line = "IPWD \"" + (title ? title->ToUtf8() : std::string()) + "\" " +
                               std::to_string(phases ? *phases : 0);
            // Kept in the process list as well as the call log, so ProcessWindowLog() returns the
            // window's calls in order. A missing title or count is written as an empty text or 0.
            in.process.push_back(line);
            HostEmu::LogCall("ACAPI_Interface " + line);
            return NoError;
        }
        case APIIo_SetNextProcessPhaseID: {
            const auto* text = static_cast<const GS::UniString*>(par1);
            const auto* max = static_cast<const Int32*>(par2);
            std::string line = "SPRP \"" + (text ? text->ToUtf8() : std::string()) + "\" " + std::to_string(max ? *max : 0);
            in.process.push_back(line);
            HostEmu::LogCall("ACAPI_Interface " + line);
            return NoError;
        }
        case APIIo_SetProcessValueID: {
            const auto* v = static_cast<const Int32*>(par1);
            std::string line = "SPRV " + std::to_string(v ? *v : 0);
            in.process.push_back(line);
            HostEmu::LogCall("ACAPI_Interface " + line);
            return NoError;
        }
        case APIIo_CloseProcessWindowID:
            in.process.push_back("CPWD");
            HostEmu::LogCall("ACAPI_Interface CPWD");
            return NoError;
        // A fixed answer: neither the queue nor a cancelled input has an influence on it.
        case APIIo_IsProcessCanceledID: return NoError;
        // Tells ACAPI_Interface to go on, first with the other byte order and then with its
        // report.
        default: return std::nullopt;
    }
}

}  // namespace
}  // namespace HostUI

GSErrCode ACAPI_Interface(API_InterfaceID code, void* par1, void* par2, void* par3)
{
    using namespace HostUI;
    // A code spelled in the other byte order names the same call ('ACNI' is "INCA").
    for (const API_InterfaceID c : {code, static_cast<API_InterfaceID>(__builtin_bswap32(code))}) {
        auto custom = In().calls.find(c);
        // A registered handler replaces the built-in call of the same code. Its result is final
        // even when it is an error, and only handlers receive par3.
        if (custom != In().calls.end()) return custom->second(par1, par2, par3);
        if (std::optional<GSErrCode> result = BuiltinCall(c, par1, par2)) return *result;
    }
    // Reached when neither spelling is known; the message shows the code as the caller passed it.
    HostEmu::Violation("ACAPI_Interface: unknown code '" + Code(code) + "'");
    return APIERR_BADPARS;
}
