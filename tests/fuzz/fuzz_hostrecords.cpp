// Reads arbitrary bytes as the stream encodings of host records: an element record, one parameter
// record and a parameter list, each under the three platform signs. A read that fails must leave its
// target and the stream position as they were; a list read must release every handle it does not
// hand out; whatever reads back must write again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "HostEmu.hpp"
#include "foundation/HostRecordEncodings.hpp"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Reader {
    CDataRecorder rec;
    Reader(std::vector<uint8_t>& data, GS::PlatformSign sign)
    {
        rec.SetRecordType(RecMemoryBinary);
        rec.SetSwap(sign);
        rec.SetDataStream(data.empty() ? nullptr : data.data(), static_cast<UInt32>(data.size()));
    }
};

// What a record writes, counted.
template <class T>
bool Writes(const T& value)
{
    CDataRecorder counter;
    counter.SetRecordType(RecCountBinary);
    return counter << value;
}

void ReadElement(std::vector<uint8_t>& data, GS::PlatformSign sign)
{
    Reader r(data, sign);
    API_Element element;
    element.header.layer = 77;
    element.header.typeID = API_ObjectID;
    API_Element before;
    std::memcpy(static_cast<void*>(&before), &element, sizeof element);
    if (r.rec >> element) {
        Check(Writes(element));
    } else {
        Check(std::memcmp(&element, &before, sizeof element) == 0);
        Check(r.rec.GetPosition() == 0);
    }
}

void ReadParameter(std::vector<uint8_t>& data, GS::PlatformSign sign)
{
    Reader r(data, sign);
    API_AddParType param{};
    std::strcpy(param.name, "sentinel");
    param.typeID = APIParT_RealNum;
    param.value.real = 2.5;
    const API_AddParType before = param;
    const Int32 handles = HostEmu::LiveHandleCount();
    if (r.rec >> param) {
        Check(Writes(param));
        // The record's own handles (array values, value descriptions) are the reader's to release.
        API_AddParType** list = reinterpret_cast<API_AddParType**>(BMAllocateHandle(sizeof(API_AddParType)));
        Check(list != nullptr);
        (*list)[0] = param;
        ACAPI_DisposeAddParHdl(&list);
    } else {
        Check(std::memcmp(&param, &before, sizeof param) == 0);
    }
    Check(HostEmu::LiveHandleCount() == handles);
}

void ReadList(std::vector<uint8_t>& data, GS::PlatformSign sign)
{
    Reader r(data, sign);
    API_AddParType** sentinel = reinterpret_cast<API_AddParType**>(static_cast<uintptr_t>(0x1000));
    API_AddParType** list = sentinel;
    const Int32 handles = HostEmu::LiveHandleCount();
    if (r.rec >> &list) {
        if (list != sentinel) {
            Check(Writes(list));
            ACAPI_DisposeAddParHdl(&list);
        }
    } else {
        Check(list == sentinel);
        Check(r.rec.GetPosition() == 0);
    }
    Check(HostEmu::LiveHandleCount() == handles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size)
{
    if (size < 1)
        return 0;
    const GS::PlatformSign signs[3] = {GS::Mactel_Platform_Sign, GS::Win_Platform_Sign, GS::Mac_Platform_Sign};
    const GS::PlatformSign sign = signs[input[0] % 3];
    std::vector<uint8_t> data(input + 1, input + size);
    ReadElement(data, sign);
    ReadParameter(data, sign);
    ReadList(data, sign);
    return 0;
}
