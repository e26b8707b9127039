// Puts IFileIO records into the host's stores: several records, each under a four-character module
// id, into the project's module data, the host preferences or a memory handle (the module stream),
// and single records without framing into an element's user data, a memory handle or module data.
//
// Module stream: for every module, in the order of AddModule: the record marker (0x11 "0", the storage
// name, "Modul Header", 0x0C 0x07), a platform byte (3 when written; on reading 1 "WW", 2 "MM", any
// other value "mm"), the module id (32-bit, writer's byte order) and the record's payload. There is
// no length field: a reader finds the next record by its marker.
//
// Every write into memory runs the writer over a counting stream first and allocates exactly the
// counted size. A write whose record fails, or whose block cannot be allocated, stores nothing and
// keeps what the store held before.
#pragma once

#include <string>
#include <vector>

#include "HostApiBase.hpp"
#include "HostApiElements.hpp"
#include "foundation/CDataRecorder.hpp"
#include "GSRoot.hpp"
#include "foundation/IFileIO.hpp"

class CDataStorage {
public:
    struct ModuleEntry {
        IFileIO* io = nullptr;  // not owned
        Int32 moduleId = 0;
        bool required = false;  // loading fails while this module is not loaded
        bool loaded = false;    // its Load returned true during the last load
    };

    // The 16 bytes the record marker is built from: 0x11 "0" "Modul Header" 0x0C 0x07.
    static const unsigned char headerString[16];
    static constexpr std::size_t MaxNameLength = 30;
    static constexpr std::size_t MaxExtensionLength = 11;

    CDataStorage(const char* storageName, int cacheSize = 40000);
    ~CDataStorage();
    CDataStorage(const CDataStorage&) = delete;
    CDataStorage& operator=(const CDataStorage&) = delete;

    // ---- module table --------------------------------------------------------------------------
    // False, changing nothing, when a module with that id is already present.
    bool AddModule(IFileIO* record, Int32 moduleId, bool required = false);
    void ResetModules();
    // False (extension unchanged) for more than 11 characters.
    bool SetFileExtension(const char* extension);
    const char* GetFileExtension() const { return extension; }
    const unsigned char* GetHeader() const { return header; }
    Int32 GetHeaderLength() const { return headerLength; }
    const std::vector<ModuleEntry>& GetModules() const { return modules; }
    bool AllRequiredLoaded() const { return allRequiredLoaded; }
    CDataRecorder& GetRecorder() { return recorder; }

    // ---- module stream -------------------------------------------------------------------------
    // Writes every module into the stream in its current setup; false at the first failure.
    bool SaveModules();
    // Reads records from the stream in its current setup; false only when a required module is
    // missing at the end.
    bool LoadModules();

    bool SaveToACPreferences(Int32 version);
    bool LoadFromACPreferences();
    // Without a file name: the project's module data of that name (true when the host stored it).
    // With one: that file, replaced only when every module was written.
    bool SaveProject(const char* fileName, const GS::UniString& modulDataName = GS::UniString());
    // Without a file name: true when module data of that name exist (whatever the modules reported).
    // With one: true when the file could be opened.
    bool LoadProject(const char* fileName, const GS::UniString& modulDataName = GS::UniString());
    // Replaces *handle by a new handle with the module stream; on failure *handle is left as it was.
    bool SaveToHandle(GSHandle* handle);
    bool LoadFromHandle(GSHandle handle);
    // The module stream as an element's user data (flags 0).
    bool SaveToElement(const API_Elem_Head& header, Int16 version);
    bool LoadFromElement(const API_Elem_Head& header, Int16* version);

    // The stream's file becomes "<project path without its last extension>.<extension>".
    bool RefreshFileName();
    // The stream's file becomes the add-on's own path with a four-character extension replaced by ".cfg".
    bool RefreshSettingName();

    // ---- single records (no module table, no marker) -------------------------------------------
    // As the element's user data block {version, "mm", flags 8}; a refused write is tried once more
    // past a hidden or locked layer and the element's lock, which are restored afterwards.
    static bool SaveToElement(const API_Elem_Head& header, int version, IFileIO& record);
    static bool SaveToElement(const API_Guid& guid, int version, IFileIO& record);
    // The same in two halves, for one record stored on many elements: the block SaveToElement would
    // store (a new handle, null on failure), and its storing as the element's user data.
    static GSHandle UserDataToNewHandle(int version, IFileIO& record);
    static bool StoreUserDataBlock(const API_Elem_Head& header, int version, GSHandle block);
    // The record's LoadFromUserData over the element's block; false (record unchanged) when the
    // element has no block or the record rejects it.
    static bool LoadFromElement(const API_Elem_Head& header, IFileIO& record, UInt32 mask = 0);
    static bool LoadFromElement(const API_Guid& guid, IFileIO& record, UInt32 mask = 0);
    // A new handle holding what the record's Save wrote; false (nothing stored) on failure.
    static bool SaveToHandle(GSHandle* handle, IFileIO& record);
    // The record's Load over the handle's bytes; its result (false for no handle).
    static bool LoadFromHandle(GSHandle handle, IFileIO& record);
    static bool SaveToACModule(const GS::UniString& modulDataName, IFileIO& record, Int32 dataVersion);
    static bool LoadFromACModule(const GS::UniString& modulDataName, IFileIO& record);

private:
    // Counting pass, then a memory pass into a new handle of the counted size.
    template <class Writer>
    static GSHandle WriteToNewHandle(CDataRecorder& recorder, Writer write);
    bool StoreModuleData(const GS::UniString& modulDataName);
    // Reads the modules from the bytes of a handle (none when it is empty).
    bool LoadModulesFromHandle(GSHandle handle);

    bool allRequiredLoaded = true;
    CDataRecorder recorder;
    std::vector<ModuleEntry> modules;
    Int32 moduleCount = 0;
    Int32 headerLength = 0;
    char extension[12] = ".bin";
    unsigned char header[60] = {};
    bool useFile = false;
    UInt32 fileCreator = FourCC("TRVL");
};
