// Module data, preferences and add-on objects.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Services.hpp"

using namespace Services;

namespace {

// Injected failures still to come: 0 is off, a positive value is the number of stores that will
// fail, and a negative value fails them until it is set again. ACAPI_ModulData_Store uses this one
// up through TakeFailure, after its argument checks, so a call with bad arguments doesn't spend a
// failure.
int g_failModulDataStores = 0;
// Counts the same way for ACAPI_SetPreferences. Stores that bypass that call, such as the rewrite
// in ClearStoredPreferences, are not affected.
int g_failPreferenceStores = 0;
// While set, ACAPI_GetPreferences answers as if nothing were stored. The entries themselves stay
// in place and are visible again once it is cleared.
bool g_prefsReadEmpty = false;

// Consumes one injected failure: true when this call must fail.
bool TakeFailure(int& counter)
{
    if (counter == 0) return false;
    // A negative counter is left alone and so keeps failing. With 2, the calls see 2 and 1 and
    // fail, and the third sees 0 and goes through.
    if (counter > 0) --counter;
    return true;
}

// ---- preferences -----------------------------------------------------------------------------------

struct StoredPrefs {
    Int32 version = 0;
    // Raw bytes as the add-on passed them. They go through ToHex for the file, because a JSON
    // string can't hold arbitrary binary data.
    std::vector<char> bytes;
};

struct PrefsStore {
    std::string file;                          // empty: memory only
    std::map<std::string, StoredPrefs> byAddOn;  // key: the add-on's file name
};

// One instance for the whole process, built on first use. The ACAPI calls and the HostServices
// controls both work on it, so a change made through one side is seen by the other.
PrefsStore& Prefs()
{
    static PrefsStore s;
    return s;
}

// Preferences belong to the add-on: keyed by its file name (a directly linked add-on without a
// location by its name; code running without an add-on, such as unit tests, shares one entry).
std::string PrefsKey()
{
    const AddOn& a = TheAddOn();
    // The stem drops folder and extension: "/addons/Foo.bundle" gives "Foo". Two add-ons with the
    // same stem in different folders therefore share one entry.
    if (!a.path.empty()) return std::filesystem::path(a.path).stem().string();
    if (!a.name.IsEmpty()) return a.name.ToUtf8();
    return "default";
}

// Replaces what is in memory with the content of s.file. No file name, or a file that can't be
// opened, leaves the store empty and is not treated as an error, which covers a first run.
void ReadPrefsFile()
{
    PrefsStore& s = Prefs();
    // Cleared before the early returns, so that entries of a previously set file don't linger when
    // the new path is empty or doesn't exist yet.
    s.byAddOn.clear();
    if (s.file.empty()) return;
    std::ifstream in(s.file, std::ios::binary);
    if (!in) return;
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        for (auto it = j.begin(); it != j.end(); ++it) {
            StoredPrefs p;
            // at() and get() throw on a missing or wrongly typed field, which sends the whole file
            // to the catch block below.
            p.version = it.value().at("version").get<Int32>();
            // Bytes that FromHex rejects cost only this entry; the loop goes on with the next one.
            if (!FromHex(it.value().at("bytes").get<std::string>(), &p.bytes)) continue;
            s.byAddOn[it.key()] = std::move(p);
        }
    } catch (const std::exception& e) {
        // Kept aside rather than overwritten by the next store, so what it held is not lost.
        in.close();
        std::error_code ec;
        // The error_code overload doesn't throw, so a failed rename can't escape from this
        // handler. In that case the log line leaves out the "kept as" part.
        std::filesystem::rename(s.file, s.file + ".unreadable", ec);
        HostEmu::Log(std::string("preferences file unreadable, ignored") +
                     (ec ? std::string() : " and kept as " + s.file + ".unreadable") + ": " + e.what());
        // Entries read before the exception go too: if the third of three is malformed, the first
        // two are dropped as well, so the store is never half loaded.
        s.byAddOn.clear();
    }
}

