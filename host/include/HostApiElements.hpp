// The element world of the host programming interface: element records and memos, library parts and
// their parameter lists, links, user data, attributes, stories, databases and windows, undoable
// commands, and the four-character dispatchers (goodies, database, environment, automate).
//
// Records are plain data: an API_Element is a union of the header and one type part per element type,
// every type part starting with the header. Zero-initialise records before use (`API_Element e;` is
// already all zero bytes). Handles in memos and parameter lists are host memory handles (BM*): the
// caller owns what a call hands out and releases it with ACAPI_DisposeElemMemoHdls /
// ACAPI_DisposeAddParHdl / BMKillHandle.
#pragma once
#include <cstring>
#include <functional>

#include "HostApiBase.hpp"
#include "GSRoot.hpp"

namespace IO {
class Location;
}

// ================================================================================================
// Element types
// ================================================================================================
using API_ElemTypeID = Int32;
constexpr API_ElemTypeID API_ZombieElemID = 0;
constexpr API_ElemTypeID API_WallID = 1;
constexpr API_ElemTypeID API_ColumnID = 2;
constexpr API_ElemTypeID API_BeamID = 3;
constexpr API_ElemTypeID API_WindowID = 4;
constexpr API_ElemTypeID API_DoorID = 5;
constexpr API_ElemTypeID API_ObjectID = 6;
constexpr API_ElemTypeID API_LampID = 7;
constexpr API_ElemTypeID API_SlabID = 8;
constexpr API_ElemTypeID API_RoofID = 9;
constexpr API_ElemTypeID API_MeshID = 10;
constexpr API_ElemTypeID API_DimensionID = 11;
constexpr API_ElemTypeID API_TextID = 15;
constexpr API_ElemTypeID API_ZoneID = 17;
constexpr API_ElemTypeID API_HatchID = 18;  // fill
constexpr API_ElemTypeID API_LineID = 19;
constexpr API_ElemTypeID API_PolyLineID = 20;
constexpr API_ElemTypeID API_ArcID = 21;
constexpr API_ElemTypeID API_SplineID = 23;
constexpr API_ElemTypeID API_HotspotID = 24;
constexpr API_ElemTypeID API_CutPlaneID = 25;
constexpr API_ElemTypeID API_SkylightID = 44;
constexpr API_ElemTypeID API_MorphID = 45;

// Variation of object defaults ('SYMB').
constexpr Int32 APIVarId_Symb = static_cast<Int32>(FourCC("SYMB"));

using API_AttributeIndex = Int32;

// ================================================================================================
// Small records
// ================================================================================================
struct API_SplineDir {
    double lenPrev;
    double lenNext;
    double dirAng;
};

struct API_Polygon {  // counts of an element polygon; the points live in the memo
    Int32 nCoords;    // real vertices (memo coordinate entries 1..nCoords)
    Int32 nSubPolys;  // contours
    Int32 nArcs;
};

struct API_StoryVisibility {
    bool showOnHome;    // 0
    bool showAllAbove;  // 1
    bool showAllBelow;  // 2
    Int16 showRelAbove; // 4
    Int16 showRelBelow; // 6
};

struct API_ExtendedPenType {
    Int16 penIndex;         // 0
    Int16 colorOverridePen; // 2
};

struct API_RGBColor {
    double f_red;    // 0..1
    double f_green;
    double f_blue;
};

struct API_HatchOrientation {
    Int32 type;         // 0 (streamed as int16)
    Int16 flags;        // 4
    Int32 kind;         // 8
    API_Coord origo;    // 16
    double matrix00;    // 32
    double matrix01;    // 40
    double matrix10;    // 48
    double matrix11;    // 56
    double innerRadius; // 64
};

struct API_LinkToSettings {
    Int16 linkKind;  // 0
    bool linked;     // 2
};

struct API_PenOverrideType {
    Int16 cutFillPen;             // 0
    Int16 cutFillBackgroundPen;   // 2
    bool overrideCutFillPen;      // 4
    bool overrideCutFillBackPen;  // 5
};

struct API_OverriddenAttribute {
    API_AttributeIndex attributeIndex;  // 0
    bool overridden;                    // 4
};

struct API_Tranmat {
    double tmx[12];
};

struct API_MarkerData {
    Int32 markerType;  // 0 (streamed as int16)
    Int16 markerPen;   // 6
    double markerSize; // 8
};

struct API_NoteType {
    Int16 notePen;         // 0
    Int16 noteStyle;       // 2
    Int32 noteFont;        // 4
    double noteSize;       // 8
    double noteAngle;      // 16
    API_Coord notePos;     // 56
    char noteText[72];     // 72 (fixed 8-bit text)
    Int32 noteAnchor;      // 144 (streamed as int16)
    bool noteFixed;        // 148
    Int16 noteFrame;       // 150
    bool noteBackground;   // 152
    bool noteUseLeader;    // 153
    Int16 noteLeaderPen;   // 154
    Int16 noteLeaderShape; // 156
};

struct API_DimBase {
    Int32 base;            // 0 (streamed as int16)
    bool onHotspot;        // 4
    UInt8 special;         // 5
    Int32 inIndex;         // 12
    API_Guid guid;         // 16
    UInt32 line;           // 32
    Int16 node_typ;        // 36
    Int16 node_status;     // 38
    API_Coord loc;         // 40
    API_Coord3D loc3D;     // 56
};

