// The floor plan of the project as SVG: elements by kind and layer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "HostApi.hpp"
#include "GSXML/GSXML.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"
#include "HostWorld.hpp"
#include "Script.hpp"

namespace {

using Script::Args;
using Script::Context;
using Script::Error;

std::string Num(double v)
{
    if (!std::isfinite(v)) v = 0.0;  // a broken coordinate must not break the drawing
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", v);
    std::string s = b;
    if (s == "-0.0000") s = "0.0000";
    return s;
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

struct Shape {
    std::string svg;
    double xmin, ymin, xmax, ymax;
};

// Every contour of a polygon memo as one SVG path: "M x y L ... Z" per contour (entry 0 of coords is
// no vertex and pends ends each contour; a spline's control points start at entry 0). Edges bent by
// parcs become circular arcs; `closed` adds the Z. The points go to `pts`.
std::string ContourPath(const API_ElementMemo& memo, bool closed, bool fromZero, std::vector<API_Coord>& pts)
{
    if (!memo.coords) return {};
    GSSize n = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / static_cast<GSSize>(sizeof(API_Coord));
    std::vector<GSSize> ends;
    if (memo.pends && !fromZero) {
        GSSize m = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.pends)) / static_cast<GSSize>(sizeof(Int32));
        for (GSSize k = 1; k < m; ++k) ends.push_back((*memo.pends)[k]);
    }
    if (ends.empty() || ends.back() < n - 1) ends.push_back(n - 1);
    std::map<GSSize, double> bends;  // the edge from vertex k to k + 1 -> its arc angle
    if (memo.parcs) {
        GSSize m = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.parcs)) / static_cast<GSSize>(sizeof(API_PolyArc));
        for (GSSize k = 0; k < m; ++k) {
            const API_PolyArc& a = (*memo.parcs)[k];
            if (a.endIndex == a.begIndex + 1) bends[a.begIndex] = a.arcAngle;
        }
    }
    std::string d;
    GSSize from = fromZero ? 0 : 1;
    for (GSSize end : ends) {
        end = std::min(end, n - 1);
        if (end < from) continue;
        for (GSSize k = from; k <= end; ++k) {
            const API_Coord& c = (*memo.coords)[k];
            pts.push_back(c);
            auto bend = bends.find(k - 1);
            if (k == from) {
                d += (d.empty() ? "M" : " M") + Num(c.x) + " " + Num(c.y);
            } else if (bend != bends.end() && std::fabs(bend->second) >= 0.00001) {
                const API_Coord& b = (*memo.coords)[k - 1];
                double chord = std::hypot(c.x - b.x, c.y - b.y);
                double angle = bend->second;
                double r = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
                // Plan angles run counter-clockwise, from +x towards +y: SVG's positive sweep.
                d += " A" + Num(r) + " " + Num(r) + " 0 " + (std::fabs(angle) > M_PI ? "1" : "0") + " " +
                     (angle > 0 ? "1" : "0") + " " + Num(c.x) + " " + Num(c.y);
            } else {
                d += " L" + Num(c.x) + " " + Num(c.y);
            }
        }
        if (closed) d += " Z";
        from = end + 1;
    }
    return d;
}

// A parameter of an object's list by name; nullptr when absent.
const API_AddParType* FindParam(const API_ElementMemo& memo, const char* name)
{
    if (!memo.params) return nullptr;
    GSSize n = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params)) / static_cast<GSSize>(sizeof(API_AddParType));
    for (GSSize i = 0; i < n; ++i)
        if (std::strncmp((*memo.params)[i].name, name, API_NameLen) == 0) return &(*memo.params)[i];
    return nullptr;
}

// The numeric cells of an array parameter, with its row count and column count (at least 1).
struct Table {
    std::vector<double> cells;
    std::size_t rows = 0, cols = 1;
    double At(std::size_t r, std::size_t c) const { return cells[r * cols + c]; }
};
Table NumericArray(const API_AddParType* p)
{
    Table t;
    if (!p || p->typeMod != API_ParArray || p->typeID == APIParT_CString || !p->value.array || p->dim1 < 1) return t;
    t.cols = static_cast<std::size_t>(std::max<Int32>(p->dim2, 1));
    std::size_t want = static_cast<std::size_t>(p->dim1) * t.cols;
    std::size_t have = static_cast<std::size_t>(BMGetHandleSize(p->value.array)) / sizeof(double);
    if (have < want) return t;
    const double* v = reinterpret_cast<const double*>(*p->value.array);
    t.cells.assign(v, v + want);
    t.rows = static_cast<std::size_t>(p->dim1);
    return t;
}