// Writes all entries to a temporary file and then renames it over the real one, so that a failure
// while writing leaves the previous file as it was. Returns true without doing anything when the
// store is memory only.
bool WritePrefsFile()
{
    PrefsStore& s = Prefs();
    if (s.file.empty()) return true;
    // Explicitly an object, so that an empty store is written as {} and not as null.
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, p] : s.byAddOn) j[key] = {{"version", p.version}, {"bytes", ToHex(p.bytes)}};
    std::string tmp = s.file + ".tmp";
    {
        // The enclosing block ends the stream's life before the rename: the data must be flushed
        // and the file closed before it takes the real name.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << j.dump(1) << "\n";
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, s.file, ec);
    return !ec;
}

// ---- add-on objects ---------------------------------------------------------------------------------

StoredAddOnObject* FindByName(const GS::UniString& name)
{
    // Names need not be unique, so this yields the first match in list order. The pointer goes
    // into the project's own list and must not be kept across an insertion or removal.
    for (auto& o : Project().addOnObjects)
        if (o.name == name) return &o;
    return nullptr;
}

// In teamwork an object another member holds is read-only.
bool MayWrite(const StoredAddOnObject& o)
{
    const ProjectData& p = Project();
    // Outside teamwork the owner field is ignored and every object may be written. In teamwork an
    // object with owner 0 is not writable for member 1 either: it has to be reserved first.
    return !p.teamwork || o.owner == p.currentMember;
}

// Shared by the plain and the unique create call. All checks come before the object is built, so a
// refused call adds nothing to the project and leaves *objectGuid untouched.
GSErrCode CreateObject(const GS::UniString& objectName, GSHandle content, API_Guid* objectGuid, bool unique)
{
    if (objectGuid == nullptr || objectName.IsEmpty()) return APIERR_BADPARS;
    // Null content is allowed and means an object without content; a handle that is given must
    // still be live, since its bytes are read below.
    if (content != nullptr && !BMIsHandleLive(content)) return APIERR_BADPARS;
    // A unique object is refused if any object already has the name, unique or not. The reverse is
    // not checked: a plain object may take the name of an existing unique one.
    if (unique && FindByName(objectName)) return APIERR_BADNAME;
    StoredAddOnObject o;
    o.guid = APINewGuid();
    o.name = objectName;
    // Kept apart from the bytes, so that an object created with an empty handle can be told from
    // one created without a handle.
    o.hasContent = content != nullptr;
    o.bytes = HandleBytes(content);
    o.unique = unique;
    // In teamwork a new object belongs to the member who made it.
    o.owner = Project().teamwork ? Project().currentMember : 0;
    Project().addOnObjects.push_back(o);
    *objectGuid = o.guid;
    return NoError;
}

}  // namespace

// =================================================================================================
// Module data
// =================================================================================================

GSErrCode ACAPI_ModulData_Store(const API_ModulData* info, const GS::UniString& modulName)
{
    Trace("ACAPI_ModulData_Store \"" + modulName.ToUtf8() + "\"");
    if (info == nullptr) return APIERR_BADPARS;
    if (info->dataHdl != nullptr && !BMIsHandleLive(info->dataHdl)) return APIERR_BADPARS;
    if (TakeFailure(g_failModulDataStores)) return APIERR_GENERAL;
    StoredModulData d;
    d.dataVersion = info->dataVersion;
    d.platformSign = info->platformSign;
    // Remembers whether there was a handle at all, since an empty byte list alone can't tell;
    // ACAPI_ModulData_Get uses it to decide whether to return one.
    d.hasHandle = info->dataHdl != nullptr;
    d.bytes = HandleBytes(info->dataHdl);
    // Storing under a name that exists replaces the earlier data entirely, version and platform
    // sign included.
    Project().modulData[modulName.Std()] = std::move(d);
    return NoError;
}

