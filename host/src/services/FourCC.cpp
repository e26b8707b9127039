// The four-character calls of the services family: project information, members, preferences by kind,
// special folders, model-view options, neig kinds, text-line length, unit formatting, element ID
// texts, zoom and rebuild records, menu item texts and flags, and the record-only internal calls.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "HostEmu.hpp"
#include "HostIO.hpp"
#include "HostUI.hpp"
#include "IO/Location.hpp"
#include "Services.hpp"
#include "world/World.hpp"

using namespace Services;

namespace {

std::vector<std::string>& Records()
{
    static std::vector<std::string> r;
    return r;
}

// The record is kept whether or not call logging is on; RecordedCalls hands it out.
void RecordCall(const std::string& entry)
{
    Records().push_back(entry);
    Trace(entry);
}

// State behind the calls registered below. A project reset touches only the option sets and the
// saved switches; levels, folders, texts and queued answers stay.
struct FourCCState {
    double refLevel1 = 0.0, refLevel2 = 0.0;
    std::map<Int32, std::string> specialFolders;
    std::map<API_Guid, GS::UniString> idTexts;
    // Above 0 it is the number of measurements still to refuse, below 0 every one is refused, and
    // 0 means normal answers.
    int refuseTextLength = 0;
    // Model-view option sets: main guid -> parameter list (null: taken from the library on first use).
    bool optionsInitialised = false;
    std::vector<std::pair<API_Guid, World::ParamListPtr>> options;
    // Numeric switch values read from a project file, applied when the sets are first built.
    std::map<std::string, double> savedSwitches;
    // Answers are used up front first, one per dialog call. The label only serves to name those
    // left over.
    std::deque<std::pair<HostServices::ObjectSettingsAnswer, std::string>> objectSettingsAnswers;  // answer, label
    std::deque<std::pair<std::function<void()>, std::string>> selectionSettingsAnswers;  // action, label
};

FourCCState& St()
{
    static FourCCState s;
    return s;
}

// Null for a menu the add-on has not registered. The pointer goes into the menu list, so it should
// not be kept.
MenuEntry* FindMenu(short resId)
{
    for (auto& m : TheAddOn().menus)
        if (m.menuResID == resId) return &m;
    return nullptr;
}

// ---- neig kinds -------------------------------------------------------------------------------------

// Element type -> the neig kind the host gives it when selected.
const std::map<Int32, Int32>& TypeToNeig()
{
    // Each type has one kind here. The kinds 43 and 49 have no row; NeigToType handles them, as
    // they lead to types that already have one.
    static const std::map<Int32, Int32> table = {
        {1, 1},   {2, 5},   {3, 6},   {4, 9},   {5, 11},  {6, 13},  {7, 14},  {8, 15},  {9, 17},
        {10, 21}, {11, 26}, {12, 28}, {13, 29}, {14, 30}, {15, 32}, {16, 33}, {17, 34}, {18, 38},
        {19, 40}, {20, 42}, {21, 44}, {22, 46}, {23, 48}, {24, 50}, {25, 51}, {26, 53}, {27, 54}};
    return table;
}

// Searches the table backwards: kind 9 gives type 4. An unknown kind gives 0, which no row uses as
// a type. The way there and back may change the kind: 43 gives type 20, which gives 42.
Int32 NeigToType(Int32 neig)
{
    if (neig == 43) return 20;  // the polyline's second kind
    if (neig == 49) return 23;  // the spline's second kind
    for (const auto& [type, n] : TypeToNeig())
        if (n == neig) return type;
    return 0;
}

// ---- model-view options -----------------------------------------------------------------------------

const char* kOptionPartGuid = "{52D6E2C2-077B-4346-9111-95D2EBA9E5A3}";

// Builds the option set from the library on first need. The flag is set only at the very end, so
// each earlier return leaves the next reader free to try again.
void InitOptions()
{
    FourCCState& s = St();
    if (s.optionsInitialised) return;
    Int32 libInd = HostWorld::FindLibPart(kOptionPartGuid);
    if (libInd <= 0) return;  // not loaded yet: try again on the next read
    double a = 0, b = 0;
    Int32 n = 0;
    API_AddParType** pars = nullptr;
    if (ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &pars) != NoError) return;
    World::ParamListPtr list;
    World::ParamsFromHandle(pars, &list);
    // The list was read out of the handle just above, so the handle can go.
    ACAPI_DisposeAddParHdl(&pars);
    if (list && !s.savedSwitches.empty()) {
        // The saved values are laid over a copy, and the list just read is left as it was.
        auto copy = std::make_shared<World::ParamList>(*list);
        for (const auto& [name, value] : s.savedSwitches) {
            Int32 i = World::FindParam(*copy, name.c_str());
            // Saved names the part does not have, and those that are arrays there, are skipped
            // without an error.
            if (i >= 0 && !copy->heads[static_cast<std::size_t>(i)].hasArray) copy->heads[static_cast<std::size_t>(i)].real = value;
        }
        list = copy;
    }
    s.options.emplace_back(APIGuidFromString(kOptionPartGuid), list);
    s.optionsInitialised = true;
}

