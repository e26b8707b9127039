// The floor plan of one story as SVG, drawn so that a person recognises every element.
//
// Each element type has one drawer in kTypeDrawers, and each kind of the add-on's library parts one in
// kKindDrawers (objects of other parts get the generic object symbol): a new kind is one function and
// one table row. A drawer adds SVG in plan coordinates (metres, x right, y up; the group flips y) to
// its layer of the drawing, and the points that bound it. Symbols, labels and line widths are sized
// in pixels of the picture (Canvas::Px), so that they read the same whatever the size of the site.
//
// The add-on's parts draw as the model-view options of its option library part say, read once per plan
// (View): spot-level texts only while "bShowText" is on, the parent lines of dependent elements only
// while "bShowParent" is on.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "HostApi.hpp"
#include "GSXML/GSXML.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"
#include "Script.hpp"
#include "WorldAccess.hpp"

namespace {

using Script::Args;
using Script::Context;
using Script::Error;

constexpr double kPictureSize = 1200.0;  // pixels along the longer side of the picture

// Numbers are written as printf writes them in the "C" locale, by the conversion that promises the same
// digits without the cost of a format string: a plan writes hundreds of thousands of them.
std::string Num(double v)
{
    if (!std::isfinite(v)) v = 0.0;  // a broken coordinate must not break the drawing
    char b[64];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 4);
    std::string s(b, r.ec == std::errc() ? r.ptr : b);
    if (s == "-0.0000") s = "0.0000";
    return s;
}

// A size derived from the picture's scale: six significant digits, as small sites need ("%.6g").
std::string Size(double v)
{
    if (!std::isfinite(v)) v = 0.0;
    char b[64];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 6);
    return std::string(b, r.ec == std::errc() ? r.ptr : b);
}

std::string Esc(const std::string& s)
{
    std::string o;
    for (char c : s) {
        switch (c) {
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '"': o += "&quot;"; break;
            default: o += c;
        }
    }
    return o;
}

std::string Pt(double x, double y) { return Num(x) + " " + Num(y); }
std::string Pt(const API_Coord& c) { return Pt(c.x, c.y); }

// Drawing order: what comes later covers what came before.
enum Layer { Areas, Walls, Lines, Symbols, LayerCount };

// What the plan shows of the add-on's parts, from the model-view options of the option library part
// (a switch counts as on when its value truncated to an integer is not 0, as the add-on reads it; a
// switch the host does not have keeps the part's default, on), and the project's location offset that
// the parts' parent positions include.
struct View {
    bool texts = true;    // "bShowText": spot-level identifiers and levels
    bool parents = true;  // "bShowParent": lines from dependent elements to their parents
    API_Coord offset{0.0, 0.0};
};

View ReadView()
{
    View view;
    double value = 0.0;
    if (HostServices::GetModelViewOption("bShowText", &value)) view.texts = std::trunc(value) != 0.0;
    if (HostServices::GetModelViewOption("bShowParent", &value)) view.parents = std::trunc(value) != 0.0;
    if (ACAPI_Database(APIDb_GetOffsetID, &view.offset) != NoError) view.offset = API_Coord{0.0, 0.0};
    return view;
}

// The drawing under way. Drawers add SVG and the points that bound it.
class Canvas {
public:
    // A canvas of no scale only measures: it keeps the bounds, not the drawing.
    Canvas(double metresPerPixel, const View& view) : px_(metresPerPixel), view_(view), measuring_(metresPerPixel == 0.0) {}

    const View& Shows() const { return view_; }

    // A length of the picture given in pixels, in metres.
    double Px(double pixels) const { return pixels * px_; }

    void Add(Layer layer, const std::string& svg)
    {
        if (measuring_) return;
        svg_[layer] += svg;
        svg_[layer] += '\n';
    }
    void Bound(const API_Coord& c)
    {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
        if (!any_) min_ = max_ = c;
        any_ = true;
        min_ = {std::min(min_.x, c.x), std::min(min_.y, c.y)};
        max_ = {std::max(max_.x, c.x), std::max(max_.y, c.y)};
    }

    void Path(Layer layer, const std::string& cls, const std::string& d, const std::string& extra = {})
    {
        if (!d.empty()) Add(layer, "<path class=\"" + cls + "\" d=\"" + d + "\"" + extra + "/>");
    }
    // A dot of the given radius in pixels.
    void Dot(const std::string& cls, const API_Coord& c, double radiusPx)
    {
        Add(Symbols, "<circle class=\"" + cls + "\" cx=\"" + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" r=\"" + Size(Px(radiusPx)) + "\"/>");
        Bound(c);
    }
    // A text to the right of and above a point. It is set in pixels, upright, in a frame of its own:
    // glyphs a tenth of a unit high render badly.
    void Label(const API_Coord& c, const std::string& text, const std::string& cls = "label")
    {
        Add(Symbols, "<text class=\"" + cls + "\" transform=\"matrix(" + Size(px_) + " 0 0 " + Size(-px_) + " " +
                         Num(c.x + Px(6)) + " " + Num(c.y + Px(4)) + ")\">" + Esc(text) + "</text>");
        Bound(c);
    }

    bool Empty() const { return !any_; }
    API_Coord Min() const { return min_; }
    API_Coord Max() const { return max_; }
    const std::string& Svg(Layer layer) const { return svg_[layer]; }

private:
    double px_;
    View view_;
    bool measuring_;
    std::string svg_[LayerCount];
    bool any_ = false;
    API_Coord min_{}, max_{};
};

// A parameter an object's drawer reads, kept from its list: the list itself (28.8 KB for a spot level)
// is given back as soon as the element is read, so that a plan of a survey holds only what it draws.
struct Param {
    const char* name = nullptr;  // one of kDrawnParams
    API_AddParID typeID = 0;
    Int16 typeMod = 0;
    double real = 0.0;     // a single number
    std::u16string text;   // a single text
    Int32 dim1 = 0, dim2 = 0;
    std::vector<double> cells;  // a numeric array's value block (when it holds whole cells)
    std::vector<std::u16string> texts;  // a text array's texts, row by row
};

// One element as the drawers get it: the record, the polygon parts of its memo its drawer needs, the
// parameters it reads (objects), and its classes ("<kind> layer<N>").
struct Item {
    API_Element e;
    API_ElementMemo memo{};
    std::vector<Param> params;
    std::string kind;  // the library kind of an object ("" for any other part or element)
    std::string cls;
    Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    ~Item() { ACAPI_DisposeElemMemoHdls(&memo); }
    std::string Layer() const { return "layer" + std::to_string(e.header.layer); }
};