// ================================================================================================
// Element header and type parts
// ================================================================================================
struct API_Elem_Head {
    API_ElemTypeID typeID;  // 0
    Int32 variationID;      // 4 ('SYMB' on object defaults)
    API_Guid guid;          // 16
    API_Guid groupGuid;     // 40
    API_Guid hotlinkGuid;   // 56
    Int16 floorInd;         // 72 story index
    API_AttributeIndex layer;  // 76 (0 = unfilled; Create refuses it)
    bool hasMemo;           // 80
    UInt8 drwIndex;         // 81
    Int16 lockId;           // 82 lock number (> 0 = locked); set by "LOCK"/"ULCK", never by Change
    Int16 userId;           // 84 teamwork owner member id (0 = nobody)
    API_AttributeIndex renovationStatus;  // 88
};

// Library-part objects (type 6) and lamps (type 7).
struct API_ObjectType {
    API_Elem_Head head;
    Int16 pen;                  // 112
    API_AttributeIndex libInd;  // 120
    API_AttributeIndex mat;     // 124
    Int16 ltypeInd;             // 128
    Int16 sectContPen;          // 130
    Int16 sectBackPen;          // 132
    bool useObjPens;            // 136
    bool useObjLtypes;          // 137
    bool useObjMaterials;       // 138
    bool useObjSectAttrs;       // 139
    bool useXYFixSize;          // 140
    bool reflected;             // 141 mirror flag
    Int16 fixPoint;             // 142
    double angle;               // 144 radians
    double level;               // 152 story-relative base height
    double xRatio;              // 160 size A
    double yRatio;              // 168 size B
    API_Coord pos;              // 176 / 184
    double bottomOffset;        // 208
    double topOffset;           // 216
    double offsetFromTop;       // 224
    API_StoryVisibility visibility;  // 232
    Int16 displayOption;        // 240
    bool lockedToStory;         // 242
    bool useXYRatio;            // 244
    Int32 relativeTopStory;     // 256 (streamed as int16)
    API_Guid owner;             // 260 owner element (null = none)
    Int32 ownerKind;            // 276
    double sectFillOffset;      // 288
    double textAngle;           // 296
};
using API_LampType = API_ObjectType;

struct API_LineType {
    API_Elem_Head head;
    Int16 linePen;
    API_AttributeIndex ltypeInd;
    API_Coord begC;
    API_Coord endC;
};

// Unmirrored arcs run counter-clockwise from begAng to endAng; reflected ones clockwise.
struct API_ArcType {
    API_Elem_Head head;
    Int16 linePen;
    API_AttributeIndex ltypeInd;
    API_Coord origC;
    double r;
    double begAng;
    double endAng;
    double ratio;   // 0 or 1 = circle
    bool reflected;
};

struct API_PolyLineType {
    API_Elem_Head head;
    Int16 linePen;
    API_AttributeIndex ltypeInd;
    API_Polygon poly;
};

struct API_SplineType {
    API_Elem_Head head;
    Int16 linePen;
    API_AttributeIndex ltypeInd;
    bool closed;
    bool autoSmooth;
};

struct API_HotspotType {
    API_Elem_Head head;
    Int16 pen;
    API_Coord pos;
    double height;
};

// Fill (hatch).
struct API_HatchType {
    API_Elem_Head head;
    API_ExtendedPenType contPen;     // 112
    Int32 contLtype;                 // 116 (streamed as int16)
    UInt32 hatchFlags;               // 120
    API_ExtendedPenType fillPen;     // 124
    Int16 fillBGPen;                 // 130
    API_AttributeIndex fillInd;      // 132
    Int32 hatchType;                 // 136
    API_AttributeIndex buildingMaterial;  // 140
    UInt8 showArea;                  // 144
    bool revealed;                   // 149
    Int16 displayOrder;              // 150
    double area;                     // 176
    API_NoteType note;               // 192
    API_Polygon poly;                // 488
    API_HatchOrientation orientation;  // 560
    API_RGBColor foregroundRGB;      // 656
    API_RGBColor backgroundRGB;      // 704
};

struct API_SlabType {
    API_Elem_Head head;
    double level;
    double thickness;
    API_AttributeIndex mat;
    API_Polygon poly;
};

struct API_MeshLevel {
    Int32 nCoords;    // level points
    Int32 nSubLines;  // level lines
};

struct API_MeshType {
    API_Elem_Head head;
    double level;          // story-relative base height
    double skirtLevel;     // the field after the level
    API_AttributeIndex mat;  // material
    API_Polygon poly;
    API_MeshLevel levelLines;
};

struct API_DimensionType {
    API_Elem_Head head;
    Int16 dimPen;             // 112
    Int32 dimAppear;          // 116 (int16)
    Int32 textPos;            // 120 (int16)
    Int32 textWay;            // 124 (int16)
    bool defStaticDim;        // 128
    UInt8 usedIn3D;           // 129
    bool horizontalText;      // 131
    Int32 ed_dimForm;         // 132 (int16)
    double witnessVal;        // 136
    API_NoteType note;        // 144
    API_MarkerData marker;    // 440
    UInt8 witnessForm;        // 456
    UInt8 witnessSize;        // 457
    bool flags458[5];         // 458..462
    Int32 dimStatus;          // 464 (int16)
    double refLen;            // 488
    double refAngle;          // 496
    API_Coord refC;           // 504
    API_DimBase base;         // 520
    Int32 nDimElem;           // 600
    Int32 linTypeIdx;         // 604
    API_Coord3D dir3D;        // 608
    API_Coord3D normal3D;     // 632
    API_Coord3D refC3D;       // 656
};