// Hands the caller a new array in which each set has its own parameter handle;
// ACAPI_FreeGDLModelViewOptionsPtr frees both. If the option part is not loaded and no sets were
// given, the array is empty and the call still succeeds.
GSErrCode GetOptions(void* par1)
{
    auto** out = static_cast<GS::Array<API_GDLModelViewOptions>**>(par1);
    if (out == nullptr) return APIERR_BADPARS;
    InitOptions();
    auto* arr = new GS::Array<API_GDLModelViewOptions>();
    for (const auto& [guid, list] : St().options) {
        API_GDLModelViewOptions o;
        o.mainGuid = guid;
        o.params = list ? World::ParamsToHandle(list.get()) : nullptr;
        arr->Push(o);
    }
    *out = arr;
    return NoError;
}

// Replaces all sets at once: one that is not in the given array is gone afterwards. The array and
// its handles stay with the caller.
GSErrCode ChangeOptions(void* par1)
{
    auto* in = static_cast<const GS::Array<API_GDLModelViewOptions>*>(par1);
    if (in == nullptr) return APIERR_BADPARS;
    // Collected aside first, so that a bad handle in the third set does not leave the first two
    // changed.
    std::vector<std::pair<API_Guid, World::ParamListPtr>> next;
    for (const auto& o : *in) {
        World::ParamListPtr list;
        if (o.params != nullptr) {
            GSErrCode err = World::ParamsFromHandle(o.params, &list);
            if (err != NoError) return err;  // nothing changes
        }
        next.emplace_back(o.mainGuid, list);
    }
    St().options = std::move(next);
    // Without this the next InitOptions would add the library's own set behind the ones just
    // given.
    St().optionsInitialised = true;
    return NoError;
}

// ---- helpers ----------------------------------------------------------------------------------------

void CopyUni(GS::UniChar* dst, std::size_t cap, const GS::UniString& src)
{
    // One place is kept for the closing zero: a cap of 64 takes at most 63 characters and cuts the
    // rest. The cap must be at least 1, or the subtraction wraps.
    std::size_t n = std::min<std::size_t>(src.GetLength(), cap - 1);
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[static_cast<GS::UIndex>(i)];
    dst[n] = GS::UniChar(char16_t(0));
}

// A folder set through SetSpecialFolder wins; otherwise number 7 becomes "special/7" under the
// scratch root. The folder is created when it is asked for.
std::string SpecialFolder(Int32 number)
{
    auto it = St().specialFolders.find(number);
    std::string path;
    if (it != St().specialFolders.end()) path = it->second;
    else path = (std::filesystem::path(HostIO::ScratchRoot()) / "special" / std::to_string(number)).string();
    // With an error code the call does not throw for a folder it cannot create; the path is
    // returned all the same.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return path;
}

// ---- registration -------------------------------------------------------------------------------------