// A terrain surface stores its triangles (x, y, z of three corners per row) and its contour lines (x,
// y, z, start flag per row) relative to the object's position: both drawn under the object.
void SurfaceShapes(const API_Element& e, const API_ElementMemo& memo, const std::string& layerClass,
                   std::string& svg, std::vector<API_Coord>& pts)
{
    const double ox = e.object.pos.x, oy = e.object.pos.y;
    Table tri = NumericArray(FindParam(memo, "pArrayTriangles"));
    if (tri.cols >= 9) {
        for (std::size_t r = 0; r < tri.rows; ++r) {
            std::string d;
            for (std::size_t k = 0; k < 3; ++k) {
                API_Coord c{tri.At(r, 3 * k) + ox, tri.At(r, 3 * k + 1) + oy};
                d += (k ? " L" : "M") + Num(c.x) + " " + Num(c.y);
                pts.push_back(c);
            }
            svg += "<path class=\"triangle " + layerClass + "\" d=\"" + d + " Z\"/>\n";
        }
    }
    Table lines = NumericArray(FindParam(memo, "level_line"));
    if (lines.cols >= 4) {
        std::size_t rows = lines.rows;
        if (const API_AddParType* n = FindParam(memo, "int_level_line"); n && n->typeMod != API_ParArray && n->value.real >= 0)
            rows = std::min(rows, static_cast<std::size_t>(n->value.real));
        std::string d;
        for (std::size_t r = 0; r < rows; ++r) {
            API_Coord c{lines.At(r, 0) + ox, lines.At(r, 1) + oy};
            d += (d.empty() ? "M" : lines.At(r, 3) >= 0.5 ? " M" : " L") + Num(c.x) + " " + Num(c.y);
            pts.push_back(c);
        }
        if (!d.empty()) svg += "<path class=\"contour " + layerClass + "\" d=\"" + d + "\"/>\n";
    }
}

std::string Fixed2(double v)
{
    if (!std::isfinite(v)) return "?";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

double Real(const API_ElementMemo& memo, const char* name, double otherwise = 0.0)
{
    const API_AddParType* p = FindParam(memo, name);
    return p && p->typeMod != API_ParArray && std::isfinite(p->value.real) ? p->value.real : otherwise;
}

// Text written upright at plan point (x, y) (the group flips y), moved by (dx, dy) in letter heights.
std::string Label(const char* cls, double x, double y, double dx, double dy, const std::string& text)
{
    return "<text class=\"" + std::string(cls) + "\" x=\"" + Num(x) + "\" y=\"" + Num(-y) + "\" dx=\"" + Num(dx) +
           "em\" dy=\"" + Num(dy) + "em\" transform=\"scale(1,-1)\">" + Esc(text) + "</text>\n";
}

// Spot levels (objects with an identifier) show a marker with their identifier and absolute level at
// their label position; fall lines (objects with a fall) an arrow from start to end with the fall. False
// for other objects. Markers, arrow heads and texts keep their size on paper (see PlanStyle).
bool LevelObjectShape(const API_Element& e, const API_ElementMemo& memo, double absoluteLevel, const std::string& layerClass,
                      std::string& svg, std::vector<API_Coord>& pts)
{
    const double x = e.object.pos.x, y = e.object.pos.y;
    if (const API_AddParType* id = FindParam(memo, "spot_ID"); id && id->typeMod != API_ParArray) {
        const double lx = x + Real(memo, "X_text_out"), ly = y + Real(memo, "Y_text_out");
        const bool moved = lx != x || ly != y;
        std::u16string text(id->value.uStr, std::find(id->value.uStr, id->value.uStr + API_UAddParStrLen, u'\0'));
        if (moved) svg += "<line class=\"leader\" x1=\"" + Num(x) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(lx) + "\" y2=\"" + Num(ly) + "\"/>\n";
        svg += "<path class=\"spot " + layerClass + "\" marker-start=\"url(#spot-mark)\" d=\"M" + Num(x) + " " + Num(y) + " Z\"/>\n";
        svg += Label("spot-id", lx, ly, moved ? 0.0 : 0.5, -0.15, GS::UniString(text).ToUtf8());
        svg += Label("spot-level", lx, ly, moved ? 0.0 : 0.6, 1.0, Fixed2(absoluteLevel));
        pts.push_back(API_Coord{lx, ly});
        return true;
    }
    if (FindParam(memo, "fallpercentage") && FindParam(memo, "endX") && FindParam(memo, "endY")) {
        const double x1 = x + Real(memo, "startX"), y1 = y + Real(memo, "startY");
        const double x2 = x + Real(memo, "endX"), y2 = y + Real(memo, "endY");
        const double length = std::hypot(x2 - x1, y2 - y1);
        if (length < 1e-9) return false;
        svg += "<line class=\"fall " + layerClass + "\" marker-end=\"url(#fall-head)\" x1=\"" + Num(x1) + "\" y1=\"" +
               Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) + "\"/>\n";
        // The fall beside the middle of the arrow, on its left, far enough for its box (about 0.55 letter
        // heights per character) to clear the arrow; text coordinates run downwards.
        const std::string fall = Fixed2(Real(memo, "fallpercentage")) + " %";
        const double nx = -(y2 - y1) / length, ny = (x2 - x1) / length;
        const double clear = 0.5 * (0.55 * static_cast<double>(fall.size()) * std::fabs(nx) + std::fabs(ny)) + 0.3;
        svg += Label("fall-text", (x1 + x2) / 2, (y1 + y2) / 2, clear * nx, 0.35 - clear * ny, fall);
        pts.push_back(API_Coord{x1, y1});
        pts.push_back(API_Coord{x2, y2});
        return true;
    }
    return false;
}

