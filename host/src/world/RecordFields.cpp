// Field tables of the element record: the named fields of every type part (used by the project file)
// and the byte offsets of the host's stored-record encoding mapped to those fields.
#include <cstddef>

#include "RecordFields.hpp"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace World::Impl {

// The # operator turns the member path into the field's name, so FLD(API_ObjectType, pos.x, F64)
// gives the name "pos.x" with that member's offset, and renaming a member renames the field too.
// The offset is measured from the start of T but FieldDesc treats it as an offset in API_Element,
// so it holds as long as T begins at the element's first byte. The compiler does not check the
// kind against the member: a wrong one makes a reader take the wrong number of bytes.
#define FLD(T, f, k) {#f, FieldKind::k, offsetof(T, f), 1}
// Same as FLD, but one entry stands for n consecutive values of the kind. The n is typed by hand,
// so it has to follow the array's declared length.
#define ARR(T, f, k, n) {#f, FieldKind::k, offsetof(T, f), n}
// The grouping macros below add a suffix to the path and hand it to FLD, so a nested struct
// becomes a run of flat entries with dotted names: COORD(API_LineType, begC) yields "begC.x" and
// "begC.y".
#define COORD(T, f) FLD(T, f.x, F64), FLD(T, f.y, F64)
#define COORD3(T, f) FLD(T, f.x, F64), FLD(T, f.y, F64), FLD(T, f.z, F64)
// These are just the three counts of the polygon. The coordinates, sub-polygons and arcs they
// count are not in the field table.
#define POLY(T, f) FLD(T, f.nCoords, I32), FLD(T, f.nSubPolys, I32), FLD(T, f.nArcs, I32)
// Expands to five entries, three flags and two 16-bit numbers. The stored-record table covers the
// same struct with one StoryVisibility row.
#define STORYVIS(T, f) FLD(T, f.showOnHome, B), FLD(T, f.showAllAbove, B), FLD(T, f.showAllBelow, B), \
                       FLD(T, f.showRelAbove, I16), FLD(T, f.showRelBelow, I16)
// Expands to ten entries, with the 2x2 matrix spelled out element by element because its members
// are separate fields rather than an array.
#define HATCHORI(T, f) FLD(T, f.type, I32), FLD(T, f.flags, I16), FLD(T, f.kind, I32), COORD(T, f.origo), \
                       FLD(T, f.matrix00, F64), FLD(T, f.matrix01, F64), FLD(T, f.matrix10, F64), \
                       FLD(T, f.matrix11, F64), FLD(T, f.innerRadius, F64)
#define RGB(T, f) FLD(T, f.f_red, F64), FLD(T, f.f_green, F64), FLD(T, f.f_blue, F64)
// Expands to fifteen entries. The text is the one array among them: a single Chars entry with
// count 72, so it spans 72 bytes.
#define NOTE(T, f) FLD(T, f.notePen, I16), FLD(T, f.noteStyle, I16), FLD(T, f.noteFont, I32), \
                   FLD(T, f.noteSize, F64), FLD(T, f.noteAngle, F64), COORD(T, f.notePos), ARR(T, f.noteText, Chars, 72), \
                   FLD(T, f.noteAnchor, I32), FLD(T, f.noteFixed, B), FLD(T, f.noteFrame, I16), \
                   FLD(T, f.noteBackground, B), FLD(T, f.noteUseLeader, B), FLD(T, f.noteLeaderPen, I16), \
                   FLD(T, f.noteLeaderShape, I16)

// The element's type and guid are left out of the named fields, yet kRecordFields below does list
// both under record type 0.
static const FieldDesc kHeader[] = {
    FLD(API_Elem_Head, variationID, I32), FLD(API_Elem_Head, groupGuid, G),   FLD(API_Elem_Head, hotlinkGuid, G),
    FLD(API_Elem_Head, floorInd, I16),    FLD(API_Elem_Head, layer, I32),     FLD(API_Elem_Head, hasMemo, B),
    FLD(API_Elem_Head, drwIndex, U8),     FLD(API_Elem_Head, lockId, I16),    FLD(API_Elem_Head, userId, I16),
    FLD(API_Elem_Head, renovationStatus, I32),
};