struct Registration {
    // Runs during static initialisation and hooks the handlers below into the dispatchers, the
    // interface calls and the project file. The void pointers are the raw call parameters, so each
    // handler must cast them to the type its call uses.
    Registration()
    {
        using World::Dispatcher;
        World::RegisterFourCC(Dispatcher::Environment, APIEnv_ProjectID, [](void* p1, void*, void*, void*) -> GSErrCode {
            auto* info = static_cast<API_ProjectInfo*>(p1);
            if (info == nullptr) return APIERR_BADPARS;
            const ProjectData& p = Project();
            *info = API_ProjectInfo();
            // A project without a path counts as untitled even if its flag says otherwise.
            info->untitled = p.untitled || p.projectPath.empty();
            info->teamwork = p.teamwork;
            info->userId = p.teamwork ? p.currentMember : 0;
            if (!p.projectPath.empty()) {
                // Makes the path absolute and removes "." and ".." parts by text alone, so the
                // file need not exist.
                std::string abs = std::filesystem::absolute(p.projectPath).lexically_normal().string();
                GS::UniString path = GS::UniString::FromUtf8(abs);
                // Only one of the two locations is set, depending on teamwork. The locations and
                // strings are made with new and not kept here, so freeing them falls to the
                // caller.
                if (p.teamwork) info->location_team = new IO::Location(path);
                else info->location = new IO::Location(path);
                info->projectPath = new GS::UniString(path);
                // The file name without its last extension: "jobs/Tower.dat" gives "Tower".
                info->projectName = new GS::UniString(GS::UniString::FromUtf8(std::filesystem::path(abs).stem().string()));
            }
            return NoError;
        });
        World::RegisterFourCC(Dispatcher::Environment, APIEnv_ProjectSharingID, [](void* p1, void*, void*, void*) -> GSErrCode {
            auto* info = static_cast<API_SharingInfo*>(p1);
            if (info == nullptr) return APIERR_BADPARS;
            const ProjectData& p = Project();
            // Cleared before the teamwork test, so that a refused call does not leave old values
            // in the caller's record.
            info->nUsers = 0;
            info->userInfo = nullptr;
            if (!p.teamwork) return APIERR_NOTSUPPORTED;
            // One block for all members, owned by the caller through userInfo.
            GSHandle h = BMAllocateHandle(static_cast<GSSize>(p.members.size() * sizeof(API_UserInfo)));
            if (h == nullptr) return APIERR_MEMFULL;
            auto* users = reinterpret_cast<API_UserInfo*>(*h);
            for (std::size_t i = 0; i < p.members.size(); ++i) {
                // Filled as a proper local object and then copied bytewise, since the handle is
                // raw memory in which no API_UserInfo has been constructed.
                API_UserInfo u;
                u.userId = p.members[i].id;
                CopyUni(u.fullName, 64, p.members[i].fullName);
                CopyUni(u.loginName, 64, p.members[i].loginName);
                std::memcpy(static_cast<void*>(&users[i]), &u, sizeof(u));
            }
            info->nUsers = static_cast<Int32>(p.members.size());
            info->userInfo = reinterpret_cast<API_UserInfo**>(h);
            return NoError;
        });
        World::RegisterFourCC(Dispatcher::Environment, APIEnv_GetPreferencesID, [](void* p1, void* p2, void*, void*) -> GSErrCode {
            if (p1 == nullptr || p2 == nullptr) return APIERR_BADPARS;
            // The second parameter says which preferences are wanted, the first receives them.
            // Only the reference levels are supported.
            Int32 kind = *static_cast<Int32*>(p2);
            if (kind != APIPrefs_ReferenceLevelsID) return APIERR_BADPARS;
            auto* r = static_cast<API_RefLevelsPrefs*>(p1);
            *r = API_RefLevelsPrefs();
            r->refLevel1 = St().refLevel1;
            r->refLevel2 = St().refLevel2;
            return NoError;
        });
        World::RegisterFourCC(Dispatcher::Environment, APIEnv_GetSpecFolderID, [](void* p1, void* p2, void*, void*) -> GSErrCode {
            if (p1 == nullptr || p2 == nullptr) return APIERR_BADPARS;
            // Here the first parameter is the input, the folder number, and the second takes the
            // location.
            Int32 number = *static_cast<Int32*>(p1);
            *static_cast<IO::Location*>(p2) = IO::Location(GS::UniString::FromUtf8(SpecialFolder(number)));
            return NoError;
        });
        World::RegisterFourCC(Dispatcher::Environment, APIEnv_GetGDLModelViewOptionsID,
                              [](void* p1, void*, void*, void*) { return GetOptions(p1); });
        World::RegisterFourCC(Dispatcher::Environment, APIEnv_ChangeGDLModelViewOptionsID,
                              [](void* p1, void*, void*, void*) { return ChangeOptions(p1); });
        World::RegisterFourCC(Dispatcher::Environment, APIEnv_ConvertUnitValueID, [](void* p1, void* p2, void* p3, void*) -> GSErrCode {
            if (p1 == nullptr || p2 == nullptr || p3 == nullptr) return APIERR_BADPARS;
            Int32 kind = *static_cast<Int32*>(p1);
            double value = *static_cast<double*>(p2);
            char buf[64];
            // The two escaped bytes are the UTF-8 form of the superscript digit, so the buffer has
            // to go through FromUtf8. The value is only formatted, not converted: 12.5 gives
            // "12.50" and the unit.
            if (kind == APIUnit_Area) std::snprintf(buf, sizeof buf, "%.2f m\xC2\xB2", value);
            else if (kind == APIUnit_Volume) std::snprintf(buf, sizeof buf, "%.2f m\xC2\xB3", value);
            else return APIERR_BADPARS;
            *static_cast<GS::UniString*>(p3) = GS::UniString::FromUtf8(buf);
            return NoError;
        });
        World::RegisterFourCC(Dispatcher::Goodies, APIAny_NeigIDToElemTypeID, [](void* p1, void* p2, void*, void*) -> GSErrCode {
            if (p1 == nullptr || p2 == nullptr) return APIERR_BADPARS;
            // The type is written even if the call fails: an unknown kind leaves 0 in the target
            // along with the error.
            Int32 type = NeigToType(*static_cast<const API_NeigID*>(p1));
            *static_cast<API_ElemTypeID*>(p2) = type;
            return type == 0 ? APIERR_BADPARS : NoError;
        });
        World::RegisterFourCC(Dispatcher::Goodies, APIAny_GetTextLineLengthID, [](void* p1, void* p2, void*, void*) -> GSErrCode {
            auto* pars = static_cast<API_TextLinePars*>(p1);
            auto* len = static_cast<double*>(p2);
            if (pars == nullptr || len == nullptr) return APIERR_BADPARS;
            *len = 0.0;
            if (St().refuseTextLength != 0) {
                // Counts down only from above 0: a count of 2 fails two calls and lets the third
                // through, while -1 stays and keeps refusing.
                if (St().refuseTextLength > 0) --St().refuseTextLength;
                return APIERR_GENERAL;
            }
            if (pars->lineStr == nullptr) return APIERR_BADPARS;
            // With a length given, the text needs no closing zero; without one it is read up to
            // the zero.
            std::string text = pars->lineLen > 0 ? std::string(pars->lineStr, pars->lineLen) : std::string(pars->lineStr);
            // Metric of the emulated host: every character is 0.6 of the size wide, bold (face bit 1) 10% wider.
            double chars = static_cast<double>(GS::UniString::FromUtf8(text).GetLength());
            double width = chars * pars->size * 0.6;
            // Ten characters of size 2 are 12.0 wide, and 13.2 in bold. Characters are counted
            // after decoding, so one of several UTF-8 bytes counts once.
            if (pars->face & 1) width *= 1.1;
            *len = width;
            return NoError;
        });
        World::RegisterFourCC(Dispatcher::Automate, APIDo_ZoomID, [](void* p1, void*, void*, void*) -> GSErrCode {
            const auto* box = static_cast<const API_Box*>(p1);
            char buf[160];
            // Four fixed decimals keep the record the same from run to run. No box is recorded as
            // "ZOOM fit".
            if (box) std::snprintf(buf, sizeof buf, "ZOOM %.4f %.4f %.4f %.4f", box->xMin, box->yMin, box->xMax, box->yMax);
            else std::snprintf(buf, sizeof buf, "ZOOM fit");
            RecordCall(buf);
            return NoError;
        });
        World::RegisterFourCC(Dispatcher::Automate, APIDo_RebuildID, [](void*, void*, void*, void*) -> GSErrCode {
            RecordCall("RBLD");
            return NoError;
        });
        World::RegisterFourCC(Dispatcher::Database, APIDb_GetElementInfoStringID, [](void* p1, void* p2, void*, void*) -> GSErrCode {
            if (p1 == nullptr || p2 == nullptr) return APIERR_BADPARS;
            const API_Guid& guid = *static_cast<const API_Guid*>(p1);
            // Comes before the lookup, so a text set for an element that no longer exists is not
            // returned.
            if (!World::Exists(guid)) return APIERR_DELETED;
            // An existing element without a text of its own gives an empty string and no error.
            auto it = St().idTexts.find(guid);
            *static_cast<GS::UniString*>(p2) = it == St().idTexts.end() ? GS::UniString() : it->second;
            return NoError;
        });

        // The neig kind of a clicked element is the kind the host gives its type.
        HostUI::SetNeigOfElement([](const API_Guid& guid) -> Int32 {
            const World::ElementRecord* r = World::Find(guid);
            // An element that is not found gives 0, the same as a type without a kind.
            return r ? HostServices::NeigIDOfElemType(r->elem.header.typeID) : 0;
        });
        HostUI::RegisterInterfaceCall(APIIo_SetMenuItemTextID, [](void* p1, void* p2, void*) -> GSErrCode {
            auto* ref = static_cast<const API_MenuItemRef*>(p1);
            if (ref == nullptr || p2 == nullptr) return APIERR_BADPARS;
            MenuEntry* m = FindMenu(ref->menuResID);
            // Items are numbered from 1, so an index of 0 or less is refused like an unknown menu.
            if (m == nullptr || ref->itemIndex < 1) return APIERR_BADID;
            // Stored per item in the menu entry; the first text set for an item creates its place.
            m->itemTexts[ref->itemIndex] = *static_cast<const GS::UniString*>(p2);
            if (HostEmu::IsCallLogging()) Trace("SMIT " + std::to_string(ref->menuResID) + " " + std::to_string(ref->itemIndex) + " " +
                  m->itemTexts[ref->itemIndex].ToUtf8());
            return NoError;
        });
        HostUI::RegisterInterfaceCall(APIIo_GetMenuItemFlagsID, [](void* p1, void* p2, void*) -> GSErrCode {
            auto* ref = static_cast<const API_MenuItemRef*>(p1);
            if (ref == nullptr || p2 == nullptr) return APIERR_BADPARS;
            MenuEntry* m = FindMenu(ref->menuResID);
            if (m == nullptr || ref->itemIndex < 1) return APIERR_BADID;
            // Uses find so that merely reading does not add an entry. An item whose flags were not
            // set reads as 0.
            auto it = m->itemFlags.find(ref->itemIndex);
            *static_cast<GSFlags*>(p2) = it == m->itemFlags.end() ? 0 : it->second;
            return NoError;
        });
        HostUI::RegisterInterfaceCall(APIIo_SetMenuItemFlagsID, [](void* p1, void* p2, void*) -> GSErrCode {
            auto* ref = static_cast<const API_MenuItemRef*>(p1);
            if (ref == nullptr || p2 == nullptr) return APIERR_BADPARS;
            MenuEntry* m = FindMenu(ref->menuResID);
            if (m == nullptr || ref->itemIndex < 1) return APIERR_BADID;
            m->itemFlags[ref->itemIndex] = *static_cast<const GSFlags*>(p2);
            return NoError;
        });
        HostUI::RegisterInterfaceCall(APIIo_TeamworkSyncID, [](void* p1, void* p2, void*) -> GSErrCode {
            // A missing argument is recorded as 0, like false. The call is only recorded; nothing
            // is synchronised.
            bool a = p1 ? *static_cast<const bool*>(p1) : false;
            bool b = p2 ? *static_cast<const bool*>(p2) : false;
            RecordCall(std::string("TWSC ") + (a ? "1" : "0") + " " + (b ? "1" : "0"));
            return NoError;
        });
        HostUI::RegisterInterfaceCall(APIIo_EditSelectionSettingsID, [](void* p1, void*, void*) -> GSErrCode {
            Int32 command = p1 ? *static_cast<const Int32*>(p1) : 0;
            RecordCall("ESPC " + std::to_string(command));
            if (St().selectionSettingsAnswers.empty()) {
                HostEmu::Violation("\"ESPC\": no scripted answer for the settings dialog of the selection");
                // A missing answer is reported as a violation, yet the caller sees a normal
                // return, as if the dialog had changed nothing.
                return NoError;
            }
            // Taken out of the queue before it runs, because the action may itself queue an answer
            // or open the dialog again.
            auto action = std::move(St().selectionSettingsAnswers.front().first);
            St().selectionSettingsAnswers.pop_front();
            if (action) action();
            return NoError;
        });
        HostUI::RegisterInterfaceCall(APIIo_ObjectSettingsID, [](void* p1, void*, void*) -> GSErrCode {
            auto* pars = static_cast<API_ObjectSettingsPars*>(p1);
            if (pars == nullptr || pars->elem == nullptr) return APIERR_BADPARS;
            // Recorded before an answer is looked for, so cancelled and unanswered dialogs show up
            // as well.
            RecordCall("OBJS " + std::to_string(pars->elem->header.typeID) + " " + std::to_string(pars->elem->object.libInd));
            // Cleared first, so every way out before the last lines reports that OK was not
            // pressed.
            pars->okPressed = false;
            if (St().objectSettingsAnswers.empty()) {
                HostEmu::Violation("\"OBJS\": no scripted answer for the object settings dialog");
                return APIERR_CANCEL;
            }
            HostServices::ObjectSettingsAnswer answer = std::move(St().objectSettingsAnswers.front().first);
            St().objectSettingsAnswers.pop_front();
            // Cancel uses up the answer and leaves the element and the caller's parameter list as
            // they were.
            if (!answer.ok) return APIERR_CANCEL;
            // OK: the caller gets a new list (a copy of its own, as edited in the dialog).
            API_AddParType** edited = nullptr;
            // Without a list from the caller there is none to copy, and the edit function gets
            // null for it.
            if (pars->addPars != nullptr) {
                World::ParamListPtr copy;
                if (GSErrCode err = World::ParamsFromHandle(pars->addPars, &copy)) return err;
                edited = World::ParamsToHandle(copy.get());
            }
            // The edit works on the caller's element itself, but on the new copy of the
            // parameters.
            if (answer.edit) answer.edit(*pars->elem, edited);
            // The caller's former list is replaced here, not freed: whoever passed it in must have
            // kept its pointer to dispose of it.
            pars->addPars = edited;
            pars->okPressed = true;
            return NoError;
        });

        // The option part's numeric switches are kept with the project.
        HostEmu::RegisterProjectSection(
            {"services.modelViewOptions",
             [](nlohmann::json& out) {
                 out = nlohmann::json::object();
                 API_Guid part = APIGuidFromString(kOptionPartGuid);
                 // The sets are built from the option part on their first read; build them here too, so
                 // that a project saves the same whether or not anything has read them yet.
                 InitOptions();
                 // The part is not loaded, so the values read from the file are written back
                 // unchanged. Saving without the library would otherwise lose them.
                 if (!St().optionsInitialised) {
                     for (const auto& [name, value] : St().savedSwitches) out[name] = value;
                     return;
                 }
                 for (const auto& [guid, list] : St().options) {
                     // Only the set of the option part is kept with the project; sets given under
                     // another guid through ChangeOptions are not written.
                     if (guid != part || !list) continue;
                     for (std::size_t i = 0; i < list->heads.size(); ++i) {
                         const World::ParamHead& h = list->heads[i];
                         // Texts, separators, titles and arrays have no single number to store.
                         if (h.hasArray || h.typeID == APIParT_CString || h.typeID == APIParT_Separator ||
                             h.typeID == APIParT_Title)
                             continue;
                         out[World::InternedName(h.nameId)] = h.real;
                     }
                 }
             },
             nullptr,
             [] {
                 // Goes further than ResetModelViewOptions by also dropping the saved values, so
                 // nothing of the old project shows in the next one.
                 St().savedSwitches.clear();
                 St().options.clear();
                 St().optionsInitialised = false;
             },
             [](const nlohmann::json& in, std::string* error) -> std::function<void()> {
                 // A null section is accepted, and its installer changes nothing.
                 if (in.is_null()) return [] {};
                 if (!in.is_object()) {
                     *error = "the section must be an object";
                     return nullptr;
                 }
                 // Gathered in full before anything is installed, so one bad value rejects the
                 // section and leaves the current options alone.
                 auto values = std::make_shared<std::map<std::string, double>>();
                 for (auto it = in.begin(); it != in.end(); ++it) {
                     if (!it.value().is_number()) {
                         *error = "option \"" + it.key() + "\" is no number";
                         return nullptr;
                     }
                     (*values)[it.key()] = it.value().get<double>();
                 }
                 return [values] {
                     St().savedSwitches = std::move(*values);
                     // Sets already built hold the old values. Dropping them makes the next
                     // InitOptions build again and lay the new ones on top.
                     St().options.clear();
                     St().optionsInitialised = false;
                 };
             }});
    }
} g_registration;

}  // namespace

