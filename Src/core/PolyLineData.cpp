/*
 * Moves the two settings between the record, a plain stream and a host user-data block. The stream
 * does not carry its own version: Load takes the layout from the member `version`, which the
 * user-data readers set from the block beforehand.
 */
#include "core/PolyLineData.hpp"

#include "foundation/CDataStorage.hpp"
#include "core/RecordStream.hpp"

PolyLineData::PolyLineData() { Reset(); }

void PolyLineData::Reset()
{
    arcSegmentationDistance = DefaultArcSegmentationDistance;
    angleLimit = DefaultAngleLimit;
}

bool PolyLineData::Save(CDataRecorder& stream)
{
    return (stream << arcSegmentationDistance) && (stream << angleLimit);
}

bool PolyLineData::Load(CDataRecorder& stream)
{
    const bool withAngle = version > 1;
    if (!RecordStream::HoldsExactly(stream, withAngle ? 16u : 8u)) return false;
    double distance = 0.0;
    // A version 1 block has no angle, so the record keeps the one it held, which need not be the
    // default.
    double angle = angleLimit;
    if (!(stream >> distance)) return false;
    if (withAngle && !(stream >> angle)) return false;
    arcSegmentationDistance = distance;
    angleLimit = angle;
    return true;
}

bool PolyLineData::SaveToUserData(int newVersion, CDataRecorder& stream)
{
    version = newVersion;
    return Save(stream);
}

bool PolyLineData::LoadFromUserData(int blockVersion, CDataRecorder& stream)
{
    // Load chooses between 8 and 16 bytes by `version`, so it is set before the call and put back
    // on failure.
    const Int32 before = version;
    version = blockVersion;
    if (!Load(stream)) {
        version = before;
        return false;
    }
    return true;
}

bool PolyLineData::SaveToUserData(API_UserData* userData)
{
    if (userData == nullptr) return false;
    GSHandle handle = nullptr;
    // Stays at 2 even when making the handle fails below.
    version = UserDataVersion;
    if (!CDataStorage::SaveToHandle(&handle, *this) || handle == nullptr) return false;
    userData->dataVersion = static_cast<Int16>(UserDataVersion);
    userData->platformSign = API_PlatformSign_mm;
    userData->flags = ToolBlockFlags;
    userData->dataHdl = handle;
    return true;
}

bool PolyLineData::LoadFromUserData(const API_UserData* userData)
{
    if (userData == nullptr || userData->dataHdl == nullptr) return false;
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    stream.SetRecordType(RecMemoryBinary);
    stream.SetSwap(static_cast<GS::PlatformSign>(userData->platformSign));
    const GSSize size = BMGetHandleSize(userData->dataHdl);
    // An empty handle becomes a stream of zero bytes, which the length check in Load refuses.
    stream.SetDataStream(size > 0 ? *userData->dataHdl : nullptr, static_cast<UInt32>(size > 0 ? size : 0));
    const bool ok = LoadFromUserData(userData->dataVersion, stream);
    // The bytes belong to the block's handle, so the recorder lets go of them before it is
    // destroyed.
    stream.SetDataStream(nullptr, 0);
    return ok;
}