struct API_MorphType {
    API_Elem_Head head;
    bool castShadow;                   // 128
    API_StoryVisibility visibility;    // 136
    API_StoryVisibility visibilityCut; // 144
    API_LinkToSettings linkToSettings; // 152
    Int32 displayOption;               // 156 (int16)
    Int32 viewDepthLimitation;         // 160 (int16)
    API_AttributeIndex cutLineType;    // 164
    API_PenOverrideType penOverride;   // 168
    API_AttributeIndex uncutLineType;  // 176
    Int16 cutLinePen;                  // 180
    Int16 uncutLinePen;                // 182
    API_AttributeIndex overheadLineType;  // 184
    API_AttributeIndex hiddenLineType;    // 188
    Int16 overheadLinePen;             // 192
    bool useCutFillBackground;         // 194
    bool showContour;                  // 195
    API_AttributeIndex buildingMaterial;  // 196
    Int16 cutFillPen;                  // 200
    Int16 cutFillBackgroundPen;        // 202
    bool useDefaultFill;               // 204
    API_HatchOrientation coverFillOrientation;  // 240
    bool useCoverFill;                 // 312
    API_AttributeIndex coverFillType;  // 320
    bool useDragCoverFill;             // 324
    Int32 coverFillPen;                // 328 (int16)
    API_Coord3D boxCorners[4];         // 416, 440, 464, 488
    double level;                      // 512
    Int32 edgeType;                    // 520 (int16)
    Int32 materialMapType;             // 524 (int16)
    bool isAutoOnStoryVisibility;      // 528
    bool textureMapping;               // 529
    API_Tranmat tranmat;               // 608
};

struct API_OpeningBaseType {
    API_AttributeIndex libInd;
    double width;
    double height;
};

// Windows (4), doors (5), skylights (44).
struct API_WindowType {
    API_Elem_Head head;
    API_OpeningBaseType openingBase;
    API_Guid owner;  // the wall
    double objLoc;
};
using API_DoorType = API_WindowType;
using API_SkylightType = API_WindowType;

struct API_ZoneType {
    API_Elem_Head head;
    API_AttributeIndex libInd;
    API_Coord pos;
    API_Polygon poly;
};

struct API_TextType {
    API_Elem_Head head;
    API_Coord loc;
    double angle;
    API_Guid owner;
};

struct API_WallType {
    API_Elem_Head head;
    API_Coord begC;
    API_Coord endC;
    double height;
    double thickness;
    double bottomOffset;
};

struct API_RoofType {
    API_Elem_Head head;
    double level;
    double thickness;
    double angle;
    API_Polygon poly;
};

struct API_CutPlaneType {
    API_Elem_Head head;
    Int32 nSegments;
    Int32 nMainCoords;
    Int32 nDistCoords;
    API_Coord3D begC;
    API_Coord3D endC;
};

// The element record. Zero-filled on construction; copy it freely (plain bytes).
union API_Element {
    API_Element() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    API_Elem_Head header;
    API_WallType wall;
    API_WindowType window;
    API_DoorType door;
    API_ObjectType object;
    API_LampType lamp;
    API_SlabType slab;
    API_RoofType roof;
    API_MeshType mesh;
    API_DimensionType dimension;
    API_TextType text;
    API_ZoneType zone;
    API_HatchType hatch;
    API_LineType line;
    API_PolyLineType polyLine;
    API_ArcType arc;
    API_SplineType spline;
    API_HotspotType hotspot;
    API_CutPlaneType cutPlane;
    API_SkylightType skylight;
    API_MorphType morph;
};

// Change masks: an API_Element whose set bytes (0xFF) choose the fields to change.
inline void ACAPI_ELEMENT_MASK_CLEAR(API_Element& mask) { std::memset(static_cast<void*>(&mask), 0, sizeof(mask)); }
inline void ACAPI_ELEMENT_MASK_SETFULL(API_Element& mask) { std::memset(static_cast<void*>(&mask), 0xFF, sizeof(mask)); }
// ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level) marks one field of a type part.
#define ACAPI_ELEMENT_MASK_SET(maskElem, typeName, fieldName) \
    std::memset(reinterpret_cast<char*>(&(maskElem)) + offsetof(typeName, fieldName), 0xFF, sizeof(((typeName*)nullptr)->fieldName))
#define ACAPI_ELEMENT_MASK_CHECK(maskElem, typeName, fieldName) \
    (*(reinterpret_cast<const unsigned char*>(&(maskElem)) + offsetof(typeName, fieldName)) != 0)

