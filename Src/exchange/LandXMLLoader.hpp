// LandXMLLoader: reads one LandXML file into the model of LandXML.hpp.
//
//   LandXMLLoader loader;
//   if (!loader.LoadFromFile(&location)) show(loader.GetErrorText());
//   for each loader.cgPoints.points[i] ... loader.surfaces.surfaces[k].faces ...
//
// The file is parsed by the host's XML layer (no validation, no external DTD or entity is loaded, a
// bounded number of entity expansions). Of the document, only the children of the top-level "LandXML"
// element are read: "CgPoints", "Units", "Surfaces", "Parcels", "MaterialTable" and "TextureImageTable".
// Elements of these names anywhere else are not read.
//
// A file is read whole or not at all: when LoadFromFile returns false, the loader holds what it held
// before and GetErrorText says why. A second LoadFromFile appends to what the first one read (the
// units of the last file stay).
#pragma once

#include "GSRoot.hpp"
#include "IO/Location.hpp"
#include "exchange/ImportFiles.hpp"
#include "exchange/LandXML.hpp"

class LandXMLLoader {
public:
    // Larger files are refused before they are read (a file reported as larger than this would need
    // several times its size in memory once parsed).
    static constexpr UInt64 MaxFileSize = ImportFiles::MaxFileSize;

    LandXML::CGPoints cgPoints;
    LandXML::Units units;
    LandXML::SurfaceList surfaces;
    LandXML::ParcelList parcels;
    LandXML::MaterialTable materials;
    LandXML::TextureTable textures;

    // Parses the file and fills the six collections. False, with the loader unchanged, when the file
    // cannot be read, is larger than MaxFileSize, does not parse, declares an external entity, holds no
    // top-level "LandXML" element, or gives its lengths in a unit not known by name.
    bool LoadFromFile(const IO::Location* file);
    // Why the last LoadFromFile returned false (one sentence; empty after a success).
    const GS::UniString& GetErrorText() const { return errorText_; }

    // The coordinates of one point of a part: x = the easting (second number), y = the northing (first
    // number), z = the elevation (third number), each converted from the file's length unit. A part's
    // reference names a point of `cgPoints`; without one the part's own numbers are used. Each output may
    // be null; an output not delivered (missing, or too large once converted) keeps its value. Returns
    // whether x was delivered; false, with
    // nothing set, for a reference that names no point and for an index that is not a slot of the part.
    bool GetCoordGeomCurveCoord(const LandXML::CoordGeom::CurvePart& part, LandXML::CoordGeom::CurveTypeIndex index,
                                double* x, double* y, double* z) const;

private:
    GS::UniString errorText_;
};