// Looks the name up before it looks at info, so a call with a null info serves as a test for
// existence: NoError if the name is stored, APIERR_BADNAME if not.
GSErrCode ACAPI_ModulData_Get(API_ModulData* info, const GS::UniString& modulName)
{
    Trace("ACAPI_ModulData_Get \"" + modulName.ToUtf8() + "\"");
    auto it = Project().modulData.find(modulName.Std());
    if (it == Project().modulData.end()) return APIERR_BADNAME;
    if (info == nullptr) return NoError;
    info->dataVersion = it->second.dataVersion;
    info->platformSign = it->second.platformSign;
    info->dataHdl = nullptr;
    if (it->second.hasHandle) {
        info->dataHdl = BytesToHandle(it->second.bytes);
        // The version and platform sign have already been filled in at this point, but the handle
        // is null.
        if (info->dataHdl == nullptr) return APIERR_MEMFULL;
    }
    return NoError;
}

GSErrCode ACAPI_ModulData_Delete(const GS::UniString& modulName)
{
    Trace("ACAPI_ModulData_Delete \"" + modulName.ToUtf8() + "\"");
    // erase returns the number of entries removed, 0 or 1 here, so deleting an unknown name
    // reports APIERR_BADNAME.
    return Project().modulData.erase(modulName.Std()) ? NoError : APIERR_BADNAME;
}

GSErrCode ACAPI_ModulData_GetList(GS::Array<GS::UniString>* modulNameList)
{
    if (modulNameList == nullptr) return APIERR_BADPARS;
    modulNameList->Clear();
    for (const auto& kv : Project().modulData) modulNameList->Push(GS::UniString(kv.first));
    return NoError;
}

// =================================================================================================
// Preferences
// =================================================================================================

GSErrCode ACAPI_SetPreferences(Int32 version, GSSize nByte, const void* data)
{
    // The check spares building the text when calls aren't logged.
    if (HostEmu::IsCallLogging()) Trace("ACAPI_SetPreferences " + std::to_string(version) + " " + std::to_string(nByte));
    // Zero bytes with a null pointer is valid: it stores an entry that has a version but no data.
    if (nByte < 0 || (nByte > 0 && data == nullptr)) return APIERR_BADPARS;
    if (TakeFailure(g_failPreferenceStores)) return APIERR_GENERAL;
    StoredPrefs p;
    p.version = version;
    p.bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + nByte);
    PrefsStore& s = Prefs();
    std::string key = PrefsKey();
    // An optional, because a failed write must tell two cases apart: an earlier entry is put back,
    // while a key that had none is removed again.
    std::optional<StoredPrefs> before;
    if (auto it = s.byAddOn.find(key); it != s.byAddOn.end()) before = it->second;
    s.byAddOn[key] = std::move(p);
    if (!WritePrefsFile()) {
        // Keep memory and file in step: the failed store changes nothing.
        if (before) s.byAddOn[key] = *before;
        else s.byAddOn.erase(key);
        return ErrIO;
    }
    return NoError;
}

// Meant to be called twice: with a null data it reports the size in *nByte, then with a buffer of
// that size it copies the bytes. No stored preferences is not an error but version 0 and size 0.
GSErrCode ACAPI_GetPreferences(Int32* version, GSSize* nByte, void* data)
{
    if (HostEmu::IsCallLogging()) Trace(std::string("ACAPI_GetPreferences") + (data ? " data" : " size"));
    if (nByte == nullptr) return APIERR_BADPARS;
    PrefsStore& s = Prefs();
    auto it = s.byAddOn.find(PrefsKey());
    if (it == s.byAddOn.end() || g_prefsReadEmpty) {
        if (version) *version = 0;
        *nByte = 0;
        return NoError;
    }
    if (version) *version = it->second.version;
    GSSize have = static_cast<GSSize>(it->second.bytes.size());
    if (data != nullptr) {
        // The caller's buffer holds *nByte bytes (the size it asked for before).
        if (*nByte < have) return APIERR_BADPARS;
        if (have > 0) std::memcpy(data, it->second.bytes.data(), have);
    }
    *nByte = have;
    return NoError;
}

