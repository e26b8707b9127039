// Project events from the host's own actions (window switches with the palette messages around them,
// library loads), teamwork receive with the module-data merge, module commands and the host's event
// loop.
#include <fstream>
#include <functional>

#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "Services.hpp"

using namespace Services;

namespace {

std::vector<std::string>& RunLog()
{
    static std::vector<std::string> log;
    return log;
}

// Delivers the notification batches, then the selection callbacks, then the posted commands, until
// all three queues are empty. Returns the number of items run.
int Pump(int limit)
{
    int ran = 0;
    // Each item run starts the search again at the first queue, so a notification raised by a
    // command is delivered before the next command.
    for (;;) {
        // A limit of 0 or less switches this guard off. When it stops the loop, the items left
        // stay queued for a later drain.
        if (limit > 0 && ran >= limit) {
            HostEmu::Violation("event loop: still busy after " + std::to_string(limit) + " items (a command posting itself?)");
            return ran;
        }
        AddOn& a = TheAddOn();
        if (!PendingNotifications().empty()) {
            // Taken out of the queue before it runs, because the delivery may add to the queue or
            // clear it. The other two queues are handled the same way.
            std::function<void()> deliver = std::move(PendingNotifications().front());
            PendingNotifications().pop_front();
            if (deliver) deliver();
            ++ran;
            continue;
        }
        if (!PendingSelectionNotifications().empty()) {
            API_Neig neig = PendingSelectionNotifications().front();
            PendingSelectionNotifications().pop_front();
            // Without a handler the notification is dropped, but it still counts as an item run.
            if (a.selectionHandler) {
                CallScope scope;
                a.selectionHandler(&neig);
            }
            ++ran;
            continue;
        }
        if (!PostedCommands().empty()) {
            PostedCommand c = PostedCommands().front();
            PostedCommands().pop_front();
            // Logged before the run, so a command that fails or no longer has a handler shows up
            // too.
            RunLog().push_back(CodeText(c.cmd));
            // The handler is looked up afresh here, so a command whose handler has gone since
            // posting yields APIERR_BADID, which the callback receives.
            GSErrCode err = RunModuleCommand(c.mdid, c.cmd, c.version, c.params, nullptr, c.silent);
            if (c.callback) {
                CallScope scope;
                // The callback gets the address of the local handle: if it sets it to null, the
                // kill below is skipped and the handle is the callback's to free.
                c.callback(&c.params, err);
            }
            if (c.params) BMKillHandle(&c.params);
            ++ran;
            continue;
        }
        return ran;
    }
}

}  // namespace

namespace Services {

// Calls the handler directly and leaves the queues alone; the HostServices function of the same
// name also drains them. An event nobody listens to counts as NoError.
GSErrCode SendProjectEvent(Int32 eventId, Int32 param)
{
    AddOn& a = TheAddOn();
    if (HostEmu::IsCallLogging()) Trace("project event " + std::to_string(eventId));
    if (!a.initialized || a.projectEventHandler == nullptr) return NoError;
    // The mask holds one bit per event: with mask 6, event 4 passes (6 & 4 is 4) and event 1 does
    // not (6 & 1 is 0).
    if ((a.projectEventMask & eventId) == 0) return NoError;
    CallScope scope;
    return a.projectEventHandler(static_cast<API_NotifyEventID>(eventId), param);
}

// Shared by direct calls and by Pump. It neither checks nor frees params; that stays with the
// caller.
GSErrCode RunModuleCommand(const API_ModulID& mdid, GSType cmd, Int32 version, GSHandle params, GSPtr result, bool silent)
{
    AddOn& a = TheAddOn();
    if (!a.loaded || !(mdid == a.moduleId)) return APIERR_BADID;
    // Code and version form the key together, so a call for version 2 does not fall back to a
    // handler of version 1.
    auto it = a.commandHandlers.find({cmd, version});
    if (it == a.commandHandlers.end()) return APIERR_BADID;
    if (HostEmu::IsCallLogging()) Trace("module command " + CodeText(cmd) + " " + std::to_string(version));
    CallScope scope;
    return it->second(params, result, silent);
}

}  // namespace Services