template <class T>
GSSize Count(T** h)
{
    return h ? BMGetHandleSize(reinterpret_cast<GSHandle>(h)) / static_cast<GSSize>(sizeof(T)) : 0;
}

// An arc from `from` to `to` bent by `angle` (counter-clockwise positive) as an SVG arc command. Plan
// angles run from +x towards +y, the positive sweep of the path's own coordinates.
std::string ArcTo(const API_Coord& from, const API_Coord& to, double angle)
{
    double chord = std::hypot(to.x - from.x, to.y - from.y);
    double r = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
    return " A" + Num(r) + " " + Num(r) + " 0 " + (std::fabs(angle) > M_PI ? "1" : "0") + " " + (angle > 0 ? "1" : "0") + " " + Pt(to);
}

// The points along an arc from `from` to `to` bent by `angle` bound the drawing (its bulge included).
void BoundArc(const API_Coord& from, const API_Coord& to, double angle, Canvas& canvas)
{
    const double half = std::tan(angle / 2.0);
    if (!std::isfinite(half) || std::fabs(half) < 1e-12) return;
    // The centre lies off the chord's middle, to its left for a counter-clockwise arc.
    const double mx = (from.x + to.x) / 2.0, my = (from.y + to.y) / 2.0;
    const double dx = to.x - from.x, dy = to.y - from.y;
    const API_Coord centre{mx - dy / (2.0 * half), my + dx / (2.0 * half)};
    const double rx = from.x - centre.x, ry = from.y - centre.y;
    for (int k = 1; k < 16; ++k) {
        const double t = angle * k / 16.0;
        canvas.Bound(API_Coord{centre.x + rx * std::cos(t) - ry * std::sin(t), centre.y + rx * std::sin(t) + ry * std::cos(t)});
    }
}

// Every contour of a polygon memo as one path: "M x y L ... Z" per contour (entry 0 of coords is no
// vertex; pends ends each contour). Edges bent by parcs are circular arcs; `closed` adds the Z.
std::string ContourPath(const Item& it, bool closed, Canvas& canvas)
{
    const API_ElementMemo& memo = it.memo;
    GSSize n = Count(memo.coords);
    if (n < 2) return {};
    std::vector<GSSize> ends;
    for (GSSize k = 1; k < Count(memo.pends); ++k) ends.push_back((*memo.pends)[k]);
    if (ends.empty() || ends.back() < n - 1) ends.push_back(n - 1);
    std::map<GSSize, double> bends;  // the edge from vertex k to k + 1 -> its arc angle
    for (GSSize k = 0; k < Count(memo.parcs); ++k) {
        const API_PolyArc& a = (*memo.parcs)[k];
        if (a.endIndex == a.begIndex + 1 && std::fabs(a.arcAngle) >= 0.00001) bends[a.begIndex] = a.arcAngle;
    }
    std::string d;
    GSSize from = 1;
    for (GSSize end : ends) {
        end = std::min(end, n - 1);
        for (GSSize k = from; k <= end; ++k) {
            const API_Coord& c = (*memo.coords)[k];
            canvas.Bound(c);
            auto bend = bends.find(k - 1);
            if (k == from) d += (d.empty() ? "M" : " M") + Pt(c);
            else if (bend != bends.end()) {
                d += ArcTo((*memo.coords)[k - 1], c, bend->second);
                BoundArc((*memo.coords)[k - 1], c, bend->second, canvas);
            } else d += " L" + Pt(c);
        }
        if (closed && end >= from) d += " Z";
        from = std::max(from, end + 1);
    }
    return d;
}

// ---- drawers by element type ----------------------------------------------------------------------

// Fills, slabs and meshes: their outline with the holes left open.
void DrawArea(const Item& it, Canvas& canvas) { canvas.Path(Areas, it.cls, ContourPath(it, true, canvas)); }

void DrawPolyline(const Item& it, Canvas& canvas) { canvas.Path(Lines, it.cls, ContourPath(it, false, canvas)); }

// A spline's spans are the host's cubic Bezier curves: from each control point along its direction by
// lenNext, into the next one against its direction by lenPrev.
void DrawSpline(const Item& it, Canvas& canvas)
{
    GSSize n = std::min(Count(it.memo.coords), Count(it.memo.bezierDirs));
    if (n < 2) return;
    const API_Coord* p = *it.memo.coords;
    const API_SplineDir* dir = *it.memo.bezierDirs;
    GSSize spans = it.e.spline.closed ? n : n - 1;
    std::string d = "M" + Pt(p[0]);
    for (GSSize i = 0; i < spans; ++i) {
        GSSize j = (i + 1) % n;
        API_Coord b1{p[i].x + std::cos(dir[i].dirAng) * dir[i].lenNext, p[i].y + std::sin(dir[i].dirAng) * dir[i].lenNext};
        API_Coord b2{p[j].x - std::cos(dir[j].dirAng) * dir[j].lenPrev, p[j].y - std::sin(dir[j].dirAng) * dir[j].lenPrev};
        d += " C" + Pt(b1) + " " + Pt(b2) + " " + Pt(p[j]);
        for (const API_Coord& c : {p[i], b1, b2}) canvas.Bound(c);
    }
    canvas.Bound(p[n - 1]);
    if (it.e.spline.closed) d += " Z";
    canvas.Path(Lines, it.cls, d);
}

void DrawLine(const Item& it, Canvas& canvas)
{
    canvas.Path(Lines, it.cls, "M" + Pt(it.e.line.begC) + " L" + Pt(it.e.line.endC));
    canvas.Bound(it.e.line.begC);
    canvas.Bound(it.e.line.endC);
}