// =================================================================================================
// Add-on objects
// =================================================================================================

GSErrCode ACAPI_AddOnObject_CreateObject(const GS::UniString& objectName, GSHandle content, API_Guid* objectGuid)
{
    Trace("ACAPI_AddOnObject_CreateObject \"" + objectName.ToUtf8() + "\"");
    return CreateObject(objectName, content, objectGuid, false);
}

GSErrCode ACAPI_AddOnObject_CreateUniqueObject(const GS::UniString& objectName, GSHandle content, API_Guid* objectGuid)
{
    Trace("ACAPI_AddOnObject_CreateUniqueObject \"" + objectName.ToUtf8() + "\"");
    return CreateObject(objectName, content, objectGuid, true);
}

GSErrCode ACAPI_AddOnObject_DeleteObject(const API_Guid& objectGuid)
{
    Trace("ACAPI_AddOnObject_DeleteObject");
    auto& objs = Project().addOnObjects;
    for (auto it = objs.begin(); it != objs.end(); ++it) {
        if (it->guid == objectGuid) {
            if (!MayWrite(*it)) return APIERR_NOTMINE;
            // The erase invalidates the iterator, so the function has to return at once instead of
            // going on with the loop.
            objs.erase(it);
            return NoError;
        }
    }
    return APIERR_BADID;
}

// The two optional arguments differ: a null newName keeps the name, while a null newContent leaves
// the object without content. To rename only, the caller has to pass the present content again.
GSErrCode ACAPI_AddOnObject_ModifyObject(const API_Guid& objectGuid, const GS::UniString* newName, GSHandle newContent)
{
    Trace("ACAPI_AddOnObject_ModifyObject");
    StoredAddOnObject* o = FindAddOnObject(objectGuid);
    if (o == nullptr) return APIERR_BADID;
    if (newContent != nullptr && !BMIsHandleLive(newContent)) return APIERR_BADPARS;
    if (!MayWrite(*o)) return APIERR_NOTMINE;
    if (newName != nullptr) {
        // Checked before the first assignment, so a refused call leaves both name and content as
        // they were.
        if (newName->IsEmpty()) return APIERR_BADNAME;
        o->name = *newName;
    }
    o->hasContent = newContent != nullptr;
    o->bytes = HandleBytes(newContent);
    return NoError;
}

GSErrCode ACAPI_AddOnObject_GetObjectContent(const API_Guid& objectGuid, GS::UniString* name, GSHandle* content)
{
    Trace("ACAPI_AddOnObject_GetObjectContent");
    StoredAddOnObject* o = FindAddOnObject(objectGuid);
    if (o == nullptr) return APIERR_BADID;
    if (name) *name = o->name;
    if (content) {
        *content = nullptr;
        // An object without content succeeds with a null handle, so null together with NoError
        // means "no content" and null with APIERR_MEMFULL means the handle couldn't be made.
        if (o->hasContent) {
            *content = BytesToHandle(o->bytes);
            if (*content == nullptr) return APIERR_MEMFULL;
        }
    }
    return NoError;
}

GSErrCode ACAPI_AddOnObject_GetObjectGuidFromName(const GS::UniString& objectName, API_Guid* objectGuid)
{
    Trace("ACAPI_AddOnObject_GetObjectGuidFromName \"" + objectName.ToUtf8() + "\"");
    if (objectGuid == nullptr) return APIERR_BADPARS;
    // With several objects of that name the first in the list wins. When there is none, the guid
    // is set to APINULLGuid, so the caller isn't left with an old value.
    StoredAddOnObject* o = FindByName(objectName);
    *objectGuid = o ? o->guid : APINULLGuid;
    return o ? NoError : APIERR_BADNAME;
}

