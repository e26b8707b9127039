// Geometric edits (drag, elevate, mirror, rotate) of elements and the user's operations.
#include <cmath>
#include <functional>

#include "Geometry/Polygons.hpp"
#include "WorldImpl.hpp"

using namespace World;
using namespace World::Impl;

namespace {

// Changes elements the way a user of the host does: dragging, rotating, mirroring, stretching,
// setting parameters, copying, pasting and deleting. For the plain moves, MakeTransform turns the
// edit parameters into a Transform, TransformRecord applies it to a copy of a record, and
// EditRecords stores that copy over the original or inserts it as a new element. Operations that
// change geometry or parameters run inside RunUserOp, which opens a step when none is open. A
// record is replaced in a fixed order: FireBefore, Touch, write, FireAfter.
struct Transform {
    API_EditCmdID kind = 0;
    double dx = 0, dy = 0, dz = 0;
    double ox = 0, oy = 0, cosA = 1, sinA = 0, rot = 0;  // rotation
    double bx = 0, by = 0, ux = 1, uy = 0, axisAng = 0;  // mirror axis

    // Moves a plan point in place; elevating leaves it alone, since that changes heights only.
    void Point(double& x, double& y) const
    {
        switch (kind) {
            case APIEdit_Drag:
                x += dx;
                y += dy;
                break;
            case APIEdit_Rotate: {
                // The offsets from the origin are saved first because y still needs the old x. A
                // quarter turn about (1,0) takes (2,0) to (1,1).
                double rx = x - ox, ry = y - oy;
                x = ox + rx * cosA - ry * sinA;
                y = oy + rx * sinA + ry * cosA;
                break;
            }
            case APIEdit_Mirror: {
                double px = x - bx, py = y - by;
                // The offset's length along the unit axis vector. Twice the projection minus the
                // offset is the mirrored point: on the x axis, (3,2) has t = 3 and becomes (3,-2).
                double t = px * ux + py * uy;
                x = bx + 2 * t * ux - px;
                y = by + 2 * t * uy - py;
                break;
            }
            default: break;
        }
    }
    void Coord(API_Coord& c) const { Point(c.x, c.y); }
    // Angles are in radians. Mirroring reflects a direction about the axis direction, so 30
    // degrees on a vertical axis becomes 2 * 90 - 30 = 150 degrees.
    double Angle(double a) const
    {
        if (kind == APIEdit_Rotate) return a + rot;
        if (kind == APIEdit_Mirror) return 2 * axisAng - a;
        return a;
    }
    // Rotating and mirroring happen in the plan, so they never change a height.
    double Dz() const { return (kind == APIEdit_Drag || kind == APIEdit_Elevate) ? dz : 0.0; }
    bool Mirrors() const { return kind == APIEdit_Mirror; }
};

// Runs f on the entries of type T from number `from` on and writes each one back. Entries are
// copied out and in because the blob holds plain bytes. An absent blob is skipped.
template <class T>
void ForEach(World::Blob& b, size_t from, const std::function<void(T&)>& f)
{
    if (!b.present) return;
    size_t n = b.bytes.size() / sizeof(T);
    for (size_t i = from; i < n; ++i) {
        T v;
        std::memcpy(&v, b.bytes.data() + i * sizeof(T), sizeof(T));
        f(v);
        std::memcpy(b.bytes.data() + i * sizeof(T), &v, sizeof(T));
    }
}

// Applies the transform to the points, arcs and directions in the memo. Elevating needs none of
// this, since these are plan data.
void TransformMemo(ElementRecord& r, const Transform& t)
{
    if (!r.memo || t.kind == APIEdit_Elevate) return;
    // Copies of a record share their memo, so a new one is made. Writing into the old one would
    // also move the original element and clipboard records.
    auto m = std::make_shared<MemoParts>(*r.memo);
    size_t first = r.elem.header.typeID == API_SplineID ? 0 : 1;  // entry 0 of element polygons is no vertex
    ForEach<API_Coord>(m->coords, first, [&](API_Coord& c) { t.Coord(c); });
    // Mirroring reverses the sense of rotation. Without the sign change each curved edge would
    // bulge to the wrong side of its chord.
    if (t.Mirrors()) ForEach<API_PolyArc>(m->parcs, 0, [](API_PolyArc& a) { a.arcAngle = -a.arcAngle; });
    ForEach<API_SplineDir>(m->bezierDirs, 0, [&](API_SplineDir& d) { d.dirAng = t.Angle(d.dirAng); });
    ForEach<API_MeshLevelCoord>(m->meshLevelCoords, 0, [&](API_MeshLevelCoord& c) { t.Point(c.c.x, c.c.y); });
    ForEach<API_Gable>(m->gables, 0, [&](API_Gable& g) {
        t.Point(g.xb, g.yb);
        t.Point(g.xe, g.ye);
    });
    r.memo = m;
}

// Handles what the element itself holds, then the memo. Slabs, meshes, roofs and morphs only
// change their level here, because their plan geometry is in the memo; types not listed get only
// the memo part.
void TransformRecord(ElementRecord& r, const Transform& t)
{
    API_Element& e = r.elem;
    switch (e.header.typeID) {
        case API_ObjectID:
        case API_LampID:
            t.Coord(e.object.pos);
            e.object.angle = t.Angle(e.object.angle);
            e.object.level += t.Dz();
            // Toggled and not set, so mirroring twice brings the object back to its first state.
            if (t.Mirrors()) e.object.reflected = !e.object.reflected;
            break;
        case API_LineID:
            t.Coord(e.line.begC);
            t.Coord(e.line.endC);
            break;
        case API_ArcID:
            t.Coord(e.arc.origC);
            e.arc.begAng = t.Angle(e.arc.begAng);
            e.arc.endAng = t.Angle(e.arc.endAng);
            if (t.Mirrors()) e.arc.reflected = !e.arc.reflected;
            break;
        case API_HotspotID:
            t.Coord(e.hotspot.pos);
            e.hotspot.height += t.Dz();
            break;
        case API_TextID:
            t.Coord(e.text.loc);
            e.text.angle = t.Angle(e.text.angle);
            break;
        case API_WallID:
            t.Coord(e.wall.begC);
            t.Coord(e.wall.endC);
            e.wall.bottomOffset += t.Dz();
            break;
        case API_ZoneID: t.Coord(e.zone.pos); break;
        case API_SlabID: e.slab.level += t.Dz(); break;
        case API_MeshID: e.mesh.level += t.Dz(); break;
        case API_RoofID: e.roof.level += t.Dz(); break;
        case API_MorphID: e.morph.level += t.Dz(); break;
        default: break;
    }
    TransformMemo(r, t);
}

// Returns false for an unknown kind and for a mirror axis without length. The kind must be in the
// host's own byte order; a reversed one has to go through NormalizeEditKind first.
bool MakeTransform(const API_EditPars& p, Transform* t)
{
    t->kind = p.typeID;
    switch (p.typeID) {
        case APIEdit_Drag:
            t->dx = p.endC.x - p.begC.x;
            t->dy = p.endC.y - p.begC.y;
            t->dz = p.endC.z - p.begC.z;
            return true;
        case APIEdit_Elevate: t->dz = p.endC.z - p.begC.z; return true;
        case APIEdit_Rotate: {
            double a0 = std::atan2(p.begC.y - p.origC.y, p.begC.x - p.origC.x);
            double a1 = std::atan2(p.endC.y - p.origC.y, p.endC.x - p.origC.x);
            // Only the directions from the origin to the two points count, not their distances.
            // From straight right to straight up gives a rotation of pi/2.
            t->rot = a1 - a0;
            t->ox = p.origC.x;
            t->oy = p.origC.y;
            t->cosA = std::cos(t->rot);
            t->sinA = std::sin(t->rot);
            return true;
        }
        case APIEdit_Mirror: {
            double ax = p.endC.x - p.begC.x, ay = p.endC.y - p.begC.y;
            double len = std::hypot(ax, ay);
            // A shorter axis has no usable direction, and the division below would blow up.
            // Written as a negation, the test also refuses NaN.
            if (!(len > 1e-12)) return false;
            t->bx = p.begC.x;
            t->by = p.begC.y;
            t->ux = ax / len;
            t->uy = ay / len;
            t->axisAng = std::atan2(ay, ax);
            return true;
        }
        default: return false;
    }
}

}  // namespace