// Style and symbols of the spot levels and fall lines; `unit` is the plan length of one paper unit (so
// texts and symbols stay readable on a large site).
std::string PlanStyle(double unit)
{
    auto len = [unit](double v) { return Num(v * unit); };
    return "<style>.spot{stroke:#1558b0;stroke-width:" + len(0.08) + "}.spot-id,.spot-level,.fall-text{font-family:sans-serif}"
           ".spot-id{font-size:" + len(0.3) + "px;font-weight:bold}.spot-level{font-size:" + len(0.25) + "px}"
           ".leader{stroke:#1558b0;stroke-width:" + len(0.02) + "}.fall{stroke:#b01560;stroke-width:" + len(0.05) + "}"
           ".fall-text{font-size:" + len(0.25) + "px;fill:#b01560;text-anchor:middle}</style>\n"
           "<defs><marker id=\"spot-mark\" viewBox=\"-1 -1 2 2\" markerWidth=\"3\" markerHeight=\"3\" "
           "markerUnits=\"strokeWidth\" orient=\"0\"><path d=\"M-1 0 L0 1 L1 0 L0 -1 Z\" fill=\"#1558b0\"/></marker>"
           "<marker id=\"fall-head\" viewBox=\"0 -1 2 2\" refX=\"2.6\" markerWidth=\"8\" markerHeight=\"8\" "
           "markerUnits=\"strokeWidth\" orient=\"auto\"><path d=\"M0 -1 L2 0 L0 1 Z\" fill=\"#b01560\"/></marker></defs>\n";
}

