/*
 * Moves records between the stream and the places that keep them: preferences, project module
 * data, element user data, memory handles and files. Calls for the module table share the member
 * recorder and frame each record with a marker, a platform byte and an id, so loading can search
 * for the marker and pass over ids it does not know. Calls for a single record use a stream of
 * their own and store the record without a frame. Saves to memory run the same writer twice, first
 * to count the bytes and then to fill a handle of that size. Loads attach the stored block to a
 * stream only while it is being read.
 */
#include "foundation/CDataStorage.hpp"

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "HostApiServices.hpp"
#include "IO/Location.hpp"

const unsigned char CDataStorage::headerString[16] = {0x11, 0x30, 'M', 'o', 'd', 'u', 'l', ' ',
                                                      'H',  'e',  'a', 'd', 'e', 'r', 0x0C, 0x07};

namespace {

constexpr UInt32 kPrefTag = FourCC("PREF");
constexpr UInt16 kUserDataFlags = 8;

// Releases a memory handle when it goes out of scope.
struct HandleGuard {
    GSHandle handle = nullptr;
    ~HandleGuard()
    {
        if (handle != nullptr)
            BMKillHandle(&handle);
    }
};

// Any byte other than 1 or 2 selects the Mactel sign, and that includes the 3 which SaveModules
// writes.
GS::PlatformSign SignOfPlatformByte(unsigned char b)
{
    if (b == 1)
        return GS::Win_Platform_Sign;
    if (b == 2)
        return GS::Mac_Platform_Sign;
    return GS::Mactel_Platform_Sign;
}

// Full header of an element known by its guid (layer and lock included), or a header carrying only
// the guid when the element cannot be read.
API_Elem_Head HeaderOf(const API_Guid& guid)
{
    API_Elem_Head header{};
    header.guid = guid;
    // The host fills this second head. If the call fails, the caller gets the untouched one above
    // and not a partly filled result.
    API_Elem_Head full{};
    full.guid = guid;
    if (ACAPI_Element_GetHeader(&full, APIElemMask_FromFloorplan) == NoError)
        return full;
    return header;
}

GSErrCode StoreUserData(API_Elem_Head& header, GSHandle data, int version, UInt32 flags)
{
    API_ElementUserData block{};
    block.dataVersion = static_cast<Int16>(version);
    // The sign tells a later reader the byte order of the data. It has to match the little-endian
    // order in which the stream writes.
    block.platformSign = API_PlatformSign_mm;
    block.flags = flags;
    block.dataHdl = data;
    return ACAPI_Element_SetUserData(&header, &block);
}

// Stores the user data; when the host refuses, once more past a hidden or locked layer and the
// element's own lock, restoring both afterwards.
GSErrCode StoreUserDataPastLocks(const API_Elem_Head& elemHeader, GSHandle data, int version, UInt32 flags)
{
    API_Elem_Head header = elemHeader;
    GSErrCode err = StoreUserData(header, data, version, flags);
    if (err == NoError)
        return NoError;

    API_Attribute layer;
    bool layerChanged = false;
    Int32 oldFlags = 0;
    if (header.layer != 0) {
        layer.header.typeID = API_LayerID;
        layer.header.index = header.layer;
        if (ACAPI_Attribute_Get(&layer) == NoError && (layer.header.flags & (APILay_Hidden | APILay_Locked)) != 0) {
            // All the flags are kept, not just the two being cleared, so that restoring brings
            // back the layer's exact former state.
            oldFlags = layer.header.flags;
            layer.header.flags &= ~(APILay_Hidden | APILay_Locked);
            // Set only if the host accepted the change, so the end of the function undoes just
            // what really happened here. The same holds for unlocked below.
            layerChanged = ACAPI_Attribute_Modify(&layer) == NoError;
        }
    }
    bool unlocked = false;
    if (header.lockId > 0) {
        GS::Array<API_Guid> guids;
        guids.Push(header.guid);
        unlocked = ACAPI_Element_Tool(guids, APITool_Unlock) == NoError;
    }

    err = StoreUserData(header, data, version, flags);

    // Undone in reverse order: the element is locked again while its layer is still open. The
    // result returned is that of the second store and does not depend on these restoring calls.
    if (unlocked) {
        GS::Array<API_Guid> guids;
        guids.Push(header.guid);
        ACAPI_Element_Tool(guids, APITool_Lock);
    }
    if (layerChanged) {
        layer.header.flags = oldFlags;
        ACAPI_Attribute_Modify(&layer);
    }
    return err;
}

// Makes `stream` a memory stream over the bytes of `handle` (none when it is empty or missing).
void ReadFromHandle(CDataRecorder& stream, GSHandle handle)
{
    stream.SetRecordType(RecMemoryBinary);
    const GSSize size = handle != nullptr ? BMGetHandleSize(handle) : 0;
    // The stream borrows the handle's block, so the handle must stay alive and keep its size until
    // reading is over. The handle is dereferenced only when it has bytes.
    stream.SetDataStream(size > 0 ? *handle : nullptr, static_cast<UInt32>(size > 0 ? size : 0));
}

GSErrCode StoreModulData(GSHandle data, Int32 version, const GS::UniString& name)
{
    API_ModulData info;
    info.dataVersion = version;
    info.platformSign = API_PlatformSign_mm;
    info.dataHdl = data;
    return ACAPI_ModulData_Store(&info, name);
}

}  // namespace