// ------------------------------------------------------------------------------------------------
// Byte offsets of the stored-record encoding: each offset of the host's record layout maps to one
// named field of API_Element. `recordType` 0 is the header; 6, 11, 18 and 45 the type parts of
// objects, dimensions, fills and morphs. Sub-record offsets (API_NoteType etc.) are documented on
// their fields above.
// ------------------------------------------------------------------------------------------------
enum class API_RecordFieldKind : Int32 {
    Int16, Int32, UInt32, Double, Bool, Byte, Guid, Index,
    StoryVisibility, ExtendedPen, NoteType, MarkerData, DimBase, Polygon, HatchOrientation,
    RGBColor, LinkToSettings, PenOverride, Coord, Coord3D, Tranmat
};
struct API_RecordField {
    Int32 recordType;   // 0 header, else the element type
    Int32 offset;       // byte offset in the host's record layout
    API_RecordFieldKind kind;
    size_t memberOffset;  // offset of the field in API_Element
};
// nullptr when the offset is not carried for that record type.
const API_RecordField* API_FindRecordField(Int32 recordType, Int32 offset);
// Address of the field in `element` (nullptr when unknown).
void* API_RecordFieldAddress(API_Element& element, Int32 recordType, Int32 offset);

// ================================================================================================
// Element memo
// ================================================================================================
struct API_MeshLevelCoord {
    API_Coord3D c;   // z relative to the mesh level
    Int32 vertexID;
    Int32 reserved;
};
static_assert(sizeof(API_MeshLevelCoord) == 32);

struct API_Gable {
    double xb, yb, xe, ye;
    double a, b, c, d;
};

struct API_SectionSegment {
    API_Coord3D begC;
    API_Coord3D endC;
    Int32 nMainCoord;   // this segment's entries in sectionSegmentMainCoords (the segments' entries follow each other)
};

struct API_AddParType;

// All handles caller-released (ACAPI_DisposeElemMemoHdls). Sizes are exact:
//   coords        (nCoords + 1) API_Coord, entry 0 no vertex (kept verbatim); splines: control points from 0
//   pends         (nSubPolys + 1) Int32, entry 0 = 0, then the end index of each contour
//   parcs         nArcs API_PolyArc (1-based vertex indices)
//   vertexIDs     (nCoords + 1) UInt32, edgeIDs (nCoords + 1) UInt32
//   bezierDirs    one API_SplineDir per spline control point
//   meshPolyZ     (nCoords + 1) doubles, heights from entry 1
//   meshLevelCoords, meshLevelEnds   level points and the end index of each level line
//   params        the library-part object's parameter list (count = size / sizeof(API_AddParType))
struct API_ElementMemo {
    API_Coord** coords;
    Int32** pends;
    API_PolyArc** parcs;
    UInt32** vertexIDs;
    UInt32** edgeIDs;
    API_SplineDir** bezierDirs;
    double** meshPolyZ;
    API_MeshLevelCoord** meshLevelCoords;
    Int32** meshLevelEnds;
    API_Gable** gables;
    API_AddParType** params;
    API_SectionSegment** sectionSegments;
    API_Coord** sectionSegmentMainCoords;
    API_Coord** sectionSegmentDistCoords;
};

// Memo parts (64-bit mask). APIMemoMask_All (or 0 for GetMemo) = every part. For Change/ChangeMemo a
// mask of 0 changes no memo part.
constexpr UInt64 APIMemoMask_Polygon = 0x0000000000000001ull;       // coords, pends, parcs, mesh heights, ids, spline dirs
constexpr UInt64 APIMemoMask_Gables = 0x0000000000000002ull;
constexpr UInt64 APIMemoMask_AddPars = 0x0000000000000004ull;       // the parameter list
constexpr UInt64 APIMemoMask_MeshLevel = 0x0000000000000008ull;     // mesh level points and level lines
constexpr UInt64 APIMemoMask_SectionSegments = 0x0000000000000010ull;
constexpr UInt64 APIMemoMask_VertexIDsAndDirs = 0x0000000040000000ull;  // vertex/edge ids, spline directions
constexpr UInt64 APIMemoMask_All = 0xFFFFFFFFFFFFFFFFull;

// ================================================================================================
// Library parts and parameters
// ================================================================================================
using API_AddParID = Int32;
constexpr API_AddParID APIParT_Undefined = 0;
constexpr API_AddParID APIParT_Integer = 1;
constexpr API_AddParID APIParT_Length = 2;
constexpr API_AddParID APIParT_Angle = 3;
constexpr API_AddParID APIParT_RealNum = 4;
constexpr API_AddParID APIParT_LightSw = 5;
constexpr API_AddParID APIParT_ColRGB = 6;
constexpr API_AddParID APIParT_Intens = 7;
constexpr API_AddParID APIParT_LineTyp = 8;
constexpr API_AddParID APIParT_Mater = 9;
constexpr API_AddParID APIParT_FillPat = 10;
constexpr API_AddParID APIParT_PenCol = 11;
constexpr API_AddParID APIParT_CString = 12;
constexpr API_AddParID APIParT_Boolean = 13;
constexpr API_AddParID APIParT_Separator = 14;
constexpr API_AddParID APIParT_Title = 15;

constexpr Int16 API_ParSimple = 0;
constexpr Int16 API_ParArray = 2;

constexpr Int32 API_NameLen = 32;
constexpr Int32 API_UAddParStrLen = 256;
constexpr Int32 API_UniqueIdLen = 128;