// An arc from its begin angle to its end angle, counter-clockwise unless reflected; equal angles make
// the whole circle. A ratio other than 0 or 1 squeezes it along y into an ellipse.
void DrawArc(const Item& it, Canvas& canvas)
{
    const API_ArcType& a = it.e.arc;
    double rx = std::fabs(a.r), ry = (a.ratio > 0.0 && a.ratio != 1.0) ? rx * a.ratio : rx;
    if (!(rx > 0.0) || !std::isfinite(rx) || !std::isfinite(a.begAng) || !std::isfinite(a.endAng)) return;
    auto at = [&](double t) { return API_Coord{a.origC.x + rx * std::cos(t), a.origC.y + ry * std::sin(t)}; };
    double sweep = std::remainder(a.reflected ? a.begAng - a.endAng : a.endAng - a.begAng, 2.0 * M_PI);
    if (sweep < 0.0) sweep += 2.0 * M_PI;
    bool whole = sweep < 1e-12;
    if (whole) sweep = 2.0 * M_PI;
    double dir = a.reflected ? -1.0 : 1.0;
    auto arcTo = [&](double t, double part) {
        return " A" + Num(rx) + " " + Num(ry) + " 0 " + (part > M_PI ? "1" : "0") + " " + (dir > 0 ? "1" : "0") + " " + Pt(at(t));
    };
    std::string d = "M" + Pt(at(a.begAng));
    if (whole) d += arcTo(a.begAng + dir * M_PI, M_PI) + arcTo(a.begAng, M_PI);  // one command cannot close a circle
    else d += arcTo(a.begAng + dir * sweep, sweep);
    canvas.Path(Lines, it.cls, d);
    for (int k = 0; k <= 16; ++k) canvas.Bound(at(a.begAng + dir * sweep * k / 16.0));
}

// A wall: its body, the thickness centred on the line from its start to its end.
void DrawWall(const Item& it, Canvas& canvas)
{
    const API_WallType& w = it.e.wall;
    double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, len = std::hypot(dx, dy);
    canvas.Bound(w.begC);
    canvas.Bound(w.endC);
    if (!(len > 0.0) || !std::isfinite(len)) return;
    double t = std::max(w.thickness, canvas.Px(2)) / 2.0;
    API_Coord n{-dy / len * t, dx / len * t};
    API_Coord c[4] = {{w.begC.x + n.x, w.begC.y + n.y}, {w.endC.x + n.x, w.endC.y + n.y},
                      {w.endC.x - n.x, w.endC.y - n.y}, {w.begC.x - n.x, w.begC.y - n.y}};
    canvas.Path(Walls, it.cls, "M" + Pt(c[0]) + " L" + Pt(c[1]) + " L" + Pt(c[2]) + " L" + Pt(c[3]) + " Z");
    for (const auto& p : c) canvas.Bound(p);
}

// A hotspot: a small cross with its height.
void DrawHotspot(const Item& it, Canvas& canvas)
{
    const API_Coord& p = it.e.hotspot.pos;
    double a = canvas.Px(5);
    canvas.Path(Symbols, it.cls, "M" + Pt(p.x - a, p.y) + " L" + Pt(p.x + a, p.y) + " M" + Pt(p.x, p.y - a) + " L" + Pt(p.x, p.y + a));
    canvas.Bound(p);
    canvas.Label(p, Num(it.e.hotspot.height + HostWorld::GetStoryLevel(it.e.header.floorInd)), "label hotspot-level");
}

// ---- drawers of the add-on's library-part kinds ----------------------------------------------------------

// The parameters the drawers of the add-on's parts read: an object keeps these of its list.
const char* const kDrawnParams[] = {
    "pArrayPolyPoints", "pArrayHolePoints", "pArrayTriangles", "level_line", "int_level_line", "bShowParent",
    "ParentXYZ", "nParent", "nStartParent", "startPointParentXY", "nEndParent", "endPointParentXY", "X_text_out",
    "Y_text_out", "spot_ID", "startX", "startY", "endX", "endY", "fallpercentage", "pCoordinates", "bShowStamp",
    "stampX", "stampY", "tTitle", "tSheet",
};

// Keeps the drawn parameters of a list.
std::vector<Param> DrawnParams(API_AddParType** list)
{
    std::vector<Param> kept;
    for (GSSize i = 0; i < Count(list); ++i) {
        const API_AddParType& p = (*list)[i];
        const char* const* name = std::find_if(std::begin(kDrawnParams), std::end(kDrawnParams),
                                               [&](const char* n) { return std::strncmp(p.name, n, API_NameLen) == 0; });
        if (name == std::end(kDrawnParams)) continue;
        Param& k = kept.emplace_back();
        k.name = *name;
        k.typeID = p.typeID;
        k.typeMod = p.typeMod;
        k.dim1 = p.dim1;
        k.dim2 = p.dim2;
        if (p.typeMod == API_ParArray) {
            if (p.typeID != APIParT_CString && p.value.array != nullptr) {
                const double* v = reinterpret_cast<const double*>(*p.value.array);
                k.cells.assign(v, v + static_cast<std::size_t>(BMGetHandleSize(p.value.array)) / sizeof(double));
            } else if (p.typeID == APIParT_CString && p.value.array != nullptr) {
                // Consecutive zero-terminated UTF-16 texts, as many as the array has cells.
                const auto* u = reinterpret_cast<const char16_t*>(*p.value.array);
                const std::size_t units = static_cast<std::size_t>(BMGetHandleSize(p.value.array)) / sizeof(char16_t);
                const std::size_t count =
                    static_cast<std::size_t>(std::max<Int32>(p.dim1, 0)) * static_cast<std::size_t>(std::max<Int32>(p.dim2, 1));
                for (std::size_t at = 0; k.texts.size() < count && at < units;) {
                    std::size_t end = at;
                    while (end < units && u[end] != 0) ++end;
                    k.texts.emplace_back(u + at, u + end);
                    at = end + 1;
                }
            }
        } else if (p.typeID == APIParT_CString || p.typeID == APIParT_Title) {
            k.text.assign(p.value.uStr, std::find(p.value.uStr, p.value.uStr + API_UAddParStrLen, u'\0'));
        } else {
            k.real = p.value.real;
        }
    }
    return kept;
}