// Lamps share this table with objects, see TypeFields, so an entry added or removed here changes
// both. Note that ltypeInd is 16 bits wide in this part, while the line, arc, polyline and spline
// parts have it as I32.
static const FieldDesc kObject[] = {
    FLD(API_ObjectType, pen, I16), FLD(API_ObjectType, libInd, I32), FLD(API_ObjectType, mat, I32),
    FLD(API_ObjectType, ltypeInd, I16), FLD(API_ObjectType, sectContPen, I16), FLD(API_ObjectType, sectBackPen, I16),
    FLD(API_ObjectType, useObjPens, B), FLD(API_ObjectType, useObjLtypes, B), FLD(API_ObjectType, useObjMaterials, B),
    FLD(API_ObjectType, useObjSectAttrs, B), FLD(API_ObjectType, useXYFixSize, B), FLD(API_ObjectType, reflected, B),
    FLD(API_ObjectType, fixPoint, I16), FLD(API_ObjectType, angle, F64), FLD(API_ObjectType, level, F64),
    FLD(API_ObjectType, xRatio, F64), FLD(API_ObjectType, yRatio, F64), COORD(API_ObjectType, pos),
    FLD(API_ObjectType, bottomOffset, F64), FLD(API_ObjectType, topOffset, F64), FLD(API_ObjectType, offsetFromTop, F64),
    STORYVIS(API_ObjectType, visibility), FLD(API_ObjectType, displayOption, I16), FLD(API_ObjectType, lockedToStory, B),
    FLD(API_ObjectType, useXYRatio, B), FLD(API_ObjectType, relativeTopStory, I32), FLD(API_ObjectType, owner, G),
    FLD(API_ObjectType, ownerKind, I32), FLD(API_ObjectType, sectFillOffset, F64), FLD(API_ObjectType, textAngle, F64),
};

static const FieldDesc kLine[] = {
    FLD(API_LineType, linePen, I16), FLD(API_LineType, ltypeInd, I32), COORD(API_LineType, begC), COORD(API_LineType, endC),
};

// Centre, radius, the two angles, the axis ratio and the reflected flag describe the whole curve,
// so unlike a polyline the arc needs no counts here.
static const FieldDesc kArc[] = {
    FLD(API_ArcType, linePen, I16), FLD(API_ArcType, ltypeInd, I32), COORD(API_ArcType, origC), FLD(API_ArcType, r, F64),
    FLD(API_ArcType, begAng, F64),  FLD(API_ArcType, endAng, F64),   FLD(API_ArcType, ratio, F64),
    FLD(API_ArcType, reflected, B),
};

static const FieldDesc kPolyLine[] = {
    FLD(API_PolyLineType, linePen, I16), FLD(API_PolyLineType, ltypeInd, I32), POLY(API_PolyLineType, poly),
};

// No coordinates or counts appear here, so these fields by themselves do not give the shape of the
// curve.
static const FieldDesc kSpline[] = {
    FLD(API_SplineType, linePen, I16), FLD(API_SplineType, ltypeInd, I32), FLD(API_SplineType, closed, B),
    FLD(API_SplineType, autoSmooth, B),
};

static const FieldDesc kHotspot[] = {
    FLD(API_HotspotType, pen, I16), COORD(API_HotspotType, pos), FLD(API_HotspotType, height, F64),
};

// A pen with an override is written as two I16 entries, penIndex and colorOverridePen, for both
// contPen and fillPen. In kRecordFields each of these pens is one ExtendedPen row, so a change to
// that struct has to be made in both places.
static const FieldDesc kHatch[] = {
    FLD(API_HatchType, contPen.penIndex, I16), FLD(API_HatchType, contPen.colorOverridePen, I16),
    FLD(API_HatchType, contLtype, I32), FLD(API_HatchType, hatchFlags, U32),
    FLD(API_HatchType, fillPen.penIndex, I16), FLD(API_HatchType, fillPen.colorOverridePen, I16),
    FLD(API_HatchType, fillBGPen, I16), FLD(API_HatchType, fillInd, I32), FLD(API_HatchType, hatchType, I32),
    FLD(API_HatchType, buildingMaterial, I32), FLD(API_HatchType, showArea, U8), FLD(API_HatchType, revealed, B),
    FLD(API_HatchType, displayOrder, I16), FLD(API_HatchType, area, F64), NOTE(API_HatchType, note),
    POLY(API_HatchType, poly), HATCHORI(API_HatchType, orientation), RGB(API_HatchType, foregroundRGB),
    RGB(API_HatchType, backgroundRGB),
};

