// Emulator control of the host's files, images and XML (not part of the add-on programming
// interface): the scratch file system behind the special locations and fault injection.
#pragma once
#include <string>

#include "GSRoot.hpp"

namespace HostIO {

// The folder below which the special locations live (documents = special location 2, pictures =
// special folder 13, temp = 1), the special folders of "GSPF" and the folder that stands for an add-on
// location without its extension. Created on demand. tervalon-host sets it to DIR/scratch of its work
// folder before anything runs; without a call (unit tests) it is a folder of this process in the
// system's temporary folder.
void SetScratchRoot(const std::string& folder);
std::string ScratchRoot();

// Faults of host files, pictures, XML and polygon Boolean operations. A fault fires at the (skip + 1)-th matching call, once or
// for every call from then on.
enum class Fault {
    FileOpen,        // IO::File::Open fails (ErrIO)
    FileWrite,       // IO::File::WriteBin fails: a full disk (ErrIO, nothing written)
    FileClose,       // IO::File::Close reports ErrIO (the file is closed all the same)
    FileRead,        // IO::File::ReadBin fails (ErrIO)
    ImageDecode,     // GX decoding fails as for undecodable data
    ImageZeroResolution,  // decoded images report resolution 0
    ImageWrite,      // writing a picture file fails
    XmlParse,        // ParseXMLDoc fails as for a file that does not parse
    PolygonBoolean   // a polygon Boolean operation (union, intersection, subtraction, regularisation) fails as
                     // when memory runs out: an empty result carrying ErrMemoryFull
};
void InjectFault(Fault fault, int skip = 0, bool always = false);
void ClearFaults();
// Internal: true when the fault fires for this call.
bool FaultFires(Fault fault);

// The test runner's own inspections (is a written file a PNG picture, well-formed XML?) go through the
// same host code as the add-on's calls. While a pause lives, no fault fires or counts down its skips:
// an injected fault stays for the add-on.
class FaultPause {
public:
    FaultPause();
    ~FaultPause();
    FaultPause(const FaultPause&) = delete;
    FaultPause& operator=(const FaultPause&) = delete;
};

}  // namespace HostIO