// ---- construction and module table ---------------------------------------------------------------

CDataStorage::CDataStorage(const char* storageName, int cacheSize) : recorder(CDataRecorder::TextEncSystem)
{
    // A null name counts as empty and a long one is cut, so two names that agree in their first
    // MaxNameLength bytes give the same marker.
    std::size_t nameLength = storageName != nullptr ? std::strlen(storageName) : 0;
    if (nameLength > MaxNameLength)
        nameLength = MaxNameLength;
    // The name goes between the second and third bytes of the fixed marker. A name of 4 bytes
    // gives 2 + 4 + 14 = 20 bytes. No terminator is added, so headerLength alone says where the
    // marker ends.
    header[0] = headerString[0];
    header[1] = headerString[1];
    if (nameLength > 0)
        std::memcpy(header + 2, storageName, nameLength);
    std::memcpy(header + 2 + nameLength, headerString + 2, sizeof headerString - 2);
    headerLength = static_cast<Int32>(sizeof headerString + nameLength);
    recorder.SetCacheSize(cacheSize);
    useFile = false;
}

CDataStorage::~CDataStorage() = default;

bool CDataStorage::AddModule(IFileIO* record, Int32 moduleId, bool required)
{
    // Ids must be unique, because LoadModules hands a record to the first entry whose id matches.
    for (const ModuleEntry& m : modules)
        if (m.moduleId == moduleId)
            return false;
    ModuleEntry entry;
    entry.io = record;
    entry.moduleId = moduleId;
    entry.required = required;
    entry.loaded = false;
    modules.push_back(entry);
    moduleCount = static_cast<Int32>(modules.size());
    return true;
}

void CDataStorage::ResetModules()
{
    modules.clear();
    moduleCount = 0;
}

bool CDataStorage::SetFileExtension(const char* newExtension)
{
    if (newExtension == nullptr)
        return false;
    const std::size_t n = std::strlen(newExtension);
    // The limit leaves out the terminating zero, which the copy below adds. RefreshFileName puts
    // the dot in front, so the extension is given without one.
    if (n > MaxExtensionLength)
        return false;
    std::memcpy(extension, newExtension, n + 1);
    return true;
}

// ---- module stream -------------------------------------------------------------------------------