// One parameter record, 1600 bytes:
//   @0 typeID, @4 index, @6 typeMod, @8 name, @40 uDescname, @552 valueDescription, @1064 dim1,
//   @1068 dim2, @1072 flags, @1074 reserved16, @1076 reserved32, @1080 arrayDescriptions, @1088 value.
// Array values: doubles row-major (cell (r, c) = r * max(dim2, 1) + c) or zero-terminated UTF-16 texts
// back to back. A column count below 1 counts as 1 wherever cells are addressed.
struct API_AddParType {
    API_AddParID typeID;
    Int16 index;
    Int16 typeMod;
    char name[API_NameLen];
    char16_t uDescname[API_UAddParStrLen];
    char16_t valueDescription[API_UAddParStrLen];
    Int32 dim1;
    Int32 dim2;
    Int16 flags;
    Int16 reserved16;
    Int32 reserved32;
    char16_t** arrayDescriptions;
    union {
        double real;
        char16_t uStr[API_UAddParStrLen];
        GSHandle array;
        char bytes[512];
    } value;
};
static_assert(sizeof(API_AddParType) == 1600, "parameter records are 1600 bytes");
static_assert(offsetof(API_AddParType, dim1) == 1064 && offsetof(API_AddParType, arrayDescriptions) == 1080 &&
              offsetof(API_AddParType, value) == 1088);

constexpr Int16 API_ParFlg_Child = 0x0002;
constexpr Int16 API_ParFlg_Fixed = 0x0080;

// Library-part types.
using API_LibTypeID = Int32;
constexpr API_LibTypeID APILib_WindowID = 2;
constexpr API_LibTypeID APILib_DoorID = 3;
constexpr API_LibTypeID APILib_ObjectID = 4;
constexpr API_LibTypeID APILib_LampID = 5;
constexpr API_LibTypeID APILib_RoomID = 6;
constexpr API_LibTypeID APILib_PictureID = 11;

struct API_LibPart {
    API_LibTypeID typeID;
    Int32 index;                     // >= 1 = found
    char ownUnID[API_UniqueIdLen];   // "{main guid}-{revision guid}" (77 characters)
    char parentUnID[API_UniqueIdLen];
    char16_t docu_UName[API_UAddParStrLen];  // document name
    IO::Location* location;          // not used by the emulated library (always left as given)
    char filePath[1024];             // UTF-8 path of the part's file: read by Register, filled by Get/Search
    bool isTemplate;
    bool isPlaceable;
    bool missingDef;
};

// ================================================================================================
// Links, user data, selection items, edits
// ================================================================================================
using GSFlags = Int32;

struct API_ElementUserData {
    Int16 dataVersion;
    UInt16 platformSign;  // 'mm' = 0x6D6D little-endian
    UInt32 flags;
    GSHandle dataHdl;     // may be null; caller-owned after GetUserData
};
using API_UserData = API_ElementUserData;
constexpr UInt32 APIUserDataMask_FromFloorPlan = 0x10000000;

using API_NeigID = Int32;
constexpr API_NeigID APINeig_None = 0;
constexpr API_NeigID APINeig_Wall = 1;
constexpr API_NeigID APINeig_WindHole = 9;
constexpr API_NeigID APINeig_DoorHole = 11;
constexpr API_NeigID APINeig_Symb = 13;
constexpr API_NeigID APINeig_Light = 14;
constexpr API_NeigID APINeig_Ceil = 15;
constexpr API_NeigID APINeig_Mesh = 21;
constexpr API_NeigID APINeig_DimOn = 26;
constexpr API_NeigID APINeig_Word = 32;
constexpr API_NeigID APINeig_Room = 34;
constexpr API_NeigID APINeig_Hatch = 38;
constexpr API_NeigID APINeig_Line = 40;
constexpr API_NeigID APINeig_PolyLine = 42;
constexpr API_NeigID APINeig_PolyLineOn = 43;
constexpr API_NeigID APINeig_Arc = 44;
constexpr API_NeigID APINeig_Spline = 48;
constexpr API_NeigID APINeig_SplineOn = 49;
constexpr API_NeigID APINeig_Hot = 50;

struct API_Neig {
    API_NeigID neigID;
    API_Guid guid;
    UInt32 inIndex;
    Int32 elemPartType;
    Int32 flags;
};

using API_EditCmdID = UInt32;
constexpr API_EditCmdID APIEdit_Drag = FourCC("DRAG");
constexpr API_EditCmdID APIEdit_Elevate = FourCC("ELEV");
constexpr API_EditCmdID APIEdit_Mirror = FourCC("MIRR");
constexpr API_EditCmdID APIEdit_Rotate = FourCC("ROTZ");
constexpr API_EditCmdID APIEdit_Stretch = FourCC("STRE");
constexpr API_EditCmdID APIEdit_VertStretch = FourCC("VSTR");
constexpr API_EditCmdID APIEdit_General = FourCC("GENE");

struct API_EditPars {
    API_EditCmdID typeID;
    bool withDelete;   // on: move; off: copy
    API_Coord origC;
    API_Coord3D begC;
    API_Coord3D endC;
};

using API_ToolCmdID = UInt32;
constexpr API_ToolCmdID APITool_Lock = FourCC("LOCK");
constexpr API_ToolCmdID APITool_Unlock = FourCC("ULCK");

// Element-list filters.
using API_ElemFilterFlags = UInt32;
constexpr API_ElemFilterFlags APIFilt_None = 0;
constexpr API_ElemFilterFlags APIFilt_OnVisLayer = 0x00000002;
constexpr API_ElemFilterFlags APIFilt_FromFloorplan = 0x10000000;

