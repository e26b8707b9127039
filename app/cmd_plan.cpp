// The floor plan of the project as SVG: elements by kind and layer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ACAPinc.h"
#include "GSXML/GSXML.hpp"
#include "HostEmu.hpp"
#include "Script.hpp"

namespace {

using Script::Args;
using Script::Context;
using Script::Error;

std::string Num(double v)
{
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

// Plan coordinates: x right, y up; the SVG flips y with a transform on the group.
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
    const API_ElemTypeID types[] = {API_HatchID, API_PolyLineID, API_SplineID, API_LineID, API_ArcID, API_ObjectID};
    for (API_ElemTypeID type : types) {
        GS::Array<API_Guid> guids;
        if (ACAPI_Element_GetElemList(type, &guids) != NoError) continue;
        for (UInt32 i = 0; i < guids.GetSize(); ++i) {
            API_Element e;
            e.header.guid = guids[i];
            if (ACAPI_Element_Get(&e) != NoError) continue;
            std::string cls = "class=\"t" + std::to_string(type) + " layer" + std::to_string(e.header.layer) + "\"";
            if (type == API_ObjectID) {
                API_Coord p = e.object.pos;
                add("<circle " + cls + " cx=\"" + Num(p.x) + "\" cy=\"" + Num(p.y) + "\" r=\"0.1\"/>\n<text class=\"level\" x=\"" +
                        Num(p.x + 0.15) + "\" y=\"" + Num(-p.y) + "\" transform=\"scale(1,-1)\">" + Esc(Num(e.object.level)) +
                        "</text>",
                    {p});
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
                if (ACAPI_Element_GetMemo(e.header.guid, &memo) != NoError) continue;
                std::vector<API_Coord> pts;
                if (memo.coords) {
                    GSSize n = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / static_cast<GSSize>(sizeof(API_Coord));
                    for (GSSize k = 1; k < n; ++k) pts.push_back((*memo.coords)[k]);
                }
                ACAPI_DisposeElemMemoHdls(&memo);
                if (pts.empty()) continue;
                std::string d;
                for (std::size_t k = 0; k < pts.size(); ++k) d += (k ? " L" : "M") + Num(pts[k].x) + " " + Num(pts[k].y);
                add("<path " + cls + " d=\"" + d + (type == API_HatchID ? " Z" : "") + "\"/>", pts);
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
    double m = 1.0;
    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << Num(xmin - m) << " " << Num(-(ymax + m)) << " "
      << Num(xmax - xmin + 2 * m) << " " << Num(ymax - ymin + 2 * m) << "\">\n"
      << "<style>.t18{fill:#cfe8cf;stroke:#4a4;stroke-width:0.02}.t19,.t20,.t23,.t21{fill:none;stroke:#333;stroke-width:0.03}"
         ".t6{fill:#c33}.level{font-size:0.25px;font-family:sans-serif}</style>\n"
      << "<g transform=\"scale(1,-1)\">\n";
    for (const auto& s : shapes) o << s.svg << "\n";
    o << "</g>\n</svg>\n";
    return o.str();
}

Script::Registrar regPlan{"plan", "FILE.svg", "draws the floor plan of the project as SVG into FILE (work folder)",
                          [](Context& ctx, const Args& a) {
                              a.ExpectCount(1, 1, "plan FILE.svg");
                              auto p = ctx.WorkPath(a.Str(0, "a file name"));
                              std::filesystem::create_directories(p.parent_path());
                              std::ofstream out(p, std::ios::binary | std::ios::trunc);
                              out << PlanSvg();
                              if (!out) throw Error("cannot write " + p.string());
                          }};

Script::Registrar regExpectXml{"expect well-formed", "FILE", "fails unless FILE (work folder) is well-formed XML",
                               [](Context& ctx, const Args& a) {
                                   a.ExpectCount(1, 1, "expect well-formed FILE");
                                   auto p = std::filesystem::absolute(ctx.WorkPath(a.Str(0, "a file")));
                                   GS::UniString why;
                                   xercesc::DOMDocument* doc =
                                       ParseXMLDoc(IO::Location(p.string().c_str()), GSXML::Val_Never, true, nullptr, &why);
                                   if (!doc) throw Error(p.string() + " is not well-formed XML: " + why.ToUtf8());
                                   GSXML::ReleaseXMLDoc(doc);
                               }};

}  // namespace