bool CDataStorage::SaveModules()
{
    // Each record is preceded by the marker, one platform byte and a four-byte id: with a 20-byte
    // marker, 25 bytes. No record length is stored, so a reader finds the next record only through
    // its marker. A null record or a failed write ends the whole save.
    for (const ModuleEntry& m : modules) {
        if (!recorder.SaveData(header, static_cast<UInt32>(headerLength)))
            return false;
        if (!(recorder << static_cast<unsigned char>(3)))
            return false;
        if (!(recorder << static_cast<unsigned int>(m.moduleId)))
            return false;
        if (m.io == nullptr || !m.io->Save(recorder))
            return false;
    }
    return true;
}

bool CDataStorage::LoadModules()
{
    allRequiredLoaded = true;
    for (ModuleEntry& m : modules)
        m.loaded = false;
    for (;;) {
        // Running out of markers is the normal end of the loop. Data cut off inside a platform
        // byte or id end it too, and records loaded before that stay loaded.
        if (!recorder.SeekByteStream(header, static_cast<UInt32>(headerLength)))
            break;
        unsigned char platform = 0;
        if (!(recorder >> platform))
            break;
        // Must come before the id is read, since the id is already converted from the writer's
        // byte order. The sign then also applies to the record itself.
        recorder.SetSwap(SignOfPlatformByte(platform));
        unsigned int id = 0;
        if (!(recorder >> id))
            break;
        // A record that fails may have read on into the next record's marker: the search for the
        // next marker starts again just behind this record's id.
        const UInt32 payloadStart = recorder.GetPosition();
        for (ModuleEntry& m : modules) {
            // The id was written as unsigned, and the cast brings back its sign: -1 is stored as
            // 4294967295 and compares as -1 again. If an id occurs twice in the data, both records
            // are loaded in turn and one success is enough to mark the module loaded.
            if (m.moduleId == static_cast<Int32>(id)) {
                if (m.io != nullptr && m.io->Load(recorder))
                    m.loaded = true;
                else
                    recorder.SetPosition(payloadStart);
                break;
            }
        }
    }
    // Required modules are judged once the whole stream has been read.
    for (const ModuleEntry& m : modules) {
        if (m.required && !m.loaded) {
            allRequiredLoaded = false;
            return false;
        }
    }
    return true;
}

// Sizes and fills a new handle by calling write twice, so write must produce the same number of
// bytes both times and have no side effects that change its second run. If 120 bytes are counted
// but only 118 written, the handle is released and the result is null. On success the caller owns
// the handle.
template <class Writer>
GSHandle CDataStorage::WriteToNewHandle(CDataRecorder& stream, Writer write)
{
    stream.SetRecordType(RecCountBinary);
    // Counting has to start from 0, because the total becomes the size of the allocation. The
    // recorder is shared and may have been used before.
    stream.SetPosition(0);
    if (!write())
        return nullptr;
    const UInt32 size = stream.GetSize();
    // Handle sizes are signed. A count above 2147483647 would not stay a positive 32-bit value in
    // the cast below.
    if (size > 0x7FFFFFFFu)
        return nullptr;
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(size));
    if (handle == nullptr)
        return nullptr;
    stream.SetDataStream(size > 0 ? *handle : nullptr, size);
    stream.SetRecordType(RecMemoryBinary);
    const bool ok = write() && stream.GetPosition() == size;
    // Detached on success as well, since the handle now passes to the caller and the stream must
    // not keep a pointer into it.
    stream.SetDataStream(nullptr, 0);
    if (!ok) {
        BMKillHandle(&handle);
        return nullptr;
    }
    return handle;
}

bool CDataStorage::SaveToACPreferences(Int32 version)
{
    recorder.storageTag = kPrefTag;
    HandleGuard block;
    block.handle = WriteToNewHandle(recorder, [this] { return SaveModules(); });
    if (block.handle == nullptr)
        return false;
    const GSSize size = BMGetHandleSize(block.handle);
    return ACAPI_SetPreferences(version, size, size > 0 ? *block.handle : nullptr) == NoError;
}