static const FieldDesc kSlab[] = {
    FLD(API_SlabType, level, F64), FLD(API_SlabType, thickness, F64), FLD(API_SlabType, mat, I32), POLY(API_SlabType, poly),
};

// Besides the outline's counts, the level lines bring two counts of their own, nCoords and
// nSubLines; their points are not listed.
static const FieldDesc kMesh[] = {
    FLD(API_MeshType, level, F64), FLD(API_MeshType, skirtLevel, F64), FLD(API_MeshType, mat, I32),
    POLY(API_MeshType, poly), FLD(API_MeshType, levelLines.nCoords, I32), FLD(API_MeshType, levelLines.nSubLines, I32),
};

// The nested base and marker structs are flattened to dotted names such as "base.loc3D.z", and
// flags458 is one entry of five booleans. The stored-record table divides things the other way:
// base and marker are one row each, and flags458 takes five rows, at offsets 458 to 462.
static const FieldDesc kDimension[] = {
    FLD(API_DimensionType, dimPen, I16), FLD(API_DimensionType, dimAppear, I32), FLD(API_DimensionType, textPos, I32),
    FLD(API_DimensionType, textWay, I32), FLD(API_DimensionType, defStaticDim, B), FLD(API_DimensionType, usedIn3D, U8),
    FLD(API_DimensionType, horizontalText, B), FLD(API_DimensionType, ed_dimForm, I32),
    FLD(API_DimensionType, witnessVal, F64), NOTE(API_DimensionType, note), FLD(API_DimensionType, marker.markerType, I32),
    FLD(API_DimensionType, marker.markerPen, I16), FLD(API_DimensionType, marker.markerSize, F64),
    FLD(API_DimensionType, witnessForm, U8), FLD(API_DimensionType, witnessSize, U8),
    ARR(API_DimensionType, flags458, B, 5), FLD(API_DimensionType, dimStatus, I32), FLD(API_DimensionType, refLen, F64),
    FLD(API_DimensionType, refAngle, F64), COORD(API_DimensionType, refC), FLD(API_DimensionType, base.base, I32),
    FLD(API_DimensionType, base.onHotspot, B), FLD(API_DimensionType, base.special, U8),
    FLD(API_DimensionType, base.inIndex, I32), FLD(API_DimensionType, base.guid, G), FLD(API_DimensionType, base.line, U32),
    FLD(API_DimensionType, base.node_typ, I16), FLD(API_DimensionType, base.node_status, I16),
    COORD(API_DimensionType, base.loc), COORD3(API_DimensionType, base.loc3D), FLD(API_DimensionType, nDimElem, I32),
    FLD(API_DimensionType, linTypeIdx, I32), COORD3(API_DimensionType, dir3D), COORD3(API_DimensionType, normal3D),
    COORD3(API_DimensionType, refC3D),
};