// Element query option: read the element from the floor plan whatever database is current.
constexpr UInt32 APIElemMask_FromFloorplan = 0x10000000;

// ================================================================================================
// Attributes
// ================================================================================================
using API_AttrTypeID = Int32;
constexpr API_AttrTypeID API_PenID = 1;
constexpr API_AttrTypeID API_LayerID = 2;
constexpr API_AttrTypeID API_LinetypeID = 3;
constexpr API_AttrTypeID API_FilltypeID = 4;
constexpr API_AttrTypeID API_MaterialID = 6;

constexpr Int32 APILay_Hidden = 0x0001;
constexpr Int32 APILay_Locked = 0x0002;

struct API_Attr_Head {
    API_AttrTypeID typeID;
    API_AttributeIndex index;
    Int32 flags;           // layers: 0x0001 hidden, 0x0002 locked
    char name[256];        // UTF-8
    API_Guid guid;
};

struct API_PenType {
    API_Attr_Head head;
    API_RGBColor rgb;
    double width;
};

struct API_LayerType {
    API_Attr_Head head;
    Int32 conClassId;
};

struct API_FilltypeType {
    API_Attr_Head head;
    Int32 subType;
    UInt8 bitPattern[8];  // the 8 x 8 pattern, one byte per row from the top, bit 7 leftmost
};

constexpr Int32 APITxtr_LinkMat = 0x1000;
struct API_Texture {
    char fileLoc[1024];   // UTF-8 path; empty = no texture
    Int32 status;         // 0x1000 when a texture is linked
    double xSize;
    double ySize;
    double rotAng;
};

struct API_MaterialType {
    API_Attr_Head head;
    Int32 mtype;
    API_RGBColor surfaceRGB;   // 0..1
    Int16 ambientPc;
    Int16 diffusePc;
    Int16 specularPc;
    Int16 transpPc;
    Int16 shine;
    API_Texture texture;
};

union API_Attribute {
    API_Attribute() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    API_Attr_Head header;
    API_PenType pen;
    API_LayerType layer;
    API_FilltypeType filltype;
    API_MaterialType material;
};

// ================================================================================================
// Stories, databases, windows
// ================================================================================================
struct API_StoryType {
    Int16 index;
    double level;   // metres
    char16_t uName[256];
};

struct API_StoryInfo {
    Int16 firstStory;
    Int16 lastStory;
    Int16 actStory;
    bool skipNullFloor;   // stories from 0 are numbered from 1
    API_StoryType** data; // one record per story from first to last; caller-released (BMKillHandle)
};

using API_DatabaseTypeID = Int32;
constexpr API_DatabaseTypeID APIWind_FloorPlanID = 1;
constexpr API_DatabaseTypeID APIWind_SectionID = 2;
constexpr API_DatabaseTypeID APIWind_DetailID = 3;
constexpr API_DatabaseTypeID APIWind_3DModelID = 4;
constexpr API_DatabaseTypeID APIWind_LayoutID = 5;
constexpr API_DatabaseTypeID APIWind_ElevationID = 10;
constexpr API_DatabaseTypeID APIWind_InteriorElevationID = 11;

struct API_DatabaseInfo {
    API_DatabaseTypeID typeID;
    Int32 index;
    API_Guid databaseUnId;   // the cut-plane element of section-like databases; null for the floor plan
    char16_t name[256];
};

struct API_WindowInfo {
    API_DatabaseTypeID typeID;
    Int32 index;             // interior elevations (11): the segment of the cut-plane element the window shows
    API_Guid databaseUnId;
};

// ================================================================================================
// Four-character dispatchers. Each code also answers in the other byte order ('ELEV' = 'VELE').
// Unknown codes fail (a strict-mode violation).
// ================================================================================================
using API_GoodiesID = UInt32;
using API_DatabaseID = UInt32;
using API_EnvironmentID = UInt32;
using API_AutomateID = UInt32;

// Goodies.
// "GELU": par1 const API_Elem_Head*, par2 char* (>= 256 bytes, cleared, receives the unique id;
//         empty for elements that are not library-part instances)
constexpr API_GoodiesID APIAny_GetElemLibPartUnIdID = FourCC("GELU");
// "OPAR": par1 API_ParamOwnerType* (guid of an element, or null guid + libInd + typeID 6 = tool default)
constexpr API_GoodiesID APIAny_OpenParametersID = FourCC("OPAR");
// "GPAR": par1 API_GetParamsType* (the edited list becomes the caller's)
constexpr API_GoodiesID APIAny_GetActParametersID = FourCC("GPAR");
// "CPAR": close the parameter editing
constexpr API_GoodiesID APIAny_CloseParametersID = FourCC("CPAR");
// "CHGP": par1 API_ChangeParamType* (sets one parameter by name or index, then runs the part's script)
constexpr API_GoodiesID APIAny_ChangeAParameterID = FourCC("CHGP");
// "RPAS": par1 const API_Elem_Head* (runs the element's parameter script; a model change)
constexpr API_GoodiesID APIAny_RunGDLParScriptID = FourCC("RPAS");

struct API_ParamOwnerType {
    API_AttributeIndex libInd;
    API_ElemTypeID typeID;
    API_Guid guid;
};

