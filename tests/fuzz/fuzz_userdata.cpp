// Reads arbitrary bytes as the user-data records of the add-on's elements (ConnectionData,
// TerrainSettings, PolyLineData) under each stored version and platform sign, directly and through an
// element's user data: a refused record keeps its values, one that reads writes and reads back the same.
#include "FuzzSupport.hpp"

#include <cstring>

#include "core/ConnectionData.hpp"
#include "core/PolyLineData.hpp"
#include "core/TerrainSettings.hpp"
#include "foundation/CDataStorage.hpp"

namespace {

template <class Record>
void Read(const std::vector<uint8_t>& bytes, int version, std::uint8_t sign, int writeVersion)
{
    // Read with the stored version, written (and read back) with the version every writer stores.
    bool first = true;
    Fuzz::ReadAllOrNothing<Record>(
        bytes, sign,
        [&](Record& r, CDataRecorder& s) {
            const int v = first ? version : writeVersion;
            first = false;
            return r.LoadFromUserData(v, s);
        },
        [&](Record& r, CDataRecorder& s) { return r.SaveToUserData(writeVersion, s); });
}

// The same bytes as the user data of an element, read as the add-on reads its records.
void ReadFromElement(const std::vector<uint8_t>& bytes, Int16 version, UInt16 sign)
{
    // A new project each time: the undo steps of earlier inputs are not kept.
    HostWorld::ResetProject();
    const API_Guid element = [] {
        API_Guid guid = APINULLGuid;
        ACAPI_CallUndoableCommand("Fuzz element", [&]() -> GSErrCode {
            API_Element e;
            e.header.typeID = API_HotspotID;
            e.header.layer = 1;
            const GSErrCode err = ACAPI_Element_Create(&e, nullptr);
            guid = e.header.guid;
            return err;
        });
        return guid;
    }();
    API_ElementUserData data{};
    data.dataVersion = version;
    data.platformSign = sign;
    data.dataHdl = BMAllocateHandle(static_cast<GSSize>(bytes.size()));
    if (!bytes.empty()) std::memcpy(*data.dataHdl, bytes.data(), bytes.size());
    API_Elem_Head head{};
    head.guid = element;
    ACAPI_CallUndoableCommand("Fuzz user data", [&]() -> GSErrCode { return ACAPI_Element_SetUserData(&head, &data); });
    BMKillHandle(&data.dataHdl);
    ConnectionData connection;
    const ConnectionData before = connection;
    if (!CDataStorage::LoadFromElement(element, connection)) Fuzz::Check(connection == before);
    TerrainSettings terrain;
    CDataStorage::LoadFromElement(element, terrain);
    PolyLineData line;
    CDataStorage::LoadFromElement(element, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    Fuzz::Quiet();
    const Int32 handles = HostEmu::LiveHandleCount();
    const int version = data[0] % 5;
    const std::uint8_t sign = data[1];
    const std::vector<uint8_t> bytes(data + 2, data + size);
    Read<ConnectionData>(bytes, version, sign, ConnectionData::UserDataVersion);
    Read<TerrainSettings>(bytes, version, sign, 1);
    Read<PolyLineData>(bytes, version, sign, PolyLineData::UserDataVersion);
    const UInt16 signs[3] = {GS::Mactel_Platform_Sign, GS::Mac_Platform_Sign, GS::Win_Platform_Sign};
    ReadFromElement(bytes, static_cast<Int16>(version), signs[sign % 3]);
    Fuzz::Check(HostEmu::LiveHandleCount() == handles);
    return 0;
}
