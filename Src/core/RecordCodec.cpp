/*
 * Passes element records and parameter lists to the stream operators, adding only the ownership
 * handling a list needs when read.
 */
#include "core/RecordCodec.hpp"

#include "foundation/HostRecordEncodings.hpp"

namespace RecordCodec {

bool WriteElement(CDataRecorder& stream, const API_Element& element) { return stream << element; }

bool ReadElement(CDataRecorder& stream, API_Element& element) { return stream >> element; }

bool WriteParameterList(CDataRecorder& stream, API_AddParType** list) { return stream << list; }

bool ReadParameterList(CDataRecorder& stream, API_AddParType*** list)
{
    if (list == nullptr) return false;
    API_AddParType** fresh = nullptr;
    if (!(stream >> &fresh)) {
        // A read that fails partway may already have allocated a list, which would leak without
        // this.
        if (fresh != nullptr) ACAPI_DisposeAddParHdl(&fresh);
        return false;
    }
    *list = fresh;
    return true;
}

}  // namespace RecordCodec
