// Level rules: the height a dependent spot level takes from its parents, and the three commands that
// create dependent spot levels by clicks (two or three parents, a radial gradient, a constant gradient).
//
// A rule answers only where its parents define it. Two parents at one plan position, three parents on
// one line in plan and a constant gradient without a direction span no plane: CalculateLevel then
// answers false and leaves the level alone, the commands ask again for a parent or a direction that
// would make such a set, and never store a height that is not a number.
#include <cmath>

#include "Geometry/Sectors.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

constexpr double Degenerate = 0.00001;
constexpr short UndoNameIndex = 1;
constexpr short HiddenSpotLevelLayerText = 14;
constexpr short TooManyTitle = 4;
constexpr short PromptParent[3] = {8, 9, 10};
constexpr short PromptGradientParent = 12;
constexpr short PromptDirection = 13;
constexpr short PromptPoints = 11;

struct Parent {
    double x, y, z;
};

Parent ParentOf(const API_Element& element)
{
    return Parent{element.object.pos.x, element.object.pos.y, LevelInputs::AbsoluteHeight(element)};
}

bool Finite(double v) { return std::isfinite(v); }

// The height at (x, y) of the plane through `point` with `normal`, met by the vertical line through
// (x, y); false when the plane is vertical (or not a plane).
bool HeightOnPlane(double x, double y, const GEOM::Vector3D& point, const GEOM::Vector3D& normal, double* z)
{
    const Geometry::Plane plane(Geometry::Coord3D(point.x, point.y, point.z), Geometry::Coord3D(normal.x, normal.y, normal.z));
    const Geometry::Sector3D vertical{Geometry::Coord3D(x, y, 0.0), Geometry::Coord3D(x, y, 1.0)};
    Geometry::Coord3D hit;
    if (!Geometry::XSector3DPlane(vertical, plane, &hit)) return false;
    *z = hit.z;
    return true;
}

// The plane of w rotated by a quarter turn about the horizontal direction across it: the plane that
// holds w and is horizontal across it.
GEOM::Vector3D NormalAcross(const GEOM::Vector3D& w)
{
    const GEOM::Vector3D across(w.y, -w.x, 0.0);
    return w.Vectorial(across);
}

// Whether the parents allow the rule a plane (see the file comment).
bool SpansRule(ConnectionData::ConnectionType type, const GS::Array<Parent>& p)
{
    switch (type) {
        case ConnectionData::ConnTwoPoints:
            return p.GetSize() >= 2 && std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) >= Degenerate;
        case ConnectionData::ConnThreePoints:
            return p.GetSize() >= 3 &&
                   std::fabs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x)) >= Degenerate;
        default: return !p.IsEmpty();
    }
}

}  // namespace

bool Tervalon::CalculateLevel(double x, double y, double* level, ConnectionData::ConnectionType type,
                              GS::Array<API_Element>& parents, API_Coord3D* values)
{
    if (level == nullptr || parents.IsEmpty() || !Finite(x) || !Finite(y)) return false;
    GS::Array<Parent> p;
    for (const API_Element& element : parents) {
        const Parent parent = ParentOf(element);
        if (!Finite(parent.x) || !Finite(parent.y) || !Finite(parent.z)) return false;
        p.Push(parent);
    }
    if (!SpansRule(type, p)) return false;
    const GEOM::Vector3D a(p[0].x, p[0].y, p[0].z);

    double z = 0.0;
    switch (type) {
        case ConnectionData::ConnTwoPoints: {
            const GEOM::Vector3D d(p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z);
            if (!HeightOnPlane(x, y, a, NormalAcross(d), &z)) return false;
            break;
        }
        case ConnectionData::ConnThreePoints: {
            const GEOM::Vector3D u(p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z);
            const GEOM::Vector3D v(p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z);
            if (!HeightOnPlane(x, y, a, u.Vectorial(v), &z)) return false;
            break;
        }
        case ConnectionData::ConnRadialGradient:
            if (values == nullptr || !Finite(values->z)) return false;
            z = p[0].z - values->z / 100.0 * std::hypot(x - p[0].x, y - p[0].y);
            break;
        case ConnectionData::ConnConstGradient: {
            if (values == nullptr || !Finite(values->x) || !Finite(values->y) || !Finite(values->z)) return false;
            const double length = std::hypot(values->x, values->y);
            if (length < Degenerate) return false;
            const GEOM::Vector3D w(values->x, values->y, -values->z / 100.0 * length);
            if (!HeightOnPlane(x, y, a, NormalAcross(w), &z)) return false;
            break;
        }
        case ConnectionData::ConnContourSpot: z = p[0].z; break;
        default: return false;
    }
    if (!Finite(z)) return false;
    *level = z;
    return true;
}