// The four box corners are listed one by one, since COORD3 needs a single point: they come out as
// "boxCorners[0].x" to "boxCorners[3].z", twelve F64 entries. The transformation is instead one
// array entry of 12 F64 values, 96 bytes. Also mind the widths: coverFillPen is I32 while the
// other pens of this part are I16.
static const FieldDesc kMorph[] = {
    FLD(API_MorphType, castShadow, B), STORYVIS(API_MorphType, visibility), STORYVIS(API_MorphType, visibilityCut),
    FLD(API_MorphType, linkToSettings.linkKind, I16), FLD(API_MorphType, linkToSettings.linked, B),
    FLD(API_MorphType, displayOption, I32), FLD(API_MorphType, viewDepthLimitation, I32),
    FLD(API_MorphType, cutLineType, I32), FLD(API_MorphType, penOverride.cutFillPen, I16),
    FLD(API_MorphType, penOverride.cutFillBackgroundPen, I16), FLD(API_MorphType, penOverride.overrideCutFillPen, B),
    FLD(API_MorphType, penOverride.overrideCutFillBackPen, B), FLD(API_MorphType, uncutLineType, I32),
    FLD(API_MorphType, cutLinePen, I16), FLD(API_MorphType, uncutLinePen, I16), FLD(API_MorphType, overheadLineType, I32),
    FLD(API_MorphType, hiddenLineType, I32), FLD(API_MorphType, overheadLinePen, I16),
    FLD(API_MorphType, useCutFillBackground, B), FLD(API_MorphType, showContour, B),
    FLD(API_MorphType, buildingMaterial, I32), FLD(API_MorphType, cutFillPen, I16),
    FLD(API_MorphType, cutFillBackgroundPen, I16), FLD(API_MorphType, useDefaultFill, B),
    HATCHORI(API_MorphType, coverFillOrientation), FLD(API_MorphType, useCoverFill, B),
    FLD(API_MorphType, coverFillType, I32), FLD(API_MorphType, useDragCoverFill, B), FLD(API_MorphType, coverFillPen, I32),
    COORD3(API_MorphType, boxCorners[0]), COORD3(API_MorphType, boxCorners[1]), COORD3(API_MorphType, boxCorners[2]),
    COORD3(API_MorphType, boxCorners[3]), FLD(API_MorphType, level, F64), FLD(API_MorphType, edgeType, I32),
    FLD(API_MorphType, materialMapType, I32), FLD(API_MorphType, isAutoOnStoryVisibility, B),
    FLD(API_MorphType, textureMapping, B), ARR(API_MorphType, tranmat.tmx, F64, 12),
};

// One table serves windows, doors and skylights, so its offsets, taken from API_WindowType, have
// to be right for doors and skylights as well.
static const FieldDesc kWindow[] = {
    FLD(API_WindowType, openingBase.libInd, I32), FLD(API_WindowType, openingBase.width, F64),
    FLD(API_WindowType, openingBase.height, F64), FLD(API_WindowType, owner, G), FLD(API_WindowType, objLoc, F64),
};

static const FieldDesc kZone[] = {
    FLD(API_ZoneType, libInd, I32), COORD(API_ZoneType, pos), POLY(API_ZoneType, poly),
};

static const FieldDesc kText[] = {
    COORD(API_TextType, loc), FLD(API_TextType, angle, F64), FLD(API_TextType, owner, G),
};

// Walls have named fields but no rows in kRecordFields, so a lookup by stored offset finds nothing
// for them. The same goes for the other types without a section there, such as lines, slabs and
// zones.
static const FieldDesc kWall[] = {
    COORD(API_WallType, begC), COORD(API_WallType, endC), FLD(API_WallType, height, F64),
    FLD(API_WallType, thickness, F64), FLD(API_WallType, bottomOffset, F64),
};

static const FieldDesc kRoof[] = {
    FLD(API_RoofType, level, F64), FLD(API_RoofType, thickness, F64), FLD(API_RoofType, angle, F64), POLY(API_RoofType, poly),
};

static const FieldDesc kCutPlane[] = {
    FLD(API_CutPlaneType, nSegments, I32), FLD(API_CutPlaneType, nMainCoords, I32),
    FLD(API_CutPlaneType, nDistCoords, I32), COORD3(API_CutPlaneType, begC), COORD3(API_CutPlaneType, endC),
};

// The array length is deduced from the argument, so a table can grow without a count to keep in
// step. The result is a view on the static array, not a copy, and stays valid for the whole run.
template <size_t N>
static FieldTable T(const FieldDesc (&a)[N])
{
    return FieldTable{a, N};
}

FieldTable HeaderFields() { return T(kHeader); }

// Gives just the fields of the type's own part; a caller that wants the whole element also has to
// go through HeaderFields. A new element type needs its table above and a case here.
FieldTable TypeFields(API_ElemTypeID type)
{
    switch (type) {
        case API_ObjectID:
        case API_LampID: return T(kObject);
        case API_LineID: return T(kLine);
        case API_ArcID: return T(kArc);
        case API_PolyLineID: return T(kPolyLine);
        case API_SplineID: return T(kSpline);
        case API_HotspotID: return T(kHotspot);
        case API_HatchID: return T(kHatch);
        case API_SlabID: return T(kSlab);
        case API_MeshID: return T(kMesh);
        case API_DimensionID: return T(kDimension);
        case API_MorphID: return T(kMorph);
        case API_WindowID:
        case API_DoorID:
        case API_SkylightID: return T(kWindow);
        case API_ZoneID: return T(kZone);
        case API_TextID: return T(kText);
        case API_WallID: return T(kWall);
        case API_RoofID: return T(kRoof);
        case API_CutPlaneID: return T(kCutPlane);
        // A type without a table yields an empty range: begin and end are both null, so a
        // range-for loop over it runs zero times and callers need no separate check.
        default: return FieldTable{nullptr, 0};
    }
}

