// Small helpers of the element records for checking a stream's length before reading it.
#pragma once

#include "foundation/CDataRecorder.hpp"

namespace RecordStream {

// True when the stream holds exactly `bytes` more bytes; streams that cannot tell (counting kinds)
// always answer true.
inline bool HoldsExactly(CDataRecorder& stream, UInt32 bytes)
{
    const RecorderType type = stream.GetRecordType();
    if (type != RecMemoryBinary && type != RecMemoryText && type != RecFileBinary && type != RecStdFileBinary) return true;
    return stream.GetBytesLeft() == bytes;
}

// True when at least `bytes` more bytes can be read.
inline bool HoldsAtLeast(CDataRecorder& stream, UInt32 bytes) { return stream.GetBytesLeft() >= bytes; }

}  // namespace RecordStream