namespace {

// What the commands share: the refreshed default, the visible target layer, the selected spot levels.
bool StartCommand(Tervalon& addOnObject, GS::Array<API_Guid>& selected)
{
    if (!addOnObject.UpdateDefaultElem(Tervalon::SubTypeSpotLevel)) return false;
    const Int32 layer = addOnObject.categories.GetLayerByGDLIndex(addOnObject.categories.GetActIndex(), Tervalon::SubTypeSpotLevel);
    if (Tervalon::IsLayerHidden(static_cast<short>(layer))) {
        LevelInputs::LayerHiddenAlert(HiddenSpotLevelLayerText);
        return false;
    }
    selected = LevelInputs::SelectedSpotLevels();
    return true;
}

// One click on a spot level: true with its guid; false when the user cancels or clicks anything else.
bool ClickSpotLevel(short prompt, API_Guid& spot)
{
    API_GetPointType click;
    if (!LevelInputs::PointInput(LevelInputs::AlertString(prompt), click)) return false;
    if (click.neig.guid == APINULLGuid || RARUrud::Neig_To_ElemID(click.neig.neigID) != API_ObjectID) return false;
    if (!LevelInputs::IsSpotLevel(click.neig.guid)) return false;
    spot = click.neig.guid;
    return true;
}

// The elements of the parents; false when one cannot be read.
bool ReadParents(const GS::Array<API_Guid>& guids, GS::Array<API_Element>& elements)
{
    elements.Clear();
    for (const API_Guid& guid : guids) {
        API_Element element;
        if (!LevelInputs::ReadElement(guid, element)) return false;
        elements.Push(element);
    }
    return true;
}

// Whether the parents span the rule's plane (a probe at their first position).
bool ParentsSpan(ConnectionData::ConnectionType type, const GS::Array<API_Guid>& guids)
{
    GS::Array<API_Element> elements;
    if (!ReadParents(guids, elements)) return false;
    double probe = 0.0;
    return Tervalon::CalculateLevel(elements[0].object.pos.x, elements[0].object.pos.y, &probe, type, elements, nullptr);
}

// The start of a gradient command: its parent is the first selected spot level, else one clicked.
bool StartGradientCommand(Tervalon& addOnObject, API_Guid& parent, GS::Array<API_Element>& elements)
{
    GS::Array<API_Guid> selected;
    if (!StartCommand(addOnObject, selected)) return false;
    if (!selected.IsEmpty())
        parent = selected[0];
    else if (!ClickSpotLevel(PromptGradientParent, parent))
        return false;
    return ReadParents(GS::Array<API_Guid>{parent}, elements);
}

// Opens the fall palette beside the mouse.
void OpenFallPalette(FallPalette& palette)
{
    const DGMousePosData mouse = DGGetMousePosition();
    palette.positionX = static_cast<short>(mouse.x + 30);
    palette.positionY = static_cast<short>(mouse.y + 50);
    palette.MakePaletteDialog(Tervalon::PaletteControlFlags);
}

}  // namespace

// Clicks of new spot levels, one undo step each: `levelAt` gives the rule's height at a click (false:
// nothing is made there), `record` the dependency record; the new element is linked to the parents
// and gets its parent arrows, its parameter script run and an observer, in the command's order.
template <class LevelAt, class Record>
static void PlaceDependentSpotLevels(Tervalon& self, const GS::Array<API_Guid>& parents, bool scriptBeforeArrows,
                                     LevelAt levelAt, Record record)
{
    const GS::UniString undoName = LevelInputs::UndoName(UndoNameIndex);
    for (;;) {
        API_GetPointType click;
        if (!LevelInputs::PointInput(LevelInputs::AlertString(PromptPoints), click)) return;
        ConnectionData connection = record();
        double level = 0.0;
        if (!levelAt(click.pos.x, click.pos.y, &level)) continue;
        // A click the host refuses makes nothing: its step is dropped and the user is told why.
        GSErrCode refusal = NoError;
        ACAPI_CallUndoableCommand(undoName, [&]() -> GSErrCode {
            const API_Guid guid = self.CreateSpotLevel(click.pos.x, click.pos.y, level, 1, 0.0, &refusal);
            if (guid == APINULLGuid) return LevelInputs::NothingMade;
            API_Elem_Head& header = self.defaultElem[Tervalon::SubTypeSpotLevel].header;
            CDataStorage::SaveToElement(header, ConnectionData::UserDataVersion, connection);
            LevelInputs::LinkToParents(guid, parents);
            if (scriptBeforeArrows) ACAPI_Goodies(APIAny_RunGDLParScriptID, &header);
            self.UpdateParentXYZParameter(guid, nullptr);
            if (!scriptBeforeArrows) ACAPI_Goodies(APIAny_RunGDLParScriptID, &header);
            ACAPI_Element_AttachObserver(guid, 0);
            return NoError;
        });
        if (refusal != NoError)
            LevelInputs::RefusedCreationAlert(LevelInputs::SpotLevelNoun, self.defaultElem[Tervalon::SubTypeSpotLevel].header.layer, refusal);
    }
}