// This is the size of one value. The bytes of a field are this times its count: "note.noteText"
// takes 1 * 72 = 72 bytes and "tranmat.tmx" 8 * 12 = 96.
size_t FieldSize(FieldKind k)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added to FieldKind.
    switch (k) {
        case FieldKind::I16: return 2;
        case FieldKind::I32:
        case FieldKind::U32: return 4;
        case FieldKind::F64: return 8;
        case FieldKind::B:
        case FieldKind::U8:
        case FieldKind::Chars: return 1;
        case FieldKind::G: return 16;
    }
    // Reached only by a value that is no enumerator of FieldKind; zero then means no bytes.
    return 0;
}

}  // namespace World::Impl

// ---- the stored-record offsets ---------------------------------------------------------------------

using K = API_RecordFieldKind;
// A row ties two unrelated offsets together: hostOfs is the place in the stored-record encoding,
// offsetof the place in the struct in memory. The stored one has to be written out, as it does not
// follow from member sizes: foregroundRGB and backgroundRGB of the fill lie 48 bytes apart there,
// though the named table lists only three F64 values, 24 bytes, for a colour.
#define OFS(rt, hostOfs, kind, T, f) {rt, hostOfs, K::kind, offsetof(T, f)}

// Record type 0 holds the header rows, and the other numbers are the element types named by the
// comments between the sections. Offsets count from the start of the whole record, so part rows
// start at 112 or later, behind the header's last row at 88. The pair of record type and stored
// offset is the key and has to stay unique. The Index rows map to members that the named tables
// list as I32.
static const API_RecordField kRecordFields[] = {
    OFS(0, 0, Int32, API_Elem_Head, typeID),
    OFS(0, 4, Int32, API_Elem_Head, variationID),
    OFS(0, 16, Guid, API_Elem_Head, guid),
    OFS(0, 40, Guid, API_Elem_Head, groupGuid),
    OFS(0, 56, Guid, API_Elem_Head, hotlinkGuid),
    OFS(0, 72, Int16, API_Elem_Head, floorInd),
    OFS(0, 76, Index, API_Elem_Head, layer),
    OFS(0, 80, Bool, API_Elem_Head, hasMemo),
    OFS(0, 81, Byte, API_Elem_Head, drwIndex),
    OFS(0, 82, Int16, API_Elem_Head, lockId),
    OFS(0, 84, Int16, API_Elem_Head, userId),
    OFS(0, 88, Index, API_Elem_Head, renovationStatus),
    // object
    OFS(6, 112, Int16, API_ObjectType, pen),
    OFS(6, 120, Index, API_ObjectType, libInd),
    OFS(6, 124, Index, API_ObjectType, mat),
    OFS(6, 128, Int16, API_ObjectType, ltypeInd),
    OFS(6, 130, Int16, API_ObjectType, sectContPen),
    OFS(6, 132, Int16, API_ObjectType, sectBackPen),
    OFS(6, 136, Bool, API_ObjectType, useObjPens),
    OFS(6, 137, Bool, API_ObjectType, useObjLtypes),
    OFS(6, 138, Bool, API_ObjectType, useObjMaterials),
    OFS(6, 139, Bool, API_ObjectType, useObjSectAttrs),
    OFS(6, 140, Bool, API_ObjectType, useXYFixSize),
    OFS(6, 141, Bool, API_ObjectType, reflected),
    OFS(6, 142, Int16, API_ObjectType, fixPoint),
    OFS(6, 144, Double, API_ObjectType, angle),
    OFS(6, 152, Double, API_ObjectType, level),
    OFS(6, 160, Double, API_ObjectType, xRatio),
    OFS(6, 168, Double, API_ObjectType, yRatio),
    OFS(6, 176, Double, API_ObjectType, pos.x),
    OFS(6, 184, Double, API_ObjectType, pos.y),
    OFS(6, 208, Double, API_ObjectType, bottomOffset),
    OFS(6, 216, Double, API_ObjectType, topOffset),
    OFS(6, 224, Double, API_ObjectType, offsetFromTop),
    OFS(6, 232, StoryVisibility, API_ObjectType, visibility),
    OFS(6, 240, Int16, API_ObjectType, displayOption),
    OFS(6, 242, Bool, API_ObjectType, lockedToStory),
    OFS(6, 244, Bool, API_ObjectType, useXYRatio),
    OFS(6, 256, Int32, API_ObjectType, relativeTopStory),
    OFS(6, 260, Guid, API_ObjectType, owner),
    OFS(6, 276, Int32, API_ObjectType, ownerKind),
    OFS(6, 288, Double, API_ObjectType, sectFillOffset),
    OFS(6, 296, Double, API_ObjectType, textAngle),
    // dimension
    OFS(11, 112, Int16, API_DimensionType, dimPen),
    OFS(11, 116, Int32, API_DimensionType, dimAppear),
    OFS(11, 120, Int32, API_DimensionType, textPos),
    OFS(11, 124, Int32, API_DimensionType, textWay),
    OFS(11, 128, Bool, API_DimensionType, defStaticDim),
    OFS(11, 129, Byte, API_DimensionType, usedIn3D),
    OFS(11, 131, Bool, API_DimensionType, horizontalText),
    OFS(11, 132, Int32, API_DimensionType, ed_dimForm),
    OFS(11, 136, Double, API_DimensionType, witnessVal),
    OFS(11, 144, NoteType, API_DimensionType, note),
    OFS(11, 440, MarkerData, API_DimensionType, marker),
    OFS(11, 456, Byte, API_DimensionType, witnessForm),
    OFS(11, 457, Byte, API_DimensionType, witnessSize),
    OFS(11, 458, Bool, API_DimensionType, flags458[0]),
    OFS(11, 459, Bool, API_DimensionType, flags458[1]),
    OFS(11, 460, Bool, API_DimensionType, flags458[2]),
    OFS(11, 461, Bool, API_DimensionType, flags458[3]),
    OFS(11, 462, Bool, API_DimensionType, flags458[4]),
    OFS(11, 464, Int32, API_DimensionType, dimStatus),
    OFS(11, 488, Double, API_DimensionType, refLen),
    OFS(11, 496, Double, API_DimensionType, refAngle),
    OFS(11, 504, Coord, API_DimensionType, refC),
    OFS(11, 520, DimBase, API_DimensionType, base),
    OFS(11, 600, Int32, API_DimensionType, nDimElem),
    OFS(11, 604, Int32, API_DimensionType, linTypeIdx),
    OFS(11, 608, Coord3D, API_DimensionType, dir3D),
    OFS(11, 632, Coord3D, API_DimensionType, normal3D),
    OFS(11, 656, Coord3D, API_DimensionType, refC3D),
    // fill
    OFS(18, 112, ExtendedPen, API_HatchType, contPen),
    OFS(18, 116, Int32, API_HatchType, contLtype),
    OFS(18, 120, UInt32, API_HatchType, hatchFlags),
    OFS(18, 124, ExtendedPen, API_HatchType, fillPen),
    OFS(18, 130, Int16, API_HatchType, fillBGPen),
    OFS(18, 132, Index, API_HatchType, fillInd),
    OFS(18, 136, Int32, API_HatchType, hatchType),
    OFS(18, 140, Index, API_HatchType, buildingMaterial),
    OFS(18, 144, Byte, API_HatchType, showArea),
    OFS(18, 149, Bool, API_HatchType, revealed),
    OFS(18, 150, Int16, API_HatchType, displayOrder),
    OFS(18, 176, Double, API_HatchType, area),
    OFS(18, 192, NoteType, API_HatchType, note),
    OFS(18, 488, Polygon, API_HatchType, poly),
    OFS(18, 560, HatchOrientation, API_HatchType, orientation),
    OFS(18, 656, RGBColor, API_HatchType, foregroundRGB),
    OFS(18, 704, RGBColor, API_HatchType, backgroundRGB),
    // morph
    OFS(45, 128, Bool, API_MorphType, castShadow),
    OFS(45, 136, StoryVisibility, API_MorphType, visibility),
    OFS(45, 144, StoryVisibility, API_MorphType, visibilityCut),
    OFS(45, 152, LinkToSettings, API_MorphType, linkToSettings),
    OFS(45, 156, Int32, API_MorphType, displayOption),
    OFS(45, 160, Int32, API_MorphType, viewDepthLimitation),
    OFS(45, 164, Index, API_MorphType, cutLineType),
    OFS(45, 168, PenOverride, API_MorphType, penOverride),
    OFS(45, 176, Index, API_MorphType, uncutLineType),
    OFS(45, 180, Int16, API_MorphType, cutLinePen),
    OFS(45, 182, Int16, API_MorphType, uncutLinePen),
    OFS(45, 184, Index, API_MorphType, overheadLineType),
    OFS(45, 188, Index, API_MorphType, hiddenLineType),
    OFS(45, 192, Int16, API_MorphType, overheadLinePen),
    OFS(45, 194, Bool, API_MorphType, useCutFillBackground),
    OFS(45, 195, Bool, API_MorphType, showContour),
    OFS(45, 196, Index, API_MorphType, buildingMaterial),
    OFS(45, 200, Int16, API_MorphType, cutFillPen),
    OFS(45, 202, Int16, API_MorphType, cutFillBackgroundPen),
    OFS(45, 204, Bool, API_MorphType, useDefaultFill),
    OFS(45, 240, HatchOrientation, API_MorphType, coverFillOrientation),
    OFS(45, 312, Bool, API_MorphType, useCoverFill),
    OFS(45, 320, Index, API_MorphType, coverFillType),
    OFS(45, 324, Bool, API_MorphType, useDragCoverFill),
    OFS(45, 328, Int32, API_MorphType, coverFillPen),
    OFS(45, 416, Coord3D, API_MorphType, boxCorners[0]),
    OFS(45, 440, Coord3D, API_MorphType, boxCorners[1]),
    OFS(45, 464, Coord3D, API_MorphType, boxCorners[2]),
    OFS(45, 488, Coord3D, API_MorphType, boxCorners[3]),
    OFS(45, 512, Double, API_MorphType, level),
    OFS(45, 520, Int32, API_MorphType, edgeType),
    OFS(45, 524, Int32, API_MorphType, materialMapType),
    OFS(45, 528, Bool, API_MorphType, isAutoOnStoryVisibility),
    OFS(45, 529, Bool, API_MorphType, textureMapping),
    OFS(45, 608, Tranmat, API_MorphType, tranmat),
};