namespace World::Impl {

// Reads the code from its highest byte down and shows unprintable bytes as '?': 0x41620043 becomes
// "Ab?C".
std::string FourCCText(UInt32 code)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        s[static_cast<size_t>(i)] = (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// Accepts an edit kind in either byte order and returns it in the host's order, or 0 if it is none
// of these four. Stretching is not among them.
API_EditCmdID NormalizeEditKind(API_EditCmdID kind)
{
    for (API_EditCmdID k : {APIEdit_Drag, APIEdit_Elevate, APIEdit_Mirror, APIEdit_Rotate}) {
        if (kind == k || __builtin_bswap32(kind) == k) return k;
    }
    return 0;
}

// Works through the elements one after the other. A missing one ends the loop with an error while
// the earlier ones are already edited; RunUserOp then closes its own step as failed.
GSErrCode EditRecords(const std::vector<API_Guid>& guids, const API_EditPars& pars, std::vector<API_Guid>* copies)
{
    Transform t;
    if (!MakeTransform(pars, &t)) return APIERR_BADPARS;
    for (const API_Guid& g : guids) {
        const ElementRecord* cur = Live(g);
        if (!cur) return APIERR_DELETED;
        // The edit is made on a copy, so the stored record still shows the old state while
        // FireBefore runs.
        ElementRecord next = *cur;
        TransformRecord(next, t);
        if (pars.withDelete) {
            FireBefore(ChangeKind::Edit, g, &pars);
            Int32 slot = SlotOf(g);
            // Must come before the write, while the slot still holds the old record.
            Touch(static_cast<UInt32>(slot));
            *S().slots[slot] = std::move(next);
            FireAfter(ChangeKind::Edit, g, &pars);
        } else {
            // The copy is an element of its own: it starts without guid, lock or observer, and
            // Insert returns the guid it ends up with.
            next.elem.header.guid = APINULLGuid;
            next.elem.header.lockId = 0;
            next.hasObserver = false;
            next.observerFlags = 0;
            API_Guid copy = Insert(std::make_unique<ElementRecord>(std::move(next)));
            FireAfter(ChangeKind::Create, copy);
            if (copies) copies->push_back(copy);
        }
    }
    return NoError;
}

}  // namespace World::Impl

// ---- user operations ------------------------------------------------------------------------------

namespace HostWorld {

// Holds whole records, so pasting still works after the originals were changed or deleted. Their
// memos may be shared, which holds up because edits replace a memo and do not write into it.
struct Clipboard {
    std::vector<ElementRecord> records;
};

namespace {

// Opens a step only when none is open, and closes only the step it opened, as failed when the body
// returns an error. Inside a step of someone else the error is just passed on.
template <class F>
GSErrCode RunUserOp(const char* name, F body)
{
    bool own = !S().open;
    if (own) BeginHostStep(name);
    GSErrCode err = body();
    if (own) EndHostStep(err == NoError);
    return err;
}

// What the host's interface refuses: unknown elements, locked ones, locked or hidden layers,
// elements another member holds.
GSErrCode UserCheck(const API_Guid& guid)
{
    const ElementRecord* r = Live(guid);
    if (!r) return APIERR_DELETED;
    if (r->elem.header.lockId > 0) return APIERR_ELEMLOCKED;
    Int32 flags = LayerFlags(r->elem.header.layer);
    // A negative value means that the layer does not exist. It must be kept out of the bit test,
    // as a negative number has its high bits set and could match by accident.
    if (flags > 0 && (flags & (APILay_Hidden | APILay_Locked))) return APIERR_LAYERLOCKED;
    if (S().permission)
        if (GSErrCode err = S().permission(guid)) return err;
    return NoError;
}

// One refused element refuses the whole operation. Callers run this before they open a step, so
// nothing has changed by then.
GSErrCode UserCheckAll(const std::vector<API_Guid>& guids)
{
    if (guids.empty()) return APIERR_BADPARS;
    for (const API_Guid& g : guids)
        if (GSErrCode err = UserCheck(g)) return err;
    return NoError;
}

GSErrCode UserEdit(const char* name, const std::vector<API_Guid>& guids, const API_EditPars& pars)
{
    if (GSErrCode err = UserCheckAll(guids)) return err;
    return RunUserOp(name, [&] { return EditRecords(guids, pars, nullptr); });
}

}  // namespace

GSErrCode UserMove(const std::vector<API_Guid>& guids, double dx, double dy, double dz)
{
    API_EditPars p{};
    p.typeID = APIEdit_Drag;
    p.withDelete = true;
    // begC stays at zero, so endC is the displacement itself.
    p.endC = API_Coord3D{dx, dy, dz};
    return UserEdit("Drag", guids, p);
}

GSErrCode UserElevate(const std::vector<API_Guid>& guids, double dz)
{
    API_EditPars p{};
    p.typeID = APIEdit_Elevate;
    p.withDelete = true;
    p.endC = API_Coord3D{0, 0, dz};
    return UserEdit("Elevate", guids, p);
}

GSErrCode UserRotate(const std::vector<API_Guid>& guids, double originX, double originY, double angle)
{
    API_EditPars p{};
    p.typeID = APIEdit_Rotate;
    p.withDelete = true;
    p.origC = API_Coord{originX, originY};
    // One unit to the right of the origin is direction 0, so the direction of endC alone gives the
    // rotation. atan2 answers between -pi and pi, so 270 degrees arrives as -90, which is the same
    // turn.
    p.begC = API_Coord3D{originX + 1.0, originY, 0};
    p.endC = API_Coord3D{originX + std::cos(angle), originY + std::sin(angle), 0};
    return UserEdit("Rotate", guids, p);
}

GSErrCode UserMirror(const std::vector<API_Guid>& guids, double ax, double ay, double bx, double by)
{
    API_EditPars p{};
    p.typeID = APIEdit_Mirror;
    p.withDelete = true;
    // The two points span the axis. If they coincide, MakeTransform refuses them and the answer is
    // APIERR_BADPARS.
    p.begC = API_Coord3D{ax, ay, 0};
    p.endC = API_Coord3D{bx, by, 0};
    return UserEdit("Mirror", guids, p);
}

namespace {

// The stretch: every point of the elements for which `inside` holds moves by (dx, dy). Elements with no
// point inside stay as they are (and are no part of the edit).
GSErrCode StretchWhere(const std::vector<API_Guid>& guids, const std::function<bool(const API_Coord&)>& inside,
                       const API_Coord& anchor, double dx, double dy)
{
    if (GSErrCode err = UserCheckAll(guids)) return err;
    API_EditPars pars{};
    pars.typeID = APIEdit_Stretch;
    pars.withDelete = true;
    // These parameters are for the receivers of the notices; the points themselves are moved below
    // by dx and dy. The anchor only gives the displacement a start.
    pars.begC = API_Coord3D{anchor.x, anchor.y, 0};
    pars.endC = API_Coord3D{anchor.x + dx, anchor.y + dy, 0};
    return RunUserOp("Stretch", [&] {
        for (const API_Guid& g : guids) {
            ElementRecord next = *Live(g);
            API_Element& e = next.elem;
            bool moved = false;
            // Moves a point when it lies inside, and records that the element takes part in the
            // edit.
            auto move = [&](API_Coord& c) {
                if (!inside(c)) return;
                c.x += dx;
                c.y += dy;
                moved = true;
            };
            switch (e.header.typeID) {
                case API_ObjectID:
                // Objects, lamps and hotspots have one point, so they move as a whole or not at
                // all.
                case API_LampID: move(e.object.pos); break;
                case API_HotspotID: move(e.hotspot.pos); break;
                case API_LineID:
                    // Each end is tested on its own. A line from (0,0) to (4,0) with only its
                    // right end inside and dx = 1 becomes (0,0) to (5,0).
                    move(e.line.begC);
                    move(e.line.endC);
                    break;
                default: break;
            }
            if (next.memo && next.memo->coords.present) {
                auto m = std::make_shared<MemoParts>(*next.memo);
                size_t first = e.header.typeID == API_SplineID ? 0 : 1;
                ForEach<API_Coord>(m->coords, first, [&](API_Coord& c) { move(c); });
                next.memo = m;
            }
            // The copy is dropped, so an element without a point inside gets no notice and no
            // touch.
            if (!moved) continue;
            // Moving some of the vertices can spoil an outline, which a drag of the whole cannot.
            // It is checked before the notice and the write, so a bad outline is never stored.
            if (HasPolygonMemo(e.header.typeID))
                if (GSErrCode err = ValidateGeometry(next.elem, next.memo.get())) return err;
            FireBefore(ChangeKind::Edit, g, &pars);
            Int32 slot = SlotOf(g);
            Touch(static_cast<UInt32>(slot));
            *S().slots[slot] = std::move(next);
            FireAfter(ChangeKind::Edit, g, &pars);
        }
        return NoError;
    });
}

}  // namespace

GSErrCode UserStretch(const std::vector<API_Guid>& guids, const API_Box& region, double dx, double dy)
{
    // Written as a negation so that NaN limits are refused too. A region of zero width or height
    // is allowed, since the borders count as inside.
    if (!(region.xMin <= region.xMax && region.yMin <= region.yMax)) return APIERR_BADPARS;
    auto inside = [&](const API_Coord& c) {
        return c.x >= region.xMin && c.x <= region.xMax && c.y >= region.yMin && c.y <= region.yMax;
    };
    return StretchWhere(guids, inside, API_Coord{region.xMin, region.yMin}, dx, dy);
}

GSErrCode UserStretch(const std::vector<API_Guid>& guids, const std::vector<API_Coord>& region, double dx, double dy)
{
    GS::Array<API_Coord> points;
    for (const API_Coord& c : region) points.Push(c);
    Geometry::CustomIrregularPolygon2D polygon(points);
    // This also stops an empty region before region.front() is read below.
    if (polygon.IsEmpty()) return APIERR_BADPARS;
    auto inside = [&](const API_Coord& c) {
        // With BoundaryInside, points on the outline count as inside, as they do for the box
        // region.
        return polygon.GetPosition(Geometry::Coord{c.x, c.y}, Geometry::BoundaryInside) == Geometry::PositionInside;
    };
    return StretchWhere(guids, inside, region.front(), dx, dy);
}

GSErrCode UserChangeSettings(const API_Guid& guid, const API_Element& element, const API_Element& mask,
                             const API_ElementMemo* memo, UInt64 memoMask)
{
    if (GSErrCode err = UserCheck(guid)) return err;
    return RunUserOp("Settings", [&] {
        return ChangeRecord(guid, &element, &mask, memo, memoMask, true, nullptr, ChangeKind::Change);
    });
}

// Exactly one of `real` and `text` is given; the other one is null.
static GSErrCode UserParam(const API_Guid& guid, const char* name, const double* real, const char16_t* text)
{
    if (GSErrCode err = UserCheck(guid)) return err;
    const ElementRecord* r = Live(guid);
    if (!r->params) return APIERR_BADPARS;
    Int32 idx = FindParam(*r->params, name);
    if (idx < 0) return APIERR_BADNAME;
    GSErrCode err = NoError;
    // The result is a separate list, worked out before the step is opened. An unknown name or a
    // refused value therefore leaves no step behind.
    ParamListPtr next = SetParamValue(r->params, idx, real, text, 0, 0, &err);
    if (err) return err;
    return RunUserOp("Settings", [&] {
        // The record is read again inside the step, and only its parameter list is replaced.
        ElementRecord rec = *Live(guid);
        rec.params = next;
        FireBefore(ChangeKind::Change, guid);
        Int32 slot = SlotOf(guid);
        Touch(static_cast<UInt32>(slot));
        *S().slots[slot] = std::move(rec);
        FireAfter(ChangeKind::Change, guid);
        return NoError;
    });
}

GSErrCode UserSetParameter(const API_Guid& guid, const char* name, double value)
{
    return UserParam(guid, name, &value, nullptr);
}

GSErrCode UserSetParameter(const API_Guid& guid, const char* name, const std::u16string& value)
{
    return UserParam(guid, name, nullptr, value.c_str());
}

GSErrCode UserDelete(const std::vector<API_Guid>& guids)
{
    if (GSErrCode err = UserCheckAll(guids)) return err;
    return RunUserOp("Delete", [&] { return DeleteRecords(guids, false); });
}

GSErrCode UserDragCopy(const std::vector<API_Guid>& guids, double dx, double dy, double dz, std::vector<API_Guid>* created)
{
    if (guids.empty()) return APIERR_BADPARS;
    for (const API_Guid& g : guids) {
        const ElementRecord* r = Live(g);
        if (!r) return APIERR_DELETED;
        // Has its own checks because the originals do not change: neither their lock nor the
        // permission is asked. The layer counts, since the copy is placed on it too.
        Int32 flags = LayerFlags(r->elem.header.layer);
        if (flags > 0 && (flags & (APILay_Hidden | APILay_Locked))) return APIERR_LAYERLOCKED;
    }
    API_EditPars p{};
    p.typeID = APIEdit_Drag;
    p.withDelete = false;
    p.endC = API_Coord3D{dx, dy, dz};
    std::vector<API_Guid> copies;
    GSErrCode err = RunUserOp("Drag Copy", [&] { return EditRecords(guids, p, &copies); });
    // The new guids are added behind what the caller's list already holds, and only when the whole
    // copy succeeded.
    if (err == NoError && created) created->insert(created->end(), copies.begin(), copies.end());
    return err;
}

GSErrCode UserLock(const std::vector<API_Guid>& guids, bool lock)
{
    // All elements are looked up before the first lock is set, so a missing one leaves the others
    // as they were.
    for (const API_Guid& g : guids)
        if (!Live(g)) return APIERR_DELETED;
    for (const API_Guid& g : guids) SetLock(g, lock);
    return NoError;
}

// The caller owns the result and gives it back through FreeClipboard. One missing element makes
// the whole copy fail with nullptr.
Clipboard* UserCopy(const std::vector<API_Guid>& guids)
{
    auto* clip = new Clipboard();
    for (const API_Guid& g : guids) {
        const ElementRecord* r = Live(g);
        if (!r) {
            delete clip;
            return nullptr;
        }
        clip->records.push_back(*r);
    }
    return clip;
}

void FreeClipboard(Clipboard* clipboard) { delete clipboard; }

GSErrCode UserPaste(const Clipboard& clipboard, double dx, double dy, bool fromOtherProject, std::vector<API_Guid>* created)
{
    API_EditPars p{};
    p.typeID = APIEdit_Drag;
    p.withDelete = true;
    p.endC = API_Coord3D{dx, dy, 0};
    Transform t;
    // The result needs no test, as a drag always makes a valid transform.
    MakeTransform(p, &t);
    return RunUserOp("Paste", [&] {
        for (const ElementRecord& src : clipboard.records) {
            // Works on a copy, so the same clipboard can be pasted several times.
            ElementRecord rec = src;
            TransformRecord(rec, t);
            rec.hasObserver = false;
            rec.observerFlags = 0;
            rec.carriedCategoryName = fromOtherProject && rec.params != nullptr;
            // The source layer may not exist in this project. Layer 1 does, because deleting it is
            // refused.
            if (LayerFlags(rec.elem.header.layer) < 0) rec.elem.header.layer = 1;
            API_Guid g;
            if (GSErrCode err = CreateRecord(std::move(rec), &g, false)) return err;
            // Guids are added while the paste is still running, so the list is complete only when
            // the call returns NoError.
            if (created) created->push_back(g);
        }
        return NoError;
    });
}

}  // namespace HostWorld