void Tervalon::InterpolationPoints(int parentCount)
{
    if (parentCount != 2 && parentCount != 3) return;
    const auto type = parentCount == 2 ? ConnectionData::ConnTwoPoints : ConnectionData::ConnThreePoints;
    GS::Array<API_Guid> parents;
    if (!StartCommand(*this, parents)) return;
    if (parents.GetSize() > static_cast<GS::UIndex>(parentCount)) {
        DGAlert(DG_WARNING, LevelInputs::AlertString(TooManyTitle), LevelInputs::AlertString(parentCount == 2 ? 36 : 37),
                GS::UniString(), LevelInputs::AlertString(1));
        return;
    }
    // Selected parents that span no plane make nothing, and neither do two selected for three points
    // that stand at one plan position: no third parent could give them a plane.
    if (parents.GetSize() == static_cast<GS::UIndex>(parentCount) && !ParentsSpan(type, parents)) return;
    if (parents.GetSize() == 2 && parentCount == 3 && !ParentsSpan(ConnectionData::ConnTwoPoints, parents)) return;

    // The missing parents are clicked; a spot level that is a parent already, or that would leave the
    // parents without a plane, is asked for again.
    while (parents.GetSize() < static_cast<GS::UIndex>(parentCount)) {
        API_Guid spot;
        if (!ClickSpotLevel(PromptParent[parents.GetSize()], spot)) return;
        if (parents.Contains(spot)) continue;
        GS::Array<API_Guid> candidate = parents;
        candidate.Push(spot);
        const auto partial = candidate.GetSize() >= 3 ? ConnectionData::ConnThreePoints : ConnectionData::ConnTwoPoints;
        if (candidate.GetSize() >= 2 && !ParentsSpan(partial, candidate)) continue;
        parents = candidate;
    }

    GS::Array<API_Element> elements;
    if (!ReadParents(parents, elements)) return;
    PlaceDependentSpotLevels(
        *this, parents, false,
        [&](double x, double y, double* level) { return CalculateLevel(x, y, level, type, elements, nullptr); },
        [type] {
            ConnectionData record;
            record.connectionType = type;
            return record;
        });
}

void Tervalon::ConstGradInterpolation()
{
    API_Guid parent;
    GS::Array<API_Element> elements;
    if (!StartGradientCommand(*this, parent, elements)) return;
    const API_Element& a = elements[0];

    OpenFallPalette(fallPalette);
    API_Coord direction;
    for (;;) {
        API_GetLineType line;
        line.prompt = LevelInputs::AlertString(PromptDirection);
        line.startCoord = API_Coord3D{a.object.pos.x, a.object.pos.y, LevelInputs::AbsoluteHeight(a)};
        if (ACAPI_Interface(APIIo_GetLineID, &line) != NoError) {
            fallPalette.Close();
            return;
        }
        direction = API_Coord{line.pos.x - a.object.pos.x, line.pos.y - a.object.pos.y};
        // A line that ends on the parent gives no direction: drawn again.
        if (std::hypot(direction.x, direction.y) >= Degenerate) break;
    }
    fallPalette.Close();

    PlaceDependentSpotLevels(
        *this, GS::Array<API_Guid>{parent}, false,
        [&](double x, double y, double* level) {
            API_Coord3D values{direction.x, direction.y, fallPalette.fallPercent};
            return CalculateLevel(x, y, level, ConnectionData::ConnConstGradient, elements, &values);
        },
        [&] {
            ConnectionData record;
            record.connectionType = ConnectionData::ConnConstGradient;
            record.direction = direction;
            record.gradient = fallPalette.fallPercent;
            return record;
        });
}

void Tervalon::GradientInterpolation()
{
    API_Guid parent;
    GS::Array<API_Element> elements;
    if (!StartGradientCommand(*this, parent, elements)) return;

    OpenFallPalette(fallPalette);
    // The fall applies from the click after it was typed.
    PlaceDependentSpotLevels(
        *this, GS::Array<API_Guid>{parent}, true,
        [&](double x, double y, double* level) {
            API_Coord3D values{0.0, 0.0, fallPalette.fallPercent};
            return CalculateLevel(x, y, level, ConnectionData::ConnRadialGradient, elements, &values);
        },
        [&] {
            ConnectionData record;
            record.connectionType = ConnectionData::ConnRadialGradient;
            record.gradient = fallPalette.fallPercent;
            return record;
        });
    fallPalette.Close();
}