// Plan coordinates: x right, y up; the SVG flips y with a transform on the group. Objects carry the
// text of their absolute level (their level above their story plus the story's level).
std::string PlanSvg()
{
    std::vector<Shape> shapes;
    auto add = [&](std::string svg, const std::vector<API_Coord>& pts) {
        if (pts.empty()) return;
        Shape s{std::move(svg), pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (const auto& p : pts) {
            s.xmin = std::min(s.xmin, p.x);
            s.ymin = std::min(s.ymin, p.y);
            s.xmax = std::max(s.xmax, p.x);
            s.ymax = std::max(s.ymax, p.y);
        }
        shapes.push_back(std::move(s));
    };
    // Areas first, then lines, then objects on top.
    const API_ElemTypeID types[] = {API_MeshID,   API_SlabID, API_HatchID, API_PolyLineID,
                                    API_SplineID, API_LineID, API_ArcID,   API_ObjectID};
    for (API_ElemTypeID type : types) {
        GS::Array<API_Guid> guids;
        if (ACAPI_Element_GetElemList(type, &guids) != NoError) continue;
        for (UInt32 i = 0; i < guids.GetSize(); ++i) {
            API_Element e;
            e.header.guid = guids[i];
            if (ACAPI_Element_Get(&e) != NoError) continue;
            std::string layerClass = "layer" + std::to_string(e.header.layer);
            std::string cls = "class=\"t" + std::to_string(type) + " " + layerClass + "\"";
            if (type == API_ObjectID) {
                API_Coord p = e.object.pos;
                std::string svg;
                std::vector<API_Coord> pts{p};
                API_ElementMemo memo;
                const double absolute = e.object.level + HostWorld::GetStoryLevel(e.header.floorInd);
                bool drawn = false;
                if (ACAPI_Element_GetMemo(e.header.guid, &memo, APIMemoMask_AddPars) == NoError) {
                    SurfaceShapes(e, memo, layerClass, svg, pts);
                    drawn = LevelObjectShape(e, memo, absolute, layerClass, svg, pts);
                    ACAPI_DisposeElemMemoHdls(&memo);
                }
                if (drawn) {
                    add(svg, pts);
                    continue;
                }
                svg += "<circle " + cls + " cx=\"" + Num(p.x) + "\" cy=\"" + Num(p.y) + "\" r=\"0.1\"/>\n<text class=\"level\" x=\"" +
                       Num(p.x + 0.15) + "\" y=\"" + Num(-p.y) + "\" transform=\"scale(1,-1)\">" + Esc(Num(e.object.level + HostWorld::GetStoryLevel(e.header.floorInd))) +
                       "</text>";
                add(svg, pts);
            } else if (type == API_LineID) {
                add("<line " + cls + " x1=\"" + Num(e.line.begC.x) + "\" y1=\"" + Num(e.line.begC.y) + "\" x2=\"" +
                        Num(e.line.endC.x) + "\" y2=\"" + Num(e.line.endC.y) + "\"/>",
                    {e.line.begC, e.line.endC});
            } else if (type == API_ArcID) {
                API_Coord c = e.arc.origC;
                double r = e.arc.r;
                add("<circle " + cls + " cx=\"" + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" r=\"" + Num(r) + "\" fill=\"none\"/>",
                    {API_Coord{c.x - r, c.y - r}, API_Coord{c.x + r, c.y + r}});
            } else {
                API_ElementMemo memo;
                if (ACAPI_Element_GetMemo(e.header.guid, &memo, APIMemoMask_Polygon) != NoError) continue;
                std::vector<API_Coord> pts;
                bool area = type == API_HatchID || type == API_MeshID || type == API_SlabID;
                std::string d = ContourPath(memo, area, type == API_SplineID, pts);
                ACAPI_DisposeElemMemoHdls(&memo);
                if (d.empty()) continue;
                add("<path " + cls + " d=\"" + d + "\"/>", pts);
            }
        }
    }
    double xmin = 0, ymin = 0, xmax = 1, ymax = 1;
    if (!shapes.empty()) {
        xmin = shapes[0].xmin, ymin = shapes[0].ymin, xmax = shapes[0].xmax, ymax = shapes[0].ymax;
        for (const auto& s : shapes) {
            xmin = std::min(xmin, s.xmin);
            ymin = std::min(ymin, s.ymin);
            xmax = std::max(xmax, s.xmax);
            ymax = std::max(ymax, s.ymax);
        }
    }
    // Symbols and texts keep their paper size on a large site; the margin leaves room for the labels.
    const double unit = std::max(1.0, std::max(xmax - xmin, ymax - ymin) / 30.0);
    double m = 1.5 * unit;
    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << Num(xmin - m) << " " << Num(-(ymax + m)) << " "
      << Num(xmax - xmin + 2 * m) << " " << Num(ymax - ymin + 2 * m) << "\">\n"
      << "<style>.t18,.t8,.t10{fill:#cfe8cf;fill-rule:evenodd;stroke:#4a4;stroke-width:0.02}.t10{fill:#e8e0c8}"
         ".t19,.t20,.t23,.t21{fill:none;stroke:#333;stroke-width:0.03}.t6{fill:#c33}"
         ".triangle{fill:none;stroke:#999;stroke-width:0.01}.contour{fill:none;stroke:#a60;stroke-width:0.02}"
         ".level{font-size:0.25px;font-family:sans-serif}</style>\n"
      << PlanStyle(unit)
      << "<g transform=\"scale(1,-1)\">\n";
    for (const auto& s : shapes) o << s.svg << "\n";
    o << "</g>\n</svg>\n";
    return o.str();
}

Script::Registrar regPlan{"plan", "FILE.svg", "draws the floor plan of the project as SVG into FILE (work folder)",
                          [](Context& ctx, const Args& a) {
                              a.ExpectCount(1, 1, "plan FILE.svg");
                              auto p = ctx.WorkPath(a.Str(0, "a file name"));
                              std::error_code ec;
                              std::filesystem::create_directories(p.parent_path(), ec);
                              // Written beside the target and renamed, so a failed write leaves the
                              // previous plan as it was.
                              auto tmp = p;
                              tmp += ".part";
                              {
                                  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
                                  out << PlanSvg();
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