// A kept parameter of an object by name; nullptr when absent.
const Param* FindParam(const Item& it, const char* name)
{
    for (const Param& p : it.params)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

// The numeric cells of an array parameter, with its row count and column count (at least 1).
struct Table {
    std::vector<double> cells;
    std::size_t rows = 0, cols = 1;
    double At(std::size_t r, std::size_t c) const { return cells[r * cols + c]; }
};
Table NumericArray(const Param* p)
{
    Table t;
    if (!p || p->typeMod != API_ParArray || p->typeID == APIParT_CString || p->dim1 < 1) return t;
    t.cols = static_cast<std::size_t>(std::max<Int32>(p->dim2, 1));
    std::size_t want = static_cast<std::size_t>(p->dim1) * t.cols;
    if (p->cells.size() < want) return t;
    t.cells.assign(p->cells.begin(), p->cells.begin() + static_cast<std::ptrdiff_t>(want));
    t.rows = static_cast<std::size_t>(p->dim1);
    return t;
}

// Any object: a dot at its position with its absolute level (its level above its story plus the
// story's level).
void DrawObjectSymbol(const Item& it, Canvas& canvas)
{
    canvas.Dot(it.cls, it.e.object.pos, 4);
    canvas.Label(it.e.object.pos, Num(it.e.object.level + HostWorld::GetStoryLevel(it.e.header.floorInd)), "label level");
}

// A closed path through the (x, y) pairs of a row, moved by (ox, oy), up to the first later pair that
// repeats the first (the whole row when none does).
std::string RowRing(const Table& t, std::size_t r, std::size_t pairs, double ox, double oy)
{
    std::string d;
    for (std::size_t k = 0; k < pairs; ++k) {
        const double x = t.At(r, 2 * k), y = t.At(r, 2 * k + 1);
        d += (k ? " L" : "M") + Pt(x + ox, y + oy);
        if (k > 0 && std::fabs(x - t.At(r, 0)) < 0.00001 && std::fabs(y - t.At(r, 1)) < 0.00001) break;
    }
    return d.empty() ? d : d + " Z";
}

// The texts of a text array parameter, row by row.
std::vector<std::string> TextCells(const Param* p)
{
    std::vector<std::string> cells;
    if (!p || p->typeMod != API_ParArray || p->typeID != APIParT_CString) return cells;
    for (const std::u16string& text : p->texts) cells.push_back(GS::UniString(text).ToUtf8());
    return cells;
}

// The stamp of a volumetrics surface ("bShowStamp" on): its title and its table of label and value rows,
// from the stamp position relative to the object. `span` is the surface's size, from which the measuring
// pass (which knows no scale yet) guesses how far the table's lines reach.
void DrawStamp(const Item& it, Canvas& canvas, double span)
{
    const Param* show = FindParam(it, "bShowStamp");
    if (!show || show->typeMod == API_ParArray || !(show->real >= 0.5)) return;
    auto real = [&](const char* name) {
        const Param* p = FindParam(it, name);
        return p && p->typeMod != API_ParArray && std::isfinite(p->real) ? p->real : 0.0;
    };
    API_Coord at{it.e.object.pos.x + real("stampX"), it.e.object.pos.y + real("stampY")};
    std::string title;
    if (const Param* p = FindParam(it, "tTitle"); p && p->typeMod != API_ParArray) title = GS::UniString(p->text).ToUtf8();
    // The table's lines take about 7 pixels a character: the drawing reaches that far, at the scale that
    // fits the surface and its stamp into the picture.
    const double perPixel = std::max(canvas.Px(1), 1.2 * std::max(span, 1.0) / 1200.0);
    auto line = [&](const std::string& text, const char* cls) {
        canvas.Label(at, text, cls);
        canvas.Bound(API_Coord{at.x + perPixel * (6 + 7.0 * static_cast<double>(GS::UniString::FromUtf8(text).GetLength())),
                               at.y - perPixel * 16});
        at.y -= canvas.Px(16);
    };
    line(title, "label stamp-title");
    const std::vector<std::string> cells = TextCells(FindParam(it, "tSheet"));
    for (std::size_t r = 0; r + 1 < cells.size(); r += 2) line(cells[r] + " " + cells[r + 1], "label stamp-row");
}

// A terrain surface stores its triangles (x, y, z of three corners per row), its boundary and holes (x, y
// pairs) and its contour lines (x, y, z, start flag per row; rows past "int_level_line" unused), all
// relative to the object's position. The triangles cover the members' hull; the surface shows them
// inside its boundary less its holes, as its library part does. A volumetrics surface (one with a stamp)
// holds height differences: its triangles above 0 show as fill, those below as cut, and its stamp shows.
void DrawTerrainSurface(const Item& it, Canvas& canvas)
{
    const double ox = it.e.object.pos.x, oy = it.e.object.pos.y;
    const Param* show = FindParam(it, "bShowStamp");
    const bool differences = show && show->typeMod != API_ParArray && show->real >= 0.5;
    const double base = it.e.object.level + HostWorld::GetStoryLevel(it.e.header.floorInd);
    Table boundary = NumericArray(FindParam(it, "pArrayPolyPoints"));
    std::string clip;
    if (boundary.cols >= 2 && boundary.rows >= 3) {
        for (std::size_t r = 0; r < boundary.rows; ++r) clip += (r ? " L" : "M") + Pt(boundary.At(r, 0) + ox, boundary.At(r, 1) + oy);
        clip += " Z";
        Table holes = NumericArray(FindParam(it, "pArrayHolePoints"));
        if (holes.cols >= 6)
            for (std::size_t r = 0; r < holes.rows; ++r) clip += " " + RowRing(holes, r, holes.cols / 2, ox, oy);
    }
    Table tri = NumericArray(FindParam(it, "pArrayTriangles"));
    API_Coord lo{ox, oy}, hi{ox, oy};
    if (tri.cols >= 9) {
        std::string triangles;
        for (std::size_t r = 0; r < tri.rows; ++r) {
            std::string d;
            bool above = false, below = false;
            for (std::size_t k = 0; k < 3; ++k) {
                API_Coord c{tri.At(r, 3 * k) + ox, tri.At(r, 3 * k + 1) + oy};
                d += (k ? " L" : "M") + Pt(c);
                canvas.Bound(c);
                lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)}, hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
                const double z = tri.At(r, 3 * k + 2) + base;
                above = above || z >= 0.00001;
                below = below || z <= -0.00001;
            }
            const char* side = !differences || above == below ? "" : above ? " fill-part" : " cut-part";
            triangles += "<path class=\"triangle" + std::string(side) + " " + it.Layer() + "\" d=\"" + d + " Z\"/>\n";
        }
        if (clip.empty()) {
            canvas.Add(Areas, triangles);
        } else {
            const std::string id = "outline-" + std::string(APIGuidToString(it.e.header.guid).ToCStr());
            canvas.Add(Areas, "<clipPath id=\"" + Esc(id) + "\"><path clip-rule=\"evenodd\" d=\"" + clip + "\"/></clipPath>");
            canvas.Add(Areas, "<g clip-path=\"url(#" + Esc(id) + ")\">\n" + triangles + "</g>");
        }
    }
    Table lines = NumericArray(FindParam(it, "level_line"));
    if (lines.cols >= 4) {
        std::size_t rows = lines.rows;
        if (const Param* n = FindParam(it, "int_level_line"); n && n->typeMod != API_ParArray && n->real >= 0)
            rows = std::min(rows, static_cast<std::size_t>(n->real));
        std::string d;
        for (std::size_t r = 0; r < rows; ++r) {
            API_Coord c{lines.At(r, 0) + ox, lines.At(r, 1) + oy};
            d += (d.empty() ? "M" : lines.At(r, 3) >= 0.5 ? " M" : " L") + Pt(c);
            canvas.Bound(c);
        }
        canvas.Path(Lines, "contour " + it.Layer(), d);
    }
    canvas.Bound(it.e.object.pos);
    DrawStamp(it, canvas, std::max(hi.x - lo.x, hi.y - lo.y));
}