// The offset has to be the exact start of a row. For a dimension, 144 finds the note, but 148,
// which lies inside it, finds nothing. Header fields need record type 0: asking for offset 72 with
// the object type returns null, although floorInd is stored there under type 0. The returned row
// belongs to the static table, so the caller must not free it.
const API_RecordField* API_FindRecordField(Int32 recordType, Int32 offset)
{
    // The table has no lamp rows of its own. Lamps use the object part, as in TypeFields, so they
    // are looked up under the object's type.
    if (recordType == API_LampID) recordType = API_ObjectID;
    // A plain scan in table order that stops at the first match, so a second row with the same key
    // would go unnoticed.
    for (const API_RecordField& f : kRecordFields)
        if (f.recordType == recordType && f.offset == offset) return &f;
    return nullptr;
}

// Turns a stored offset into the address of the matching member in memory. The pointer carries no
// type: the caller has to take the value's type from the kind in the row that API_FindRecordField
// returns for the same arguments. It points into the element, so it lives no longer than the
// element does. The element's own type is not compared with recordType.
void* API_RecordFieldAddress(API_Element& element, Int32 recordType, Int32 offset)
{
    const API_RecordField* f = API_FindRecordField(recordType, offset);
    // An unknown pair of type and offset is reported as null, which callers have to test before
    // they read or write.
    if (!f) return nullptr;
    // The cast to char* makes the addition count bytes. The header and the type parts all use
    // offsets from their own start, so adding one straight to the element's address relies on the
    // parts beginning at its first byte, as the named tables do.
    return reinterpret_cast<char*>(&element) + f->memberOffset;
}