GSErrCode ACAPI_AddOnObject_GetUniqueObjectGuidFromName(const GS::UniString& objectName, API_Guid* objectGuid)
{
    Trace("ACAPI_AddOnObject_GetUniqueObjectGuidFromName \"" + objectName.ToUtf8() + "\"");
    if (objectGuid == nullptr) return APIERR_BADPARS;
    *objectGuid = APINULLGuid;
    // An object created as unique first; otherwise the first object of that name.
    for (const auto& o : Project().addOnObjects) {
        // Makes a difference when names collide after a rename: with a plain "A" first and a
        // unique "B" renamed to "A", this returns the second, while
        // ACAPI_AddOnObject_GetObjectGuidFromName returns the first.
        if (o.name == objectName && o.unique) {
            *objectGuid = o.guid;
            return NoError;
        }
    }
    if (StoredAddOnObject* o = FindByName(objectName)) {
        *objectGuid = o->guid;
        return NoError;
    }
    return APIERR_BADNAME;
}

GSErrCode ACAPI_AddOnObject_GetObjectList(GS::Array<API_Guid>* objects)
{
    if (objects == nullptr) return APIERR_BADPARS;
    objects->Clear();
    for (const auto& o : Project().addOnObjects) objects->Push(o.guid);
    return NoError;
}

bool ACAPI_AddOnObject_ExistsObject(const API_Guid& objectGuid)
{
    return FindAddOnObject(objectGuid) != nullptr;
}

// Three special answers: -2 with APIERR_BADID for an unknown object, -1 outside teamwork, and 0 in
// teamwork for an object that nobody holds.
GSErrCode ACAPI_AddOnObject_GetTeamworkOwnerId(const API_Guid& objectGuid, short* ownerId)
{
    if (ownerId == nullptr) return APIERR_BADPARS;
    StoredAddOnObject* o = FindAddOnObject(objectGuid);
    if (o == nullptr) {
        *ownerId = -2;
        return APIERR_BADID;
    }
    *ownerId = Project().teamwork ? o->owner : -1;
    return NoError;
}

// =================================================================================================
// Emulator control
// =================================================================================================

