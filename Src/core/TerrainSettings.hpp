// An older user-data record of terrain surfaces, still read: its contour start, interval and end
// replace a surface's own contour parameters. Nothing writes it in normal work; the values without a
// name are carried so that stored blocks stay readable.
//
// Stream (fields in stream order; the numbers are declaration positions below):
//   bool f1, int16 f2, int16 f3, bool f9, int16 f10, int16 f11, bool f12, int16 f13, double f14,
//   double f15, bool f16, six int16 f17..f22, double contourStart, double contourInterval,
//   double contourEnd, bool f7, bool f8, int32 n, n x (UTF-16 name, double thickness).
// Fixed part: 72 bytes. The block's version is not consulted.
#pragma once

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"
#include "foundation/IFileIO.hpp"
#include "foundation/TypVektor.hpp"

class TerrainLayerData {
public:
    TerrainLayerData() = default;
    TerrainLayerData(const TerrainLayerData&) = default;
    TerrainLayerData& operator=(const TerrainLayerData&) = default;
    bool operator==(const TerrainLayerData& o) const { return name == o.name && thickness == o.thickness; }

    GS::UniString name;
    double thickness = 0.3;
};

class TerrainSettings : public IFileIO {
public:
    // Longest layer name kept, in UTF-16 units (longer stored names are cut).
    static constexpr UInt32 MaxLayerNameUnits = 255;
    static constexpr UInt32 FixedPartSize = 72;

    TerrainSettings();
    TerrainSettings(const TerrainSettings&) = default;
    TerrainSettings& operator=(const TerrainSettings&) = default;

    bool SaveToUserData(int version, CDataRecorder& stream) override;
    // All or nothing: a short block, a negative layer count or a count the bytes left cannot hold
    // fails the read and leaves the record unchanged.
    bool LoadFromUserData(int version, CDataRecorder& stream) override;

    bool flag1 = true;
    Int16 value2 = 5;
    Int16 value3 = 1;
    double contourStart = -100.0;
    double contourInterval = 1.0;
    double contourEnd = 2000.0;
    bool flag7 = false;
    bool flag8 = false;
    bool flag9 = true;
    Int16 value10 = 5;
    Int16 value11 = 1;
    bool flag12 = false;
    Int16 value13 = 5;
    double value14 = 0.2;
    double value15 = 0.4;
    bool flag16 = true;
    Int16 values17to22[6] = {1, 10, 25, 1, 10, 25};
    TypVektor<TerrainLayerData> layers;
};