namespace HostServices {

// Types without a row in the table give 0.
Int32 NeigIDOfElemType(Int32 typeID)
{
    auto it = TypeToNeig().find(typeID);
    return it == TypeToNeig().end() ? 0 : it->second;
}

Int32 ElemTypeOfNeigID(Int32 neigID) { return NeigToType(neigID); }

std::vector<std::string> RecordedCalls() { return Records(); }

void SetReferenceLevels(double level1, double level2)
{
    St().refLevel1 = level1;
    St().refLevel2 = level2;
}

// Only noted here; the folder is created when the add-on first asks for it.
void SetSpecialFolder(Int32 number, const std::string& path) { St().specialFolders[number] = path; }

// The element is not checked here. The query does that when it is made, so a text may be set
// before the element exists.
void SetElementIDText(const API_Guid& guid, const std::string& text) { St().idTexts[guid] = GS::UniString::FromUtf8(text); }

// Replaces the count left from an earlier call: 2 refuses the next two measurements, a negative
// number all of them, and 0 ends the refusing.
void RefuseTextLineLength(int count) { St().refuseTextLength = count; }

void QueueObjectSettingsAnswer(const ObjectSettingsAnswer& answer, const std::string& label)
{
    // An empty label is replaced by one that tells ok from cancel, so a leftover answer can still
    // be recognised.
    St().objectSettingsAnswers.emplace_back(answer, label.empty() ? std::string("object settings answer ") + (answer.ok ? "ok" : "cancel")
                                                                  : label);
}

void QueueSelectionSettingsAnswer(std::function<void()> action, const std::string& label)
{
    St().selectionSettingsAnswers.emplace_back(std::move(action), label.empty() ? "selection settings answer" : label);
}

std::size_t PendingSettingsAnswers() { return St().objectSettingsAnswers.size() + St().selectionSettingsAnswers.size(); }

// Labels of the answers no dialog has used yet: first those for objects, then those for the
// selection, each in queue order.
std::vector<std::string> UnusedSettingsAnswers()
{
    std::vector<std::string> out;
    for (const auto& a : St().objectSettingsAnswers) out.push_back(a.second);
    for (const auto& a : St().selectionSettingsAnswers) out.push_back(a.second);
    return out;
}

// False if the part is not loaded, its set is missing or the name is unknown. The value may be
// null to ask only whether the option exists.
bool GetModelViewOption(const std::string& name, double* value)
{
    InitOptions();
    API_Guid part = APIGuidFromString(kOptionPartGuid);
    for (const auto& [guid, list] : St().options) {
        if (guid != part || !list) continue;
        Int32 i = World::FindParam(*list, name.c_str());
        if (i < 0) return false;
        if (value) *value = World::ParamReal(*list, i);
        return true;
    }
    return false;
}

// The saved switches stay, unlike in the section's own reset: the next read builds the set from
// the library and applies the project's values again, while changes made through ChangeOptions are
// lost.
void ResetModelViewOptions()
{
    St().options.clear();
    St().optionsInitialised = false;
}

}  // namespace HostServices

// Counterpart of GetOptions. It takes the address of the pointer so that it can null it, which
// makes a second call do nothing.
void ACAPI_FreeGDLModelViewOptionsPtr(GS::Array<API_GDLModelViewOptions>** options)
{
    if (options == nullptr || *options == nullptr) return;
    // The handles go first: they were allocated one by one, and once the array is deleted nothing
    // points to them.
    for (auto& o : **options)
        if (o.params) ACAPI_DisposeAddParHdl(&o.params);
    delete *options;
    *options = nullptr;
}