struct API_GetParamsType {
    double a;
    double b;
    API_AddParType** params;
};

struct API_ChangeParamType {
    Int32 index;                // position in the list (used when name is empty)
    char name[API_NameLen];
    Int32 ind1;                 // array cell (1-based; 0 = whole single value)
    Int32 ind2;
    double realValue;
    char16_t* uStrValue;        // text value (null for numeric parameters)
};

// Database.
// "GOFS": par1 API_Coord* (the project location offset)
constexpr API_DatabaseID APIDb_GetOffsetID = FourCC("GOFS");
// "GDAT": par1 API_DatabaseInfo* (current database)
constexpr API_DatabaseID APIDb_GetCurrentDatabaseID = FourCC("GDAT");
// "CDAT": par1 const API_DatabaseInfo* (make it current)
constexpr API_DatabaseID APIDb_ChangeCurrentDatabaseID = FourCC("CDAT");
// "GWIN": par1 API_WindowInfo* (current window)
constexpr API_DatabaseID APIDb_GetCurrentWindowID = FourCC("GWIN");
// "CABO": par1 const API_Elem_Head*, par2 API_Box3D* (3D bounding box; fails for elements without one)
constexpr API_DatabaseID APIDb_CalcBoundsID = FourCC("CABO");

// Environment.
// "GSTO": par1 API_StoryInfo*
constexpr API_EnvironmentID APIEnv_GetStorySettingsID = FourCC("GSTO");

// Automate.
// "CHWD": par1 const API_WindowInfo* (brings the window to the front; its database becomes current)
constexpr API_AutomateID APIDo_ChangeWindowID = FourCC("CHWD");

GSErrCode ACAPI_Goodies(API_GoodiesID code, void* par1 = nullptr, void* par2 = nullptr, void* par3 = nullptr,
                        void* par4 = nullptr);
GSErrCode ACAPI_Database(API_DatabaseID code, void* par1 = nullptr, void* par2 = nullptr, void* par3 = nullptr);
GSErrCode ACAPI_Environment(API_EnvironmentID code, void* par1 = nullptr, void* par2 = nullptr,
                            void* par3 = nullptr);
GSErrCode ACAPI_Automate(API_AutomateID code, void* par1 = nullptr, void* par2 = nullptr, void* par3 = nullptr);

// ================================================================================================
// Element calls
// ================================================================================================
// Reads the element named by element->header.guid from the current database (option
// APIElemMask_FromFloorplan: from the floor plan whatever is current). 0x8106012E for a guid naming no
// live element, null included.
GSErrCode ACAPI_Element_Get(API_Element* element, UInt32 mask = 0);
GSErrCode ACAPI_Element_GetHeader(API_Elem_Head* header, UInt32 mask = 0);
// mask 0 or APIMemoMask_All: every part. The handles are the caller's.
GSErrCode ACAPI_Element_GetMemo(const API_Guid& guid, API_ElementMemo* memo, UInt64 mask = APIMemoMask_All);
// On success the new guid is written into element->header.guid.
GSErrCode ACAPI_Element_Create(API_Element* element, API_ElementMemo* memo);
// Changes the masked fields (and the masked memo parts). withDel false keeps the original and creates a
// changed copy whose guid is written into element->header.guid.
GSErrCode ACAPI_Element_Change(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                               UInt64 memoMask, bool withDel);
GSErrCode ACAPI_Element_ChangeMemo(const API_Guid& guid, UInt64 memoMask, const API_ElementMemo* memo);
GSErrCode ACAPI_Element_Delete(const GS::Array<API_Guid>& guids);
GSErrCode ACAPI_Element_Edit(GS::Array<API_Neig>* items, const API_EditPars& pars);
GSErrCode ACAPI_Element_Tool(const GS::Array<API_Guid>& guids, API_ToolCmdID code, void* par = nullptr);
GSErrCode ACAPI_Element_GetElemList(API_ElemTypeID typeID, GS::Array<API_Guid>* guids,
                                    API_ElemFilterFlags filter = APIFilt_None);

GSErrCode ACAPI_Element_GetDefaults(API_Element* element, API_ElementMemo* memo);
GSErrCode ACAPI_Element_ChangeDefaults(API_Element* element, API_ElementMemo* memo, const API_Element* mask);

GSErrCode ACAPI_Element_Link(const API_Guid& from, const API_Guid& to, GSFlags flags);
GSErrCode ACAPI_Element_Unlink(const API_Guid& from, const API_Guid& to);
GSErrCode ACAPI_Element_GetLinks(const API_Guid& from, GS::Array<API_Guid>* to);
GSErrCode ACAPI_Element_GetLinkFlags(const API_Guid& from, const API_Guid& to, GSFlags* flags);

// An error when the element has no block; the handle is the caller's.
GSErrCode ACAPI_Element_GetUserData(API_Elem_Head* header, API_ElementUserData* userData, UInt32 mask = 0);
GSErrCode ACAPI_Element_GetUserData(const API_Guid& guid, API_ElementUserData* userData, UInt32 mask = 0);
// Replaces the element's one block (a copy of the handle is kept; the caller keeps its handle).
GSErrCode ACAPI_Element_SetUserData(API_Elem_Head* header, const API_ElementUserData* userData);

