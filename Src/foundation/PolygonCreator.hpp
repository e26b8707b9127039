// PolygonCreator: the faces of a planar arrangement of straight and circular-arc pieces. The pieces are
// crossed with each other, split at their crossings into sides, the sides joined at nodes, and every
// bounded face walked once (counter-clockwise, the face on the left of the walk). Pieces are cut lines
// or the outer and hole boundaries of a region; with boundaries the faces are sorted into those inside
// the region and those outside, which are dropped. Every coincidence test compares each coordinate
// separately, strictly within 0.00001.
#pragma once

#include "HostApiElements.hpp"
#include "GSRoot.hpp"
#include "Geometry/Polygons.hpp"
#include "foundation/TypVektor.hpp"

enum ELineType : Int32 {
    CutLine = 0,
    OuterBoundary = 1,
    HoleBoundary = 2,
    AnyBoundary = 1000  // queries only: 1 or 2
};

// One piece or side.
struct CutArcLine {
    API_Coord begC;
    API_Coord endC;
    double arcAngle = 0.0;  // 0: straight; else the signed central angle from begin to end (counter-clockwise +)
    ELineType lineType = CutLine;

    CutArcLine() = default;
    CutArcLine(const API_Coord& beg, const API_Coord& end, double angle, ELineType type)
        : begC(beg), endC(end), arcAngle(angle), lineType(type)
    {
    }
    // Straight when the arc angle lies strictly within 0.00001 of 0.
    bool IsStraight() const;
    // Distance between the end points (for an arc, its chord).
    double GetLength() const;
    // The direction in [0, 2 pi) in which the piece leaves its begin point (false) or its end point (true).
    double GetAngle(bool atEnd) const;
    void Set(const CutArcLine& other) { *this = other; }
};

// An intersection point on a piece: on a straight piece its distance from the begin point, on an arc
// the angle swept from the begin point around the centre, with the sign of the arc angle.
struct XPoint {
    double x = 0.0;
    double y = 0.0;
    double position = 0.0;
};

struct CutArcLineWithPoints : public CutArcLine {
    TypVektor<XPoint> xPoints;  // ascending absolute position

    CutArcLineWithPoints() = default;
    explicit CutArcLineWithPoints(const CutArcLine& piece) : CutArcLine(piece) {}
    // Adds the point unless one within 0.00001 of its position is listed.
    void AddXPoint(double x, double y);
    // Adds the intersection points of both pieces to both; their number.
    int CrossWithOther(CutArcLineWithPoints& other);
};

// One side at a node: +s when the node is side s's begin point, -s when its end point.
struct SideLineData {
    Int32 side = 0;
    double angle = 0.0;  // direction in which the side leaves the node, [0, 2 pi)
};

// A node: the sides meeting there in ascending order of angle.
struct CrossPoint {
    double x = 0.0;
    double y = 0.0;
    TypVektor<SideLineData> sides;
};

// A face: signed side numbers in walking order (negative: walked from end to begin).
struct APolygon {
    enum Status : Int32 { Unclassified = 0, HasBoundarySide = 1, Inside = 2, Dropped = 3 };
    TypVektor<int> sides;
    Int32 status = Unclassified;
};

class PolygonCreator {
public:
    TypVektor<CutArcLineWithPoints> pieces;
    TypVektor<CutArcLine> sides;  // entry 0 is a placeholder: side numbers start at 1
    TypVektor<CrossPoint> nodes;
    TypVektor<APolygon> faces;

    PolygonCreator() = default;
    void Clear();

    // A straight piece, merged into an existing straight piece of the same type that it continues in
    // the same direction. Cut lines go to the end of the pieces, boundary pieces to the front.
    void AddCutLine(const API_Coord& beg, const API_Coord& end, ELineType lineType);
    void AddCutArc(const API_Coord& beg, const API_Coord& end, double arcAngle, ELineType lineType);

    // Computes sides, nodes and faces (faces are appended to those already found).
    //   holesOneWay: hole-boundary sides may be walked only forwards, like outer-boundary sides
    //   twoPasses:   boundaries are crossed first; cut lines left with fewer than two points are dropped
    //   bothWays:    no one-way sides
    //   drawSides:   every side is also created as a host line element (inspection)
    void GeneratePolygons(bool holesOneWay, bool twoPasses, bool bothWays, bool drawSides);

    // The face as a host polygon (one contour, arcs kept). false, with the output emptied, when the
    // face cannot be one.
    bool GetPolygon(Int32 face, Geometry::CustomIrregularPolygon2D& polygon) const;
    // Appends every face in face order.
    void GetPolygons(Geometry::CustomMultiIrregularPolygon2D& polygons) const;
    // Appends every face as regularised polygon data.
    void GetPolygons(GS::VAArray<Geometry::Polygon2DData>& polygons) const;

    // ---- boundaries and queries ---------------------------------------------------------------------
    // Adds the contours as boundary pieces (the first contour outer, the others holes); collinear
    // consecutive edges become one piece, also across a contour's start.
    void AddBoundaryPolygon(const Geometry::Polygon2DData& polygon);
    void AddBoundaryPolygon(const API_ElementMemo& memo);
    // Cuts each straight cut line back to its first crossing with a boundary piece; the piece count.
    Int32 ReduceSimpleLinesToPolyLines();
    // Merges faces sharing sides and cleans the result (spikes, short sides, loops); the face count.
    Int32 UnifyPolygons();
    // Whether the point lies on a straight piece of the type (AnyBoundary: outer or hole boundary).
    bool IsOnCutLines(double x, double y, ELineType lineType) const;
    // Whether the point coincides with an end point of a side of the face.
    bool IsOnPolygonVertex(Int32 face, double x, double y) const;
    // Where the segment lies with respect to the boundary pieces: 3 it crosses one, 1 its midpoint is
    // inside (a counter-clockwise outer boundary), 2 its midpoint lies on one, 0 otherwise.
    Int32 GetSectorPosition(double x1, double y1, double x2, double y2) const;

    // ---- internal steps (public for inspection) -------------------------------------------------------
    // Offers a side; returns its number, or 0 when it is refused.
    Int32 AppendSideLine(const CutArcLine& side);
    // Enters side number `side` (signed) at the node at (x, y).
    void AddXPoint(double x, double y, Int32 side, double angle);
    // The first two nodes holding an entry of the side; false when there are not two.
    bool GetxPointIndexesForSide(Int32 side, Int32* first, Int32* second) const;
    // Offers a walked face: kept when its turning sum is that of a counter-clockwise simple polygon and
    // no face of the same sides is listed.
    bool AddPolygon(const APolygon& face);
    // Classifies the unclassified faces (boundary faces first, then their neighbours) and drops the
    // outside ones.
    void UpdatePolygonStatRecursive();

private:
    void Cross(bool twoPasses);
    void BuildSides();
    void DropDanglingSides();
    // Turns side s around: its ends and arc angle, and its entries at its two nodes.
    void ReverseSide(Int32 s);
    void WalkFaces(bool holesOneWay, bool bothWays);
    bool WalkAllowed(Int32 signedSide, bool holesOneWay, bool bothWays) const;
    Int32 NodeAt(Int32 signedSide, bool atWalkEnd) const;
    API_Coord WalkStart(Int32 signedSide) const;
    API_Coord WalkEnd(Int32 signedSide) const;
    bool InsideKeptFace(UInt32 face) const;
    void FaceVertices(const APolygon& face, GS::Array<API_Coord>& coords, GS::Array<API_PolyArc>& arcs) const;

    TypVektor<Int32> sideBegNode;  // node of each side's begin and end point
    TypVektor<Int32> sideEndNode;
};