bool CDataStorage::LoadFromACPreferences()
{
    recorder.storageTag = kPrefTag;
    Int32 version = 0;
    GSSize size = 0;
    // With a null block this call only asks for the size; the data are fetched by the second call.
    // Missing or empty preferences count as a failure.
    if (ACAPI_GetPreferences(&version, &size, nullptr) != NoError || size <= 0)
        return false;
    GSPtr block = BMAllocatePtr(size);
    if (block == nullptr)
        return false;
    GSSize got = size;
    bool result = false;
    // The second call may report another size than the first. Only 1 to size bytes are accepted,
    // because the block holds no more than that.
    if (ACAPI_GetPreferences(&version, &got, block) == NoError && got >= 1 && got <= size) {
        recorder.SetRecordType(RecMemoryBinary);
        recorder.SetDataStream(block, static_cast<UInt32>(got));
        result = LoadModules();
        // The stream lets go of the block before it is released below.
        recorder.SetDataStream(nullptr, 0);
    }
    BMKillPtr(&block);
    return result;
}

bool CDataStorage::StoreModuleData(const GS::UniString& modulDataName)
{
    HandleGuard block;
    block.handle = WriteToNewHandle(recorder, [this] { return SaveModules(); });
    if (block.handle == nullptr)
        return false;
    return StoreModulData(block.handle, 1, modulDataName) == NoError;
}

bool CDataStorage::SaveProject(const char* fileName, const GS::UniString& modulDataName)
{
    if (fileName == nullptr || *fileName == 0) {
        // The project's module data are the store the loads read: a file beside the project is never
        // written in their place.
        return StoreModuleData(modulDataName);
    }
    // Written beside the target and put in its place only when complete, so a failed write keeps
    // the previous file.
    const std::string target = fileName;
    const std::string partial = target + ".partial";
    recorder.SetRecordType(RecFileBinary);
    recorder.SetFileName(partial.c_str());
    if (recorder.FileCreate(fileCreator, FourCC("BINA"), 2) != 0)
        return false;
    const bool written = SaveModules();
    // Closing comes first in either case, so that the partial file is no longer open when it is
    // removed or renamed. Its result matters as much as that of SaveModules, because cached bytes
    // may reach the disk only here.
    const bool closed = recorder.FileClose() == 0;
    std::error_code ec;
    if (!written || !closed) {
        std::filesystem::remove(partial, ec);
        return false;
    }
    std::filesystem::rename(partial, target, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return false;
    }
    // Until now the recorder named the partial file, which is gone after the rename.
    recorder.SetFileName(target.c_str());
    return true;
}

bool CDataStorage::LoadProject(const char* fileName, const GS::UniString& modulDataName)
{
    if (fileName == nullptr || *fileName == 0) {
        if (useFile) {
            if (!RefreshFileName())
                return false;
        } else {
            API_ModulData info;
            if (ACAPI_ModulData_Get(&info, modulDataName) != NoError)
                return false;
            HandleGuard data;
            data.handle = info.dataHdl;
            // The result is dropped on purpose of the return value: true means that stored data
            // were found and read through. Whether every required module was loaded is kept in
            // allRequiredLoaded. The file branch below works the same way.
            LoadModulesFromHandle(data.handle);
            return true;
        }
    } else {
        recorder.SetFileName(fileName);
    }
    recorder.SetRecordType(RecFileBinary);
    if (recorder.FileOpen() != 0)
        return false;
    LoadModules();
    recorder.FileClose();
    return true;
}

bool CDataStorage::SaveToHandle(GSHandle* handle)
{
    if (handle == nullptr)
        return false;
    GSHandle fresh = WriteToNewHandle(recorder, [this] { return SaveModules(); });
    if (fresh == nullptr)
        return false;
    // The old handle is released only once the new one is complete, so a failed save leaves the
    // caller's data as they were. On entry *handle must be null or a valid handle.
    if (*handle != nullptr)
        BMKillHandle(handle);
    *handle = fresh;
    return true;
}