// =================================================================================================
// ACAPI calls
// =================================================================================================

GSErrCode ACAPI_Command_CallFromEventLoop(const API_ModulID* mdid, GSType cmdID, Int32 cmdVersion, GSHandle params,
                                          bool silentMode, APICommandCallBackProc* callbackProc)
{
    if (HostEmu::IsCallLogging()) Trace("ACAPI_Command_CallFromEventLoop " + CodeText(cmdID) + " " + std::to_string(cmdVersion));
    if (mdid == nullptr) return APIERR_BADPARS;
    // No parameters at all is fine, but a given handle must be live now, as it is used only later.
    if (params != nullptr && !BMIsHandleLive(params)) return APIERR_BADPARS;
    const AddOn& a = TheAddOn();
    if (!a.loaded || !(*mdid == a.moduleId)) return APIERR_BADID;
    // Tested at posting time so that the caller hears of an unknown command at once and not only
    // through the callback.
    if (!a.commandHandlers.count({cmdID, cmdVersion})) return APIERR_BADID;
    // From here the queue owns params and the caller must not free it. After each error return
    // above it still belongs to the caller.
    PostedCommands().push_back({*mdid, cmdID, cmdVersion, params, silentMode, callbackProc});
    return NoError;
}

// Runs the command at once, past the queue, and hands back the handler's own error. Both params
// and resultData stay with the caller.
GSErrCode ACAPI_Command_Call(const API_ModulID* mdid, GSType cmdID, Int32 cmdVersion, GSHandle params, GSPtr resultData,
                             bool silentMode)
{
    if (HostEmu::IsCallLogging()) Trace("ACAPI_Command_Call " + CodeText(cmdID) + " " + std::to_string(cmdVersion));
    if (mdid == nullptr) return APIERR_BADPARS;
    return RunModuleCommand(*mdid, cmdID, cmdVersion, params, resultData, silentMode);
}

// =================================================================================================
// Emulator control
// =================================================================================================