GSErrCode ACAPI_LibPart_Search(API_LibPart* libPart, bool fixIt, bool onlyPlaceable = false);
GSErrCode ACAPI_LibPart_Get(API_LibPart* libPart);
GSErrCode ACAPI_LibPart_GetParams(Int32 libInd, double* a, double* b, Int32* addParNum,
                                  API_AddParType*** addPars);
GSErrCode ACAPI_LibPart_Register(API_LibPart* libPart);
GSErrCode ACAPI_LibPart_GetNum(Int32* count);
// Makes the host load the add-on's built-in library (resources/library).
GSErrCode ACAPI_Register_BuiltInLibrary();

GSErrCode ACAPI_Attribute_Get(API_Attribute* attribute);
GSErrCode ACAPI_Attribute_GetNum(API_AttrTypeID typeID, API_AttributeIndex* count);
GSErrCode ACAPI_Attribute_Create(API_Attribute* attribute, void* defs = nullptr);
GSErrCode ACAPI_Attribute_Modify(API_Attribute* attribute, void* defs = nullptr);
GSErrCode ACAPI_Attribute_Search(API_Attr_Head* header);
GSErrCode ACAPI_Attribute_Delete(const API_Attr_Head& header);

// ---- drawing primitives and the 3D model ---------------------------------------------------------
// ACAPI_Element_ShapePrims calls the callback with a control primitive (API_PrimCtrlBeginID) and then
// one polygon primitive (API_PrimPolyID) per polygon of fills, slabs, meshes and zones: par1 is the
// coordinate array (entry 0 no vertex), par2 the contour ends, par3 the arcs, counts in `poly`.
constexpr Int32 API_PrimPolyID = 7;
constexpr Int32 API_PrimCtrlBeginID = 9;
struct API_Prim_Head {
    Int32 typeID;
    Int16 pen;
    API_Guid renovationStatusGuid;
};
struct API_PrimPoly {
    API_Prim_Head head;
    Int32 nCoords;
    Int32 nSubPolys;
    Int32 nArcs;
};
union API_PrimElement {
    API_PrimElement() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    API_Prim_Head header;
    API_PrimPoly poly;
};
using ShapePrimsProc = GSErrCode(const API_PrimElement* primElem, const void* par1, const void* par2, const void* par3);
GSErrCode ACAPI_Element_ShapePrims(const API_Elem_Head& elemHead, ShapePrimsProc* shapePrimsProc);

// ---- the 3D model ------------------------------------------------------------------------------
// The emulated host builds no 3D model of its own: an element has one only when the emulator was given
// one (HostWorld::SetElement3DModel). ACAPI_Element_Get3DInfo makes the element's model the current one
// for the component calls and answers APIERR_GENERAL ("may fail") for an element without a model,
// which callers handle. Component numbers count from 1 over the whole model.
constexpr Int32 API_BodyID = 1;
constexpr Int32 API_PgonID = 2;
constexpr Int32 API_PedgID = 3;
constexpr Int32 API_EdgeID = 4;
constexpr Int32 API_VertID = 5;
constexpr Int32 API_VectID = 6;
struct API_ElemInfo3D {
    Int32 fbody;
    Int32 lbody;
};
struct API_3DHead {
    Int32 typeID;  // API_BodyID ... API_VectID
    Int32 index;   // from 1
};
struct API_3DBody {
    Int32 fpgon;  // the body's polygons
    Int32 lpgon;
};
struct API_3DPgon {
    Int32 fpedg;   // the polygon's edge references, in walking order
    Int32 lpedg;
    Int32 ivect;   // its normal; negative: normal -ivect reversed
    Int32 status;  // bit 0: the polygon is invisible (not part of the surface)
};
struct API_3DPedg {
    Int32 pedg;  // an edge; negative: the edge walked from its second vertex to its first
};
struct API_3DEdge {
    Int32 vert1;
    Int32 vert2;
};
struct API_3DVert {
    double x, y, z;
};
struct API_3DVect {
    double x, y, z;
};
struct API_Component3D {
    API_Component3D() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    API_3DHead header;  // set typeID and index before the call
    union {
        API_3DBody body;
        API_3DPgon pgon;
        API_3DPedg pedg;
        API_3DEdge edge;
        API_3DVert vert;
        API_3DVect vect;
    };
};
GSErrCode ACAPI_Element_Get3DInfo(const API_Elem_Head& elemHead, API_ElemInfo3D* info3D);
// The component header->typeID number header->index of the current model; APIERR_BADINDEX outside it.
GSErrCode ACAPI_3D_GetComponent(API_Component3D* component);
// The convex parts of polygon ipgon of the current model as a new handle of Int32 (the caller's, to
// release with BMKillHandle): the number of parts, then for each part its vertex count and its vertex
// numbers. APIERR_GENERAL for a polygon the model gives no parts.
GSErrCode ACAPI_3D_DecomposePgon(Int32 ipgon, Int32*** cpoly);

// Runs body synchronously as one undo step named `name`. A non-zero result rolls every change of the
// step back and drops it; the result is passed on. A nested call runs inline in the outer step.
GSErrCode ACAPI_CallUndoableCommand(const GS::UniString& undoString, const std::function<GSErrCode()>& command);

void ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo);
void ACAPI_DisposeAddParHdl(API_AddParType*** addPars);