bool CDataStorage::LoadFromHandle(GSHandle handle)
{
    if (handle == nullptr)
        return false;
    return LoadModulesFromHandle(handle);
}

bool CDataStorage::LoadModulesFromHandle(GSHandle handle)
{
    ReadFromHandle(recorder, handle);
    const bool result = LoadModules();
    // Only the stream's pointer is dropped; the handle stays with the caller, who releases it.
    recorder.SetDataStream(nullptr, 0);
    return result;
}

bool CDataStorage::SaveToElement(const API_Elem_Head& elemHeader, Int16 version)
{
    HandleGuard block;
    block.handle = WriteToNewHandle(recorder, [this] { return SaveModules(); });
    if (block.handle == nullptr)
        return false;
    API_Elem_Head h = elemHeader;
    return StoreUserData(h, block.handle, version, 0) == NoError;
}

bool CDataStorage::LoadFromElement(const API_Elem_Head& elemHeader, Int16* version)
{
    API_Elem_Head h = elemHeader;
    API_ElementUserData block{};
    if (ACAPI_Element_GetUserData(&h, &block, 0) != NoError)
        return false;
    HandleGuard data;
    data.handle = block.dataHdl;
    // The version is passed on before the modules are read, and the result is true even if some of
    // them fail to load. It reports that user data were found.
    if (version != nullptr)
        *version = block.dataVersion;
    LoadModulesFromHandle(data.handle);
    return true;
}

bool CDataStorage::RefreshFileName()
{
    API_ProjectInfo info;
    if (ACAPI_Environment(APIEnv_ProjectID, &info) != NoError)
        return false;
    // Ownership of the four pointers is taken at once, so that each return below releases them.
    std::unique_ptr<IO::Location> location(info.location);
    std::unique_ptr<IO::Location> teamLocation(info.location_team);
    std::unique_ptr<GS::UniString> projectPath(info.projectPath);
    std::unique_ptr<GS::UniString> projectName(info.projectName);
    // The project's own location comes first and the team location stands in when there is none.
    // With neither, no file name can be formed.
    const IO::Location* loc = location != nullptr ? location.get() : teamLocation.get();
    if (loc == nullptr)
        return false;
    GS::UniString path;
    if (loc->ToPath(&path) != NoError)
        return false;
    std::string name = path.ToUtf8();
    const std::size_t dot = name.rfind('.');
    // A dot followed by a backslash belongs to a folder name and is kept: "a.b\plan" only gains
    // the new extension, while "a\plan.pln" loses ".pln" first. Searching bytes works in UTF-8, as
    // neither character can occur inside a multi-byte sequence.
    if (dot != std::string::npos && name.find('\\', dot) == std::string::npos)
        name.resize(dot);
    name += ".";
    name += extension;
    recorder.SetFileName(name.c_str());
    return true;
}

bool CDataStorage::RefreshSettingName()
{
    IO::Location own;
    if (ACAPI_GetOwnLocation(&own) != NoError)
        return false;
    GS::UniString path;
    if (own.ToPath(&path) != NoError)
        return false;
    std::string name = path.ToUtf8();
    // Only an extension of exactly three characters is replaced: "tool.apx" becomes "tool.cfg",
    // while "tool.so" becomes "tool.so.cfg".
    if (name.size() >= 4 && name[name.size() - 4] == '.')
        name.resize(name.size() - 4);
    name += ".cfg";
    recorder.SetFileName(name.c_str());
    return true;
}

// ---- single records ------------------------------------------------------------------------------

bool CDataStorage::SaveToElement(const API_Elem_Head& header, int version, IFileIO& record)
{
    HandleGuard block;
    block.handle = UserDataToNewHandle(version, record);
    if (block.handle == nullptr)
        return false;
    return StoreUserDataBlock(header, version, block.handle);
}

