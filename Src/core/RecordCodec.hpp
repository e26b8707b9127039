// The stored form of the host records inside the add-on's own streams: an element record and a
// parameter list (a handle of parameter records), as the project content and the member entries
// keep them.
#pragma once

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"

namespace RecordCodec {

bool WriteElement(CDataRecorder& stream, const API_Element& element);
// Fields the stream does not carry keep what `element` held. False when the record is cut short.
bool ReadElement(CDataRecorder& stream, API_Element& element);
// A null list is written as an empty one.
bool WriteParameterList(CDataRecorder& stream, API_AddParType** list);
// Reads a list into a new handle (the caller's) in *list; an empty list leaves *list null. False
// (with *list null and nothing allocated) when the list is implausible or cut short.
bool ReadParameterList(CDataRecorder& stream, API_AddParType*** list);

}  // namespace RecordCodec
