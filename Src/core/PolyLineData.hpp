// The user-data record of polylines, splines and fills: the largest distance between an arc and the
// chords that replace it, and the angle under which contour pieces on a surface's boundary fill are
// joined. Stream: arcSegmentationDistance, angleLimit (two doubles, 16 bytes), always written whole;
// a block of version 1 holds the distance alone.
//
// The tool-settings panel of the polyline, spline and fill tools keeps the record as the tool's
// default user data: {dataVersion 2, platformSign "mm", flags 12, handle with the stream}.
#pragma once

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"
#include "foundation/IFileIO.hpp"

class PolyLineData : public IFileIO {
public:
    static constexpr double DefaultArcSegmentationDistance = 0.01;
    static constexpr double DefaultAngleLimit = 0.7853981633974483;  // pi / 4
    // Versions the add-on writes: 2 in general, 11 after a repaired distance.
    static constexpr int UserDataVersion = 2;
    static constexpr UInt32 ToolBlockFlags = 12;

    PolyLineData();
    PolyLineData(const PolyLineData&) = default;
    PolyLineData& operator=(const PolyLineData&) = default;

    // The defaults; `version` stays.
    void Reset();

    // The stream. Load takes the angle only when `version` > 1; a block too short for that, or with
    // bytes left over, reads as false with the record unchanged.
    bool Save(CDataRecorder& stream) override;
    bool Load(CDataRecorder& stream) override;
    // Set `version`, then Save / Load (a failed Load leaves `version` as it was too).
    bool SaveToUserData(int version, CDataRecorder& stream) override;
    bool LoadFromUserData(int version, CDataRecorder& stream) override;

    // The tool-settings block: a new handle (the caller's) of the stream's size with dataVersion 2,
    // platformSign "mm" and flags 12. False, with the block untouched, when the handle cannot be made.
    bool SaveToUserData(API_UserData* userData);
    // Reads the block's handle converted from its platform sign; `version` := its dataVersion. False
    // (record unchanged) for a missing or unreadable block.
    bool LoadFromUserData(const API_UserData* userData);

    Int32 version = UserDataVersion;
    double arcSegmentationDistance = DefaultArcSegmentationDistance;
    double angleLimit = DefaultAngleLimit;
};
