// The dependency record kept in a dependent element's user data: how the element is recomputed from
// its parents (the targets of its LinkParent links, and LinkContourSibling for contour spot levels).
//
// User-data stream (written with user-data version 3), 75 bytes, no version field and no padding:
//   elementGuid (16), connectionType (int16), direction x, y, gradient, slopeAngle (4 doubles),
//   slopeSide (1 byte), pointSlopeFall, pointSlopeDirection x, y (3 doubles).
// Version 2 blocks carry one more 32-bit value at the end (read and dropped); version 1 blocks also
// stored a constant gradient as a ratio (see LoadFromUserData).
#pragma once

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"
#include "foundation/IFileIO.hpp"

class ConnectionData : public IFileIO {
public:
    enum ConnectionType : Int16 {
        ConnNone = 0,            // independent element
        ConnTwoPoints = 1,       // on the line through two parent spot levels
        ConnThreePoints = 2,     // on the plane through three parent spot levels
        ConnRadialGradient = 3,  // falling by `gradient` percent with the distance from its parent
        ConnConstGradient = 4,   // on a plane through its parent falling along `direction`
        ConnFallLine = 5,        // fall-line object between two spot levels
        ConnRidgeLine = 6,       // ridge-line object on a 2D line
        ConnContourSpot = 7,     // spot level of a contour line
        ConnContourLine = 8,     // contour line: constant-level ridge-line object
        ConnPointSlope = 9       // spot level found on a surface by a point slope
    };

    // The version every writer stores the record with.
    static constexpr int UserDataVersion = 3;
    // Bytes of the current stream.
    static constexpr UInt32 StreamSize = 75;

    ConnectionData() = default;
    ConnectionData(const ConnectionData&) = default;
    ConnectionData& operator=(const ConnectionData&) = default;

    // Writes the stream (the version is not used). False when a write failed.
    bool SaveToUserData(int version, CDataRecorder& stream) override;
    // Reads the stream as the block's version asks. A block too short for its version, or one with
    // bytes left over, is not this record: false, and the record keeps every value it had.
    bool LoadFromUserData(int version, CDataRecorder& stream) override;

    // Field-wise equality (doubles compared exactly).
    bool operator==(const ConnectionData& o) const;

    API_Guid elementGuid{};
    Int16 connectionType = ConnNone;
    API_Coord direction{};
    double gradient = 0.0;
    double slopeAngle = 0.0;
    bool slopeSide = false;
    double pointSlopeFall = 0.0;
    API_Coord pointSlopeDirection{};
};
