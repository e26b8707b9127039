/*
 * Stores, restores and compares the dependency record as a bare run of fields. Nothing in the
 * stream marks a field, so writer and reader must keep the same order, and StreamSize must match
 * it. The reader brings older layouts to the current meaning, going by the version its caller
 * passes.
 */
#include "core/ConnectionData.hpp"

#include <cmath>

#include "core/RecordStream.hpp"

bool ConnectionData::SaveToUserData(int /*version*/, CDataRecorder& stream)
{
    bool ok = stream << elementGuid;
    ok = ok && (stream << connectionType);
    ok = ok && (stream << direction.x) && (stream << direction.y);
    ok = ok && (stream << gradient) && (stream << slopeAngle);
    ok = ok && (stream << slopeSide);
    ok = ok && (stream << pointSlopeFall);
    ok = ok && (stream << pointSlopeDirection.x) && (stream << pointSlopeDirection.y);
    return ok;
}

bool ConnectionData::LoadFromUserData(int version, CDataRecorder& stream)
{
    // Versions 1 and 2 carry one more 32-bit value after the fields.
    const UInt32 expected = version >= 3 ? StreamSize : StreamSize + 4;
    // Version 3 must have exactly 75 bytes left and versions 1 and 2 exactly 79; a later version
    // may hold more, and the surplus stays unread.
    if (version <= 3 ? !RecordStream::HoldsExactly(stream, expected) : !RecordStream::HoldsAtLeast(stream, expected))
        return false;

    // Fields go into a local record first, so a read that fails halfway leaves this one unchanged.
    ConnectionData r;
    bool ok = stream >> r.elementGuid;
    ok = ok && (stream >> r.connectionType);
    ok = ok && (stream >> r.direction.x) && (stream >> r.direction.y);
    ok = ok && (stream >> r.gradient) && (stream >> r.slopeAngle);
    ok = ok && (stream >> r.slopeSide);
    ok = ok && (stream >> r.pointSlopeFall);
    ok = ok && (stream >> r.pointSlopeDirection.x) && (stream >> r.pointSlopeDirection.y);
    if (ok && version < 3) {
        Int32 dropped = 0;
        ok = stream >> dropped;
    }
    if (!ok) return false;

    if (version <= 1 && r.connectionType == ConnConstGradient) {
        // Older records stored the constant gradient as the ratio of the direction's length to the
        // value; a value of (nearly) zero carries no gradient.
        const double stored = r.gradient;
        // Guards the division below: a direction of (3, 4) with a stored 50 gives 5 / 50 * 100 =
        // 10 percent.
        if (std::fabs(stored) < 0.00001)
            r.gradient = 0.0;
        else
            r.gradient = std::hypot(r.direction.x, r.direction.y) / stored * 100.0;
    }
    *this = r;
    return true;
}

bool ConnectionData::operator==(const ConnectionData& o) const
{
    // A NaN in a double makes the record unequal even to itself.
    return elementGuid == o.elementGuid && connectionType == o.connectionType && direction.x == o.direction.x &&
           direction.y == o.direction.y && gradient == o.gradient && slopeAngle == o.slopeAngle &&
           slopeSide == o.slopeSide && pointSlopeFall == o.pointSlopeFall &&
           pointSlopeDirection.x == o.pointSlopeDirection.x && pointSlopeDirection.y == o.pointSlopeDirection.y;
}
