// Stream encodings of the host's element records (API_Element with its sub-records) and parameter
// records (API_AddParType and parameter lists), written and read through CDataRecorder. The add-on
// keeps its default element and parameter list of each element kind this way in the preferences and
// in the per-user settings of the project.
//
// Element records carry a version that counts down: 0xEF (the oldest, also a record without a version
// byte) to 0xE9 (current); every version in that range is read, only the current one is written.
// Parameter records start with the marker int32 -23 (a record without it is read as the oldest form).
//
// Every read checks lengths and counts against the bytes left; a read that fails (a record cut short,
// an oversized count, a text longer than its field, an unknown version) returns false, leaves the
// caller's record, handle variable and the stream position as they were.
//
// Include this header wherever these records are streamed: without it `recorder << params` with a
// parameter handle would write a bool.
#pragma once

#include "HostApiElements.hpp"
#include "foundation/CDataRecorder.hpp"

namespace HostRecordEncoding {
constexpr Int8 kCurrentElementVersion = static_cast<Int8>(0xE9);
constexpr Int8 kOldestElementVersion = static_cast<Int8>(0xEF);
constexpr Int32 kParameterMarker = -23;  // E9 FF FF FF
constexpr Int32 kMaxParameterCount = 39999;
}  // namespace HostRecordEncoding

// The element record: the header, then the part of objects (6), dimensions (11), fills (18) or morphs (45).
bool operator<<(CDataRecorder& recorder, const API_Element& element);
bool operator>>(CDataRecorder& recorder, API_Element& element);

// Sub-records.
bool operator<<(CDataRecorder& recorder, const API_StoryVisibility& value);
bool operator>>(CDataRecorder& recorder, API_StoryVisibility& value);
bool operator<<(CDataRecorder& recorder, const API_DimBase& value);
bool operator>>(CDataRecorder& recorder, API_DimBase& value);
bool operator<<(CDataRecorder& recorder, const API_MarkerData& value);
bool operator>>(CDataRecorder& recorder, API_MarkerData& value);
bool operator<<(CDataRecorder& recorder, const API_NoteType& value);
bool operator>>(CDataRecorder& recorder, API_NoteType& value);
bool operator<<(CDataRecorder& recorder, const API_ExtendedPenType& value);
bool operator>>(CDataRecorder& recorder, API_ExtendedPenType& value);
bool operator<<(CDataRecorder& recorder, const API_Polygon& value);
bool operator>>(CDataRecorder& recorder, API_Polygon& value);
bool operator<<(CDataRecorder& recorder, const API_HatchOrientation& value);
bool operator>>(CDataRecorder& recorder, API_HatchOrientation& value);
bool operator<<(CDataRecorder& recorder, const API_RGBColor& value);
bool operator>>(CDataRecorder& recorder, API_RGBColor& value);
bool operator<<(CDataRecorder& recorder, const API_LinkToSettings& value);
bool operator>>(CDataRecorder& recorder, API_LinkToSettings& value);
bool operator<<(CDataRecorder& recorder, const API_PenOverrideType& value);
bool operator>>(CDataRecorder& recorder, API_PenOverrideType& value);
bool operator<<(CDataRecorder& recorder, const API_OverriddenAttribute& value);
bool operator>>(CDataRecorder& recorder, API_OverriddenAttribute& value);
bool operator<<(CDataRecorder& recorder, const API_Tranmat& value);
bool operator>>(CDataRecorder& recorder, API_Tranmat& value);

// One parameter record. Reading replaces the record (its old handles are not released: they belong
// to whoever owns the list the record came from).
bool operator<<(CDataRecorder& recorder, const API_AddParType& param);
bool operator>>(CDataRecorder& recorder, API_AddParType& param);

// A parameter list: int32 count, then each record. A null handle is written as count 0.
bool operator<<(CDataRecorder& recorder, API_AddParType** params);
bool operator<<(CDataRecorder& recorder, const API_AddParType* const* params);
// Reads a list into a new handle stored in *params (the caller owns it; a handle held before is not
// released). A count of 0 or beyond 39999 reads nothing more and leaves *params unchanged (false for
// counts beyond; true for 0).
bool operator>>(CDataRecorder& recorder, API_AddParType*** params);