GSHandle CDataStorage::UserDataToNewHandle(int version, IFileIO& record)
{
    // A stream of its own keeps the shared recorder's kind, position and file name untouched.
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    return WriteToNewHandle(stream, [&] { return record.SaveToUserData(version, stream); });
}

bool CDataStorage::StoreUserDataBlock(const API_Elem_Head& header, int version, GSHandle block)
{
    // Unlike the module-table overload, which stores with flags 0 and tries once, this sets
    // kUserDataFlags and tries again past locks. The block is not released here; that stays with
    // the caller.
    return block != nullptr && StoreUserDataPastLocks(header, block, version, kUserDataFlags) == NoError;
}

bool CDataStorage::SaveToElement(const API_Guid& guid, int version, IFileIO& record)
{
    // The full header, so that a lock of the element or its layer can be lifted for the write.
    return SaveToElement(HeaderOf(guid), version, record);
}

bool CDataStorage::LoadFromElement(const API_Elem_Head& elemHeader, IFileIO& record, UInt32 mask)
{
    API_Elem_Head h = elemHeader;
    API_ElementUserData block{};
    if (ACAPI_Element_GetUserData(&h, &block, mask) != NoError)
        return false;
    HandleGuard data;
    data.handle = block.dataHdl;
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    // A single record has no platform byte in front of it, so the byte order comes from the sign
    // stored beside the data. It must be set before the record reads anything.
    stream.SetSwap(static_cast<GS::PlatformSign>(block.platformSign));
    ReadFromHandle(stream, data.handle);
    // A missing or empty handle gives a stream without bytes, and the record's own loading decides
    // whether that is a failure.
    return record.LoadFromUserData(block.dataVersion, stream);
}

bool CDataStorage::LoadFromElement(const API_Guid& guid, IFileIO& record, UInt32 mask)
{
    // Reading needs no layer or lock information, so a head with just the guid is enough and the
    // element's header is not fetched.
    API_Elem_Head header{};
    header.guid = guid;
    return LoadFromElement(header, record, mask);
}

bool CDataStorage::SaveToHandle(GSHandle* handle, IFileIO& record)
{
    // Unlike the module-table overload, this one does not release what *handle held before. A
    // caller that reuses the variable releases the old handle first.
    if (handle == nullptr)
        return false;
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    GSHandle fresh = WriteToNewHandle(stream, [&] { return record.Save(stream); });
    if (fresh == nullptr)
        return false;
    *handle = fresh;
    return true;
}

bool CDataStorage::LoadFromHandle(GSHandle handle, IFileIO& record)
{
    if (handle == nullptr)
        return false;
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    // A bare handle carries no platform sign, so values are read with the byte order the stream
    // starts with.
    ReadFromHandle(stream, handle);
    return record.Load(stream);
}

bool CDataStorage::SaveToACModule(const GS::UniString& modulDataName, IFileIO& record, Int32 dataVersion)
{
    HandleGuard block;
    // The guard's handle starts as null and receives the new one, so it is released on return
    // whether or not the host accepts the data.
    if (!SaveToHandle(&block.handle, record))
        return false;
    return StoreModulData(block.handle, dataVersion, modulDataName) == NoError;
}

bool CDataStorage::LoadFromACModule(const GS::UniString& modulDataName, IFileIO& record)
{
    API_ModulData info;
    if (ACAPI_ModulData_Get(&info, modulDataName) != NoError)
        return false;
    HandleGuard data;
    data.handle = info.dataHdl;
    CDataRecorder stream(CDataRecorder::TextEncSystem);
    // As with element user data, the stored sign has to be in place before the record reads its
    // first value.
    stream.SetSwap(static_cast<GS::PlatformSign>(info.platformSign));
    ReadFromHandle(stream, data.handle);
    return record.Load(stream);
}