namespace HostServices {

// Switches the store to another file and loads it at once. Entries in memory are dropped, not
// carried over to the new file; an empty path starts an empty store in memory only.
void SetPreferencesFile(const std::string& path)
{
    Prefs().file = path;
    ReadPrefsFile();
}

void FailPreferenceStores(int count) { g_failPreferenceStores = count; }
void SetPreferencesReadEmpty(bool on) { g_prefsReadEmpty = on; }

// Looks at the stored entry directly: neither g_prefsReadEmpty nor the call trace is involved, and
// unlike ACAPI_GetPreferences it tells "nothing stored" (false) from an entry with no bytes.
bool GetStoredPreferences(Int32* version, std::vector<char>* bytes)
{
    auto it = Prefs().byAddOn.find(PrefsKey());
    if (it == Prefs().byAddOn.end()) return false;
    if (version) *version = it->second.version;
    if (bytes) *bytes = it->second.bytes;
    return true;
}

// Removes only the current add-on's entry; the file is rewritten with those of the others.
void ClearStoredPreferences()
{
    Prefs().byAddOn.erase(PrefsKey());
    WritePrefsFile();
}

bool GetModulData(const std::string& name, Int32* version, std::vector<char>* bytes)
{
    // The name comes as UTF-8 and is converted, because the map is keyed by the UTF-16 text that
    // the ACAPI calls take from the UniString.
    auto it = Project().modulData.find(GS::Utf8ToUtf16(name));
    if (it == Project().modulData.end()) return false;
    if (version) *version = it->second.dataVersion;
    if (bytes) *bytes = it->second.bytes;
    return true;
}

// Puts data in place without the trace or the injected failures of ACAPI_ModulData_Store.
void SetModulData(const std::string& name, Int32 version, const std::vector<char>& bytes)
{
    StoredModulData d;
    d.dataVersion = version;
    d.platformSign = API_PlatformSign_mm;
    d.bytes = bytes;
    // Set even for an empty byte list, so ACAPI_ModulData_Get will try to return a handle for it.
    d.hasHandle = true;
    Project().modulData[GS::Utf8ToUtf16(name)] = std::move(d);
}

void FailModulDataStores(int count) { g_failModulDataStores = count; }

std::vector<AddOnObjectInfo> AddOnObjects()
{
    std::vector<AddOnObjectInfo> out;
    for (const auto& o : Project().addOnObjects) out.push_back({o.guid, o.name.ToUtf8(), o.bytes, o.hasContent, o.owner});
    return out;
}

// Plays the host's part around the add-on's format handler: builds the input records, calls the
// handler, copies the result to plain records, checks for shared memory and frees both lists. The
// handler's error code is returned, but copying and freeing happen whatever it is.
GSErrCode CallAddOnObjectFormatHandler(bool saveOld, API_FTypeID fileType, const std::vector<AddOnObjectRecord>& in,
                                       std::vector<AddOnObjectRecord>* out)
{
    const AddOn& a = TheAddOn();
    // Only the handler for the chosen direction has to be there. Leaving here, before anything is
    // allocated, needs no release, and *out keeps its content.
    if (saveOld ? a.saveOldFormatHandler == nullptr : a.convertNewFormatHandler == nullptr) return APIERR_GENERAL;
    GS::Array<API_AddonObject> input, output;
    for (const auto& r : in) {
        API_AddonObject o;
        o.id = r.guid;
        // A null name or handle stands for "not present", which differs from an empty name or
        // empty data; the has flags carry this across in both directions.
        o.name = r.hasName ? new GS::UniString(GS::UniString::FromUtf8(r.name)) : nullptr;
        o.data = r.hasData ? BytesToHandle(r.bytes) : nullptr;
        o.filler = r.filler;
        input.Push(o);
    }
    GSErrCode err;
    {
        CallScope scope;
        err = saveOld ? a.saveOldFormatHandler(fileType, input, output) : a.convertNewFormatHandler(fileType, input, output);
    }
    if (out) out->clear();
    for (auto& o : output) {
        AddOnObjectRecord r;
        r.guid = o.id;
        r.hasName = o.name != nullptr;
        if (o.name) r.name = o.name->ToUtf8();
        r.hasData = o.data != nullptr;
        r.bytes = HandleBytes(o.data);
        r.filler = o.filler;
        // The copies are taken before the sharing check and the release below, so *out also shows
        // records that broke the rule.
        if (out) out->push_back(std::move(r));
    }
    // The output must share nothing with the input: a shared name or handle is a misuse (and is
    // released only once here).
    std::set<const void*> inputBlocks;
    for (auto& o : input) {
        if (o.name) inputBlocks.insert(o.name);
        if (o.data) inputBlocks.insert(o.data);
    }
    for (auto& o : output) {
        if ((o.name && inputBlocks.count(o.name)) || (o.data && inputBlocks.count(o.data))) {
            HostEmu::Violation("add-on object format handler: an output record shares memory with its input");
            // Name and handle are dealt with separately: a record that shares only its name still
            // has its own handle freed. Setting the shared pointer to null leaves the block to the
            // input list, which frees it once.
            if (o.name && inputBlocks.count(o.name)) o.name = nullptr;
            if (o.data && inputBlocks.count(o.data)) o.data = nullptr;
        }
    }
    // Frees names with delete and data with BMKillHandle, so the handler has to allocate what it
    // puts into the output in the matching way.
    auto release = [](GS::Array<API_AddonObject>& list) {
        for (auto& o : list) {
            delete o.name;
            o.name = nullptr;
            if (o.data) BMKillHandle(&o.data);
        }
    };
    release(input);
    release(output);
    return err;
}

}  // namespace HostServices