namespace HostServices {

int DrainEventLoop(int limit)
{
    // Returning 0 loses nothing: the items stay queued until a drain at depth 0.
    if (CallDepth() > 0) return 0;  // runs when the current call has returned
    return Pump(limit);
}

std::size_t PendingCommandCount() { return PostedCommands().size(); }

std::vector<std::string> RunCommandLog() { return RunLog(); }

GSErrCode CallModuleCommand(GSType cmd, Int32 version, bool silent)
{
    // Passing the add-on's own ID makes the ID test hold, so APIERR_BADID here means that it is
    // not loaded or has no such handler.
    GSErrCode err = RunModuleCommand(TheAddOn().moduleId, cmd, version, nullptr, nullptr, silent);
    // Work the command queued is finished before returning, but its errors do not reach the
    // result.
    DrainEventLoop();
    return err;
}

GSErrCode SendProjectEvent(Int32 eventId, Int32 param)
{
    // The qualifier is needed: without it the name would find this very function, which would call
    // itself without end.
    GSErrCode err = Services::SendProjectEvent(eventId, param);
    DrainEventLoop();
    return err;
}

// The project is emptied before the event, so the handler already sees the new one. CloseProject
// does it the other way round.
void NewProject(bool reset)
{
    HostEmu::ResetProject();
    // The reset of the services section leaves the file name alone, so it is cleared here.
    Project().untitled = true;
    Project().projectPath.clear();
    SendProjectEvent(reset ? APINotify_NewAndReset : APINotify_New, 0);
}

bool OpenProject(const std::string& path, std::string* error)
{
    // The whole file is read and checked first: a file that cannot be read, or is damaged anywhere,
    // fails before the open project is closed, and nothing reaches the add-on.
    std::string message;
    HostEmu::ProjectInstaller install = HostEmu::ReadProjectFile(path, &message);
    if (!install) {
        if (error) *error = message;
        HostEmu::Log("open project failed: " + message);
        return false;
    }
    // Sent while the old data is still in place, so the add-on can read it one last time.
    Services::SendProjectEvent(APINotify_Close, 0);
    // Work queued by the close handler belongs to the old project and has to run before the
    // install replaces the data.
    DrainEventLoop();
    // Installing can still fail after a good read, so this result is checked as well.
    if (!install(&message)) {
        if (error) *error = message;
        HostEmu::Log("open project failed: " + message);
        // The open project stays; the add-on, told it was closed, hears that it is open again.
        SendProjectEvent(APINotify_Open, 0);
        return false;
    }
    // Set after the install, which keeps the old file name, and before the open event, whose
    // handler may ask for the new one.
    Project().untitled = false;
    Project().projectPath = path;
    SendProjectEvent(APINotify_Open, 0);
    return true;
}

bool SaveProject(const std::string& path, std::string* error)
{
    // Comes first, and drains the queue, so that whatever the add-on stores in response gets into
    // the file.
    SendProjectEvent(APINotify_PreSave, 0);
    std::string message;
    if (!HostEmu::SaveProjectFile(path, &message)) {
        if (error) *error = message;
        HostEmu::Log("save project failed: " + message);
        return false;
    }
    // Reached only after a good save; a failed one leaves the project under its former name.
    Project().untitled = false;
    Project().projectPath = path;
    return true;
}

void TempSave() { SendProjectEvent(APINotify_TempSave, 0); }

void CloseProject()
{
    // The add-on hears of the closing before the reset and can still read its data.
    SendProjectEvent(APINotify_Close, 0);
    HostEmu::ResetProject();
    Project().untitled = true;
    Project().projectPath.clear();
}

// The palettes hide while the window in front changes and show again once the add-on heard of it.
static void AroundWindowSwitch(const std::function<void()>& change)
{
    HostUI::BroadcastPaletteMessage(APIPalMsg_HidePalette_Begin);
    if (change) change();
    // The variant that does not drain: queued work waits for the last line, when the palettes have
    // been told to show again.
    Services::SendProjectEvent(APINotify_ChangeWindow, 0);
    HostUI::BroadcastPaletteMessage(APIPalMsg_HidePalette_End);
    DrainEventLoop();
}

void SwitchWindow(API_DatabaseTypeID type, const API_Guid& cutPlane)
{
    AroundWindowSwitch([&] { HostWorld::SetCurrentWindow(type, cutPlane); });
}

// Sends the same messages and the event with no window actually changed.
void ChangeWindow() { AroundWindowSwitch(nullptr); }

static Int32 LibPartCount()
{
    Int32 n = 0;
    ACAPI_LibPart_GetNum(&n);
    return n;
}

// Sends the library event only if the number of parts differs: going from 120 to 134 sends it,
// while a load that ends at 120 again stays silent. A failed load sends nothing.
static bool ChangingLibrary(const std::function<bool()>& load)
{
    Int32 before = LibPartCount();
    if (!load()) return false;
    if (LibPartCount() != before) ChangeLibrary();
    return true;
}

bool LoadLibrary(const std::string& path, std::string* error)
{
    return ChangingLibrary([&] { return HostWorld::LoadLibrary(path, error); });
}

bool LoadBuiltInLibrary(std::string* error)
{
    return ChangingLibrary([&] { return HostWorld::LoadBuiltInLibrary(error); });
}

void ChangeLibrary() { SendProjectEvent(APINotify_ChangeLibrary, 0); }

// Wraps the add-on's merge handler: byte vectors become handles for the call, and the result is
// copied back into a vector. A null vector reaches the handler as a record with a null handle, not
// as empty data.
GSErrCode CallMergeHandler(Int32 mergeCommand, const std::string& modulName, const std::vector<char>* base,
                           const std::vector<char>* toMerge, std::vector<char>* destination, bool* destinationWritten)
{
    AddOn& a = TheAddOn();
    if (destinationWritten) *destinationWritten = false;
    if (a.mergeHandler == nullptr) return APIERR_GENERAL;
    API_ModulData baseMd, mergeMd, destMd;
    baseMd.dataVersion = mergeMd.dataVersion = 1;
    baseMd.dataHdl = base ? BytesToHandle(*base) : nullptr;
    mergeMd.dataHdl = toMerge ? BytesToHandle(*toMerge) : nullptr;
    // The destination starts out empty, so a handle found in it afterwards can only come from the
    // handler.
    destMd.dataVersion = 0;
    destMd.dataHdl = nullptr;
    GSErrCode err;
    {
        CallScope scope;
        err = a.mergeHandler(static_cast<API_MDSetCmd>(mergeCommand), GS::UniString::FromUtf8(modulName), &baseMd,
                             &mergeMd, &destMd);
    }
    if (destMd.dataHdl != nullptr) {
        if (destMd.dataHdl == baseMd.dataHdl || destMd.dataHdl == mergeMd.dataHdl) {
            HostEmu::Violation("merge handler: the destination shares the handle of an input record");
            // Dropped here because the input records are killed below, and the same handle must
            // not be killed twice. The destination counts as not written.
            destMd.dataHdl = nullptr;
        } else {
            // The bytes must be copied out before the handle is killed two lines down.
            if (destination) *destination = HandleBytes(destMd.dataHdl);
            if (destinationWritten) *destinationWritten = true;
            BMKillHandle(&destMd.dataHdl);
        }
    }
    if (baseMd.dataHdl) BMKillHandle(&baseMd.dataHdl);
    if (mergeMd.dataHdl) BMKillHandle(&mergeMd.dataHdl);
    // The error and the written flag are separate: a handler may leave a result and still fail, so
    // callers need both.
    return err;
}

void ReceiveChanges(const ReceivedChanges& changes)
{
    ProjectData& p = Project();
    for (const auto& m : changes.modulData) {
        std::u16string name = GS::Utf8ToUtf16(m.name);
        StoredModulData d;
        d.dataVersion = m.dataVersion;
        d.platformSign = m.platformSign;
        d.bytes = m.bytes;
        d.hasHandle = true;
        auto it = p.modulData.find(name);
        // The handler is asked only if there is local data under that name; otherwise the received
        // record is simply stored.
        if (m.merge && it != p.modulData.end()) {
            std::vector<char> merged;
            bool written = false;
            GSErrCode err = CallMergeHandler(m.mergeCommand, m.name, &it->second.bytes, &m.bytes, &merged, &written);
            // Merged bytes count only if the handler succeeded and wrote them; in all other cases
            // the received bytes win over the local ones. The version and platform sign are the
            // received ones either way.
            if (err == NoError && written) d.bytes = std::move(merged);
            else if (err != NoError) HostEmu::Log("module data merge failed with " + std::to_string(err) + "; received data kept");
        }
        p.modulData[name] = std::move(d);
    }
    // The received list replaces the whole local one, so objects missing from it disappear.
    // Without the flag the local objects stay untouched.
    if (changes.replaceAddOnObjects) {
        std::vector<StoredAddOnObject> objs;
        for (const auto& r : changes.addOnObjects) {
            StoredAddOnObject o;
            o.guid = r.guid;
            o.name = GS::UniString::FromUtf8(r.name);
            o.bytes = r.bytes;
            o.hasContent = true;
            o.owner = r.owner;
            objs.push_back(std::move(o));
        }
        p.addOnObjects = std::move(objs);
    }
    // Sent once, after all the data is in place, so the handler sees the complete result.
    SendProjectEvent(APINotify_ChangeProjectDB, 0);
}

}  // namespace HostServices