// A level in two decimals, as the add-on's labels show it.
std::string Fixed2(double v)
{
    if (!std::isfinite(v)) return "?";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

double Real(const Item& it, const char* name, double otherwise = 0.0)
{
    const Param* p = FindParam(it, name);
    return p && p->typeMod != API_ParArray && std::isfinite(p->real) ? p->real : otherwise;
}

double AbsoluteLevel(const Item& it) { return it.e.object.level + HostWorld::GetStoryLevel(it.e.header.floorInd); }

// How many of a table's columns a count parameter names: its value cut to an integer, from 0 to the
// columns the table has (a count that is missing, negative or not finite names none).
std::size_t CountedColumns(const Item& it, const char* countName, const Table& table)
{
    const double n = Real(it, countName);
    if (!(n >= 1.0) || table.rows < 2) return 0;
    return n >= static_cast<double>(table.cols) ? table.cols : static_cast<std::size_t>(n);
}

// The parent lines of a dependent element, as its library part draws them while the model-view option
// "bShowParent" is on and the element's own "bShowParent" (where it has one) is not 0: from the element's
// anchor (a spot level's position, a fall line's start, a ridge line's first vertex) to each of the first
// "nParent" columns of "ParentXYZ", and the slope arrows of a line object, from the first column of
// "startPointParentXY" ("endPointParentXY") to each further one of the first "nStartParent"
// ("nEndParent"). Rows 1 and 2 of these arrays are x and y with the project's location offset added.
void DrawParentLines(const Item& it, const API_Coord& anchor, Canvas& canvas)
{
    if (!canvas.Shows().parents || std::trunc(Real(it, "bShowParent", 1.0)) == 0.0) return;
    const API_Coord offset = canvas.Shows().offset;
    auto column = [&](const Table& t, std::size_t c) { return API_Coord{t.At(0, c) - offset.x, t.At(1, c) - offset.y}; };
    std::string d;
    auto line = [&](const API_Coord& from, const API_Coord& to) {
        d += (d.empty() ? "M" : " M") + Pt(from) + " L" + Pt(to);
        canvas.Bound(from);
        canvas.Bound(to);
    };
    const Table parents = NumericArray(FindParam(it, "ParentXYZ"));
    for (std::size_t c = 0; c < CountedColumns(it, "nParent", parents); ++c) line(anchor, column(parents, c));
    for (const auto& [count, points] : {std::pair{"nStartParent", "startPointParentXY"}, std::pair{"nEndParent", "endPointParentXY"}}) {
        const Table arrow = NumericArray(FindParam(it, points));
        for (std::size_t c = 1; c < CountedColumns(it, count, arrow); ++c) line(column(arrow, 0), column(arrow, c));
    }
    canvas.Path(Lines, "parent-line " + it.Layer(), d);
}

// A spot level: a diamond at its position, its parent lines, and while texts are shown its identifier and
// absolute level at its label position (with a leader when the label was moved away).
void DrawSpotLevel(const Item& it, Canvas& canvas)
{
    const API_Coord p = it.e.object.pos;
    DrawParentLines(it, p, canvas);
    const double a = canvas.Px(5);
    canvas.Path(Symbols, it.cls, "M" + Pt(p.x - a, p.y) + " L" + Pt(p.x, p.y + a) + " L" + Pt(p.x + a, p.y) + " L" + Pt(p.x, p.y - a) + " Z");
    canvas.Bound(p);
    if (!canvas.Shows().texts) return;
    const API_Coord label{p.x + Real(it, "X_text_out"), p.y + Real(it, "Y_text_out")};
    if (label.x != p.x || label.y != p.y)
        canvas.Path(Lines, "leader " + it.Layer(), "M" + Pt(p) + " L" + Pt(label));
    std::string id;
    if (const Param* par = FindParam(it, "spot_ID"); par && par->typeMod != API_ParArray) id = GS::UniString(par->text).ToUtf8();
    canvas.Label({label.x, label.y + canvas.Px(7)}, id, "label spot-id");
    canvas.Label({label.x, label.y - canvas.Px(7)}, Fixed2(AbsoluteLevel(it)), "label spot-level");
}

// An arrow from a to b (a line of some length): the line and its head, two strokes back from b, 10 pixels
// long at 25 degrees either side.
std::string ArrowPath(const API_Coord& a, const API_Coord& b, const Canvas& canvas)
{
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length, h = std::min(canvas.Px(10), length / 2);
    const double c = std::cos(0.436), s = std::sin(0.436);
    const API_Coord l{b.x - h * (ux * c - uy * s), b.y - h * (uy * c + ux * s)};
    const API_Coord r{b.x - h * (ux * c + uy * s), b.y - h * (uy * c - ux * s)};
    return "M" + Pt(a) + " L" + Pt(b) + " M" + Pt(l) + " L" + Pt(b) + " L" + Pt(r);
}

// A fall line: an arrow from its start to its end (downhill) with the fall in percent at its middle, and
// its parent lines.
void DrawFallLine(const Item& it, Canvas& canvas)
{
    const API_Coord p = it.e.object.pos;
    const API_Coord a{p.x + Real(it, "startX"), p.y + Real(it, "startY")};
    DrawParentLines(it, a, canvas);
    const API_Coord b{p.x + Real(it, "endX"), p.y + Real(it, "endY")};
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    canvas.Bound(a);
    canvas.Bound(b);
    if (!(length > 1e-9)) return DrawObjectSymbol(it, canvas);
    canvas.Path(Lines, it.cls, ArrowPath(a, b, canvas));
    canvas.Label({(a.x + b.x) / 2, (a.y + b.y) / 2}, Fixed2(Real(it, "fallpercentage")) + " %", "label fall-text");
}

// What the plan reads of an element's dependency record (user data): the kind of record (its 16-bit type
// after the 16-byte guid), -1 when it has none; the slope angle of a ridge slope (bytes 42 to 49) and the
// fall of a point slope (bytes 51 to 58), 0 in a shorter record.
struct ConnectionRecord {
    int type = -1;
    double slopeAngle = 0.0;
    double pointSlopeFall = 0.0;
};
ConnectionRecord ConnectionRecordOf(const API_Guid& guid)
{
    ConnectionRecord record;
    API_ElementUserData data{};
    if (ACAPI_Element_GetUserData(guid, &data, APIUserDataMask_FromFloorPlan) != NoError) return record;
    const GSSize size = data.dataHdl != nullptr ? BMGetHandleSize(data.dataHdl) : 0;
    const auto* b = size > 0 ? reinterpret_cast<const unsigned char*>(*data.dataHdl) : nullptr;
    const bool bigEndian = data.platformSign == 0x4D4D;  // "MM"
    auto real = [&](GSSize at) {
        unsigned char v[8];
        for (int k = 0; k < 8; ++k) v[k] = b[at + (bigEndian ? 7 - k : k)];
        double d = 0.0;
        std::memcpy(&d, v, sizeof d);
        return d;
    };
    if (size >= 18) record.type = static_cast<Int16>(bigEndian ? (b[16] << 8) | b[17] : b[16] | (b[17] << 8));
    if (size >= 59) {
        record.slopeAngle = real(42);
        record.pointSlopeFall = real(51);
    }
    BMKillHandle(&data.dataHdl);
    return record;
}
int ConnectionTypeOf(const API_Guid& guid) { return ConnectionRecordOf(guid).type; }

// A ridge line: its 3D vertices ("pCoordinates", relative to the object's position and absolute level)
// as a thick line with the absolute heights of its ends. A contour line (its record says so: type 8) is
// a dashed line of another colour with its one level at the start. Its parent lines and slope arrows
// come with it.
void DrawRidgeLine(const Item& it, Canvas& canvas)
{
    Table rows = NumericArray(FindParam(it, "pCoordinates"));
    const API_Coord p = it.e.object.pos;
    DrawParentLines(it, rows.rows >= 1 && rows.cols >= 2 ? API_Coord{p.x + rows.At(0, 0), p.y + rows.At(0, 1)} : p, canvas);
    if (rows.rows < 2 || rows.cols < 3) return DrawObjectSymbol(it, canvas);
    const double base = AbsoluteLevel(it);
    const bool contour = ConnectionTypeOf(it.e.header.guid) == 8;
    std::string d;
    for (std::size_t r = 0; r < rows.rows; ++r) {
        const API_Coord c{p.x + rows.At(r, 0), p.y + rows.At(r, 1)};
        d += (r == 0 ? "M" : " L") + Pt(c);
        canvas.Bound(c);
    }
    canvas.Path(Lines, it.cls + (contour ? " contour-line" : ""), d);
    // Below the ends, clear of the labels of the spot levels that stand there.
    const std::size_t last = rows.rows - 1;
    const API_Coord start{p.x + rows.At(0, 0), p.y + rows.At(0, 1) - canvas.Px(18)};
    const API_Coord end{p.x + rows.At(last, 0), p.y + rows.At(last, 1) - canvas.Px(18)};
    if (contour) {
        canvas.Label(start, Fixed2(base + rows.At(0, 2)), "label contour-level");
        return;
    }
    canvas.Label(start, Fixed2(base + rows.At(0, 2)), "label ridge-level");
    canvas.Label(end, Fixed2(base + rows.At(last, 2)), "label ridge-level");
}

// ---- slopes ------------------------------------------------------------------------------------------------
// Drawn over the spot levels and ridge lines that are slopes: the slope line of a point slope from its start
// spot level, the arrows of a ridge slope from its ridge line's ends to its foot line, and the gradient of
// each, also of a ridge line made along a path at a fall, in percent and as a ratio 1:n.

std::string Gradient(double percent)
{
    if (!std::isfinite(percent) || std::fabs(percent) < 1e-9) return Fixed2(0.0) + " %";
    return Fixed2(percent) + " % (1:" + Fixed2(100.0 / std::fabs(percent)) + ")";
}

bool HasLinkWithFlag(const API_Guid& from, GSFlags wanted)
{
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(from, &targets);
    for (const API_Guid& to : targets) {
        GSFlags flag = -1;
        if (ACAPI_Element_GetLinkFlags(from, to, &flag) == NoError && flag == wanted) return true;
    }
    return false;
}

void DrawSlope(const Item& it, Canvas& canvas)
{
    constexpr GSFlags SlopeSurface = 16, SlopeSpot = 14, LineGeometry = 6;
    constexpr int PointSlope = 9;
    const ConnectionRecord record = ConnectionRecordOf(it.e.header.guid);
    API_Coord offset{0.0, 0.0};
    ACAPI_Database(APIDb_GetOffsetID, &offset);
    const API_Coord p = it.e.object.pos;
    const std::string cls = "slope-line " + it.Layer();
    if (it.kind == "spot-level" && record.type == PointSlope) {
        const Table parents = NumericArray(FindParam(it, "ParentXYZ"));
        if (parents.rows < 2) return;
        const API_Coord start{parents.At(0, 0) - offset.x, parents.At(1, 0) - offset.y};
        if (!(std::hypot(p.x - start.x, p.y - start.y) > 1e-9)) return;
        canvas.Path(Lines, cls, ArrowPath(start, p, canvas));
        canvas.Label({(start.x + p.x) / 2, (start.y + p.y) / 2}, Gradient(record.pointSlopeFall), "label slope-text");
        return;
    }
    if (it.kind != "ridge-line") return;
    const Table rows = NumericArray(FindParam(it, "pCoordinates"));
    if (rows.rows < 2 || rows.cols < 3) return;
    const std::size_t last = rows.rows - 1;
    const API_Coord first{p.x + rows.At(0, 0), p.y + rows.At(0, 1)}, end{p.x + rows.At(last, 0), p.y + rows.At(last, 1)};
    if (HasLinkWithFlag(it.e.header.guid, SlopeSurface)) {
        // The foot line in the slope's colour over the ridge line's drawing of it.
        std::string foot;
        for (std::size_t r = 0; r < rows.rows; ++r) foot += (r == 0 ? "M" : " L") + Pt(p.x + rows.At(r, 0), p.y + rows.At(r, 1));
        canvas.Path(Symbols, "slope-foot " + it.Layer(), foot);
        std::string d;
        for (const auto& [name, foot] : {std::make_pair("startPointParentXY", first), std::make_pair("endPointParentXY", end)}) {
            const Table arrows = NumericArray(FindParam(it, name));
            if (arrows.rows < 2) continue;
            const API_Coord ridge{arrows.At(0, 0) - offset.x, arrows.At(1, 0) - offset.y};
            if (std::hypot(foot.x - ridge.x, foot.y - ridge.y) > 1e-9) d += ArrowPath(ridge, foot, canvas) + " ";
            canvas.Bound(ridge);
        }
        canvas.Path(Lines, cls, d);
        const std::size_t mid = rows.rows / 2;
        canvas.Label({p.x + rows.At(mid, 0), p.y + rows.At(mid, 1)}, Gradient(std::tan(record.slopeAngle) * 100.0), "label slope-text");
        return;
    }
    // A ridge line along a path whose spot levels were placed at a fall: the gradient of its steepest segment.
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(it.e.header.guid, &targets);
    bool alongPath = false;
    for (const API_Guid& to : targets) {
        GSFlags flag = -1;
        if (ACAPI_Element_GetLinkFlags(it.e.header.guid, to, &flag) == NoError && flag == LineGeometry)
            alongPath = alongPath || HasLinkWithFlag(to, SlopeSpot);
    }
    if (!alongPath) return;
    // The path's spot levels lie at one fall; beyond the first and the last of them the line runs level.
    double steepest = 0.0;
    for (std::size_t r = 1; r < rows.rows; ++r) {
        const double length = std::hypot(rows.At(r, 0) - rows.At(r - 1, 0), rows.At(r, 1) - rows.At(r - 1, 1));
        const double rise = rows.At(r, 2) - rows.At(r - 1, 2);
        if (length > 1e-9 && std::fabs(rise / length) > std::fabs(steepest)) steepest = rise / length;
    }
    const std::size_t mid = rows.rows / 2;
    canvas.Label({p.x + rows.At(mid, 0), p.y + rows.At(mid, 1) + canvas.Px(10)}, Gradient(steepest * 100.0), "label slope-text");
}

using Drawer = void (*)(const Item&, Canvas&);

struct KindDrawer {
    const char* kind;  // as WorldAccess names the add-on's parts
    Drawer draw;
};
const KindDrawer kKindDrawers[] = {
    {"terrain-surface", DrawTerrainSurface},
    {"spot-level", DrawSpotLevel},
    {"fall-line", DrawFallLine},
    {"ridge-line", DrawRidgeLine},
};

void DrawObject(const Item& it, Canvas& canvas)
{
    DrawSlope(it, canvas);
    for (const KindDrawer& k : kKindDrawers)
        if (it.kind == k.kind) return k.draw(it, canvas);
    DrawObjectSymbol(it, canvas);
}

struct TypeDrawer {
    API_ElemTypeID type;
    const char* name;  // the element's class in the drawing
    UInt64 memoMask;   // what its drawer reads of the memo
    Drawer draw;
};
const TypeDrawer kTypeDrawers[] = {
    {API_MeshID, "mesh", APIMemoMask_Polygon, DrawArea},
    {API_SlabID, "slab", APIMemoMask_Polygon, DrawArea},
    {API_HatchID, "fill", APIMemoMask_Polygon, DrawArea},
    {API_WallID, "wall", 0, DrawWall},
    {API_PolyLineID, "polyline", APIMemoMask_Polygon, DrawPolyline},
    {API_SplineID, "spline", APIMemoMask_Polygon, DrawSpline},
    {API_LineID, "line", 0, DrawLine},
    {API_ArcID, "arc", 0, DrawArc},
    {API_ObjectID, "object", APIMemoMask_AddPars, DrawObject},
    {API_HotspotID, "hotspot", 0, DrawHotspot},
};

// Line widths and text sizes in pixels of the picture.
std::string Style(const Canvas& c)
{
    auto w = [&](double px) { return Size(c.Px(px)); };
    return "<style>"
           ".fill,.slab,.mesh{fill:#cfe8cf;fill-rule:evenodd;stroke:#4a4;stroke-width:" + w(1) + "}.mesh{fill:#e8e0c8;stroke:#a93}"
           ".wall{fill:#888;stroke:#222;stroke-width:" + w(1) + "}"
           ".polyline,.spline,.line,.arc{fill:none;stroke:#333;stroke-width:" + w(1.5) + "}.spline{stroke:#236}.arc{stroke:#623}"
           ".object{fill:#c33}.hotspot{fill:none;stroke:#06c;stroke-width:" + w(1.5) + "}"
           ".triangle{fill:none;stroke:#999;stroke-width:" + w(0.75) + "}.fill-part{fill:#9cc3e6}.cut-part{fill:#efb09c}"
           ".stamp-title{font-weight:bold}.contour{fill:none;stroke:#a60;stroke-width:" + w(1.25) + "}"
           ".label{font-size:12px;font-family:sans-serif;fill:#000}.hotspot-level{fill:#06c}"
           ".spot-level.object{fill:#1558b0;stroke:none}.leader{fill:none;stroke:#1558b0;stroke-width:" + w(0.75) + "}"
           ".spot-id{font-weight:bold;fill:#1558b0}.fall-line{fill:none;stroke:#b01560;stroke-width:" + w(1.5) + "}.fall-text{fill:#b01560}"
           ".ridge-line.object{fill:none;stroke:#7a1f1f;stroke-width:" + w(3) + ";stroke-linejoin:round}.ridge-level{fill:#7a1f1f}"
           ".slope-line{fill:none;stroke:#b36b00;stroke-width:" + w(1.5) + ";stroke-dasharray:" + w(6) + " " + w(3) + "}.slope-text{fill:#b36b00}"
           ".slope-foot{fill:none;stroke:#b36b00;stroke-width:" + w(3) + ";stroke-linejoin:round}"
           ".contour-line.object{stroke:#0b7a55;stroke-width:" + w(3) + ";stroke-dasharray:" + w(10) + " " + w(3) + "}.contour-level{fill:#0b7a55}"
           ".parent-line{fill:none;stroke:#7b5cc4;stroke-width:" + w(1) + ";stroke-dasharray:" + w(5) + " " + w(3) + "}"
           "</style>";
}

struct PlanOptions {
    std::optional<std::string> story;  // index or name; the active story when absent
};

// The current database is switched to the floor plan while the plan is read.
class FloorPlanRead {
public:
    FloorPlanRead()
    {
        std::memset(static_cast<void*>(&db_), 0, sizeof db_);
        ACAPI_Database(APIDb_GetCurrentDatabaseID, &db_);
        switched_ = db_.typeID != APIWind_FloorPlanID;
        if (switched_) HostWorld::SetCurrentDatabase(APIWind_FloorPlanID);
    }
    ~FloorPlanRead()
    {
        if (switched_) HostWorld::SetCurrentDatabase(db_.typeID, db_.databaseUnId);
    }
    FloorPlanRead(const FloorPlanRead&) = delete;
    FloorPlanRead& operator=(const FloorPlanRead&) = delete;

private:
    API_DatabaseInfo db_;
    bool switched_ = false;
};

std::string PlanSvg(const PlanOptions& options)
{
    WorldAccess::QuietCalls quiet;
    WorldAccess::StoryState stories = WorldAccess::ReadStories();
    Int16 story = options.story ? WorldAccess::StoryArg(*options.story) : stories.active;
    FloorPlanRead floorPlan;

    struct Entry {
        const TypeDrawer* drawer;
        std::unique_ptr<Item> item;
    };
    std::vector<Entry> entries;
    for (const TypeDrawer& t : kTypeDrawers) {
        GS::Array<API_Guid> guids;
        if (ACAPI_Element_GetElemList(t.type, &guids, APIFilt_FromFloorplan) != NoError) continue;
        for (UInt32 i = 0; i < guids.GetSize(); ++i) {
            auto it = std::make_unique<Item>();
            it->e.header.guid = guids[i];
            if (ACAPI_Element_Get(&it->e) != NoError || it->e.header.floorInd != story) continue;
            if (t.memoMask && ACAPI_Element_GetMemo(guids[i], &it->memo, t.memoMask) != NoError) continue;
            if (it->memo.params != nullptr) {
                it->params = DrawnParams(it->memo.params);
                ACAPI_DisposeAddParHdl(&it->memo.params);
            }
            if (t.type == API_ObjectID) it->kind = WorldAccess::KindOfUnId(WorldAccess::UnIdOf(it->e));
            it->cls = std::string(t.name) + (it->kind.empty() ? "" : " " + it->kind) + " " + it->Layer();
            entries.push_back({&t, std::move(it)});
        }
    }
    auto draw = [&](Canvas& canvas) {
        for (const Entry& en : entries) en.drawer->draw(*en.item, canvas);
    };

    // First the extent of the geometry, then the drawing at the scale that fits it into the picture.
    const View view = ReadView();
    Canvas measure(0.0, view);
    draw(measure);
    API_Coord lo = measure.Empty() ? API_Coord{0, 0} : measure.Min(), hi = measure.Empty() ? API_Coord{1, 1} : measure.Max();
    double span = std::max({hi.x - lo.x, hi.y - lo.y, 1.0});
    double margin = 0.08 * span;
    double w = hi.x - lo.x + 2 * margin, h = hi.y - lo.y + 2 * margin;
    double px = std::max(w, h) / kPictureSize;
    Canvas canvas(px, view);
    draw(canvas);

    const HostWorld::Story* st = nullptr;
    if (story >= stories.first && story - stories.first < static_cast<int>(stories.stories.size()))
        st = &stories.stories[static_cast<std::size_t>(story - stories.first)];
    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << std::lround(w / px) << "\" height=\"" << std::lround(h / px)
      << "\" viewBox=\"" << Num(lo.x - margin) << " " << Num(-(hi.y + margin)) << " " << Num(w) << " " << Num(h) << "\">\n"
      << "<title>" << Esc("Story " + std::to_string(story) + (st ? " \"" + st->name + "\" at " + Num(st->level) : std::string())) << "</title>\n"
      << Style(canvas) << "\n"
      << "<g transform=\"scale(1,-1)\">\n";
    // The drawing is copied once, into the text of the picture.
    std::string svg = o.str();
    std::size_t size = svg.size() + 16;
    for (int layer = 0; layer < LayerCount; ++layer) size += canvas.Svg(static_cast<Layer>(layer)).size();
    svg.reserve(size);
    for (int layer = 0; layer < LayerCount; ++layer) svg += canvas.Svg(static_cast<Layer>(layer));
    svg += "</g>\n</svg>\n";
    return svg;
}

Script::Registrar regPlan{"plan", "FILE.svg [story=N|NAME]",
                          "draws the floor plan of one story (the active one unless named) as SVG into FILE (work folder)",
                          [](Context& ctx, const Args& args) {
                              Args a = args.Positional({"story"});
                              a.ExpectCount(1, 1, "plan FILE.svg [story=N|NAME]");
                              PlanOptions options;
                              options.story = args.Option("story");
                              std::string svg = PlanSvg(options);
                              auto p = ctx.WorkPath(a.Str(0, "a file name"));
                              std::error_code ec;
                              std::filesystem::create_directories(p.parent_path(), ec);
                              // Written beside the target and renamed, so a failed write leaves the
                              // previous plan as it was.
                              auto tmp = p;
                              tmp += ".part";
                              {
                                  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
                                  out << svg;
                                  out.close();
                                  if (!out) {
                                      std::filesystem::remove(tmp, ec);
                                      throw Error("cannot write " + p.string());
                                  }
                              }
                              std::filesystem::rename(tmp, p, ec);
                              if (ec) {
                                  std::filesystem::remove(tmp, ec);
                                  throw Error("cannot write " + p.string());
                              }
                          }};

Script::Registrar regExpectXml{"expect well-formed", "FILE", "fails unless FILE (work folder) is well-formed XML",
                               [](Context& ctx, const Args& a) {
                                   a.ExpectCount(1, 1, "expect well-formed FILE");
                                   auto p = std::filesystem::absolute(ctx.WorkPath(a.Str(0, "a file")));
                                   GS::UniString why;
                                   HostIO::FaultPause pause;  // an XML fault injected for the add-on stays
                                   xercesc::DOMDocument* doc =
                                       ParseXMLDoc(IO::Location(p.string().c_str()), GSXML::Val_Never, true, nullptr, &why);
                                   if (!doc) throw Error(p.string() + " is not well-formed XML: " + why.ToUtf8());
                                   GSXML::ReleaseXMLDoc(doc);
                               }};

}  // namespace
