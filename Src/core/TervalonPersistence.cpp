// Preferences and project content of the add-on object, and the merge of the project content in
// teamwork projects.
#include <memory>
#include <optional>
#include <vector>

#include "foundation/CDataStorage.hpp"
#include "IO/Location.hpp"
#include "core/Tervalon.hpp"

namespace {

constexpr UInt32 kPrefTag = FourCC("PREF");
const char* const kStorageName = "Tervalon";

}  // namespace

// ---- the two contents ------------------------------------------------------------------------------

bool Tervalon::Save(CDataRecorder& stream)
{
    if (stream.storageTag == kPrefTag) return SavePreferenceContent(stream);
    return SaveProjectContent(stream);
}

bool Tervalon::Load(CDataRecorder& stream)
{
    if (stream.storageTag == kPrefTag) return LoadPreferenceContent(stream);
    return LoadProjectContent(stream);
}

bool Tervalon::SavePreferenceContent(CDataRecorder& stream)
{
    StoreActUserSettings();
    bool ok = stream << PreferencesVersion;
    ok = ok && toolPalette.SaveData(stream);
    ok = ok && (stream << GS::UniString()) && (stream << false) && (stream << false);
    ok = ok && (stream << lastImportFolder);
    ok = ok && rollDownPalette.SaveData(stream);
    return ok;
}

bool Tervalon::LoadPreferenceContent(CDataRecorder& stream)
{
    // One pass into scratch windows to see that the whole content reads, then the real pass from the
    // same position.
    const UInt32 start = stream.GetPosition();
    Int32 version = 0;
    {
        ToolPalette tool;
        RollDownPalette main;
        GS::UniString text, folder;
        bool flag = false;
        if (!(stream >> version) || version < 1 || !tool.LoadData(stream) || !(stream >> text) || !(stream >> flag))
            return false;
        if (version >= 5 && (!(stream >> flag) || !(stream >> folder))) return false;
        if (version >= 10 && !main.LoadData(stream)) return false;
    }
    stream.SetPosition(start);
    GS::UniString text;
    bool flag = false;
    stream >> version;
    toolPalette.LoadData(stream);
    stream >> text;
    stream >> flag;
    if (version >= 5) {
        stream >> flag;
        stream >> lastImportFolder;
    }
    if (version >= 10) rollDownPalette.LoadData(stream);
    return true;
}

// ---- stores ----------------------------------------------------------------------------------------

void Tervalon::SavePref()
{
    CDataStorage storage(kStorageName, 40000);
    storage.AddModule(this, PrefModuleId, false);
    storage.SaveToACPreferences(PreferencesVersion);
}

bool Tervalon::LoadPref()
{
    CDataStorage storage(kStorageName, 40000);
    storage.AddModule(this, PrefModuleId, false);
    return storage.LoadFromACPreferences();
}

std::vector<char> Tervalon::ProjectContentBytes()
{
    CDataStorage storage(kStorageName);
    storage.AddModule(this, ProjectModuleId, false);
    GSHandle written = nullptr;
    std::vector<char> bytes;
    if (!storage.SaveToHandle(&written)) return bytes;
    const GSSize size = BMGetHandleSize(written);
    if (size > 0) bytes.assign(*written, *written + size);
    BMKillHandle(&written);
    return bytes;
}

void Tervalon::SaveData()
{
    // Stored content that could not be read stays in the project as it is until the content in hand
    // changes: writing the content in hand instead would overwrite it with settings it never held.
    bool write = true;
    if (keepStoredContent) {
        write = ProjectContentBytes() != keptContent;
        if (write) {
            keepStoredContent = false;
            keptContent.clear();
        }
    }
    if (write) {
        CDataStorage storage(kStorageName);
        storage.AddModule(this, ProjectModuleId, false);
        storage.SaveProject(nullptr, GS::UniString());
    }
    categories.SaveToAddOnObject();
}

namespace {

// "project "NAME"", or "this project" while it has no name; capitalised to begin a sentence.
GS::UniString ProjectTitle(const API_ProjectInfo& info, bool capital = false)
{
    if (info.projectName == nullptr || info.projectName->IsEmpty()) return GS::UniString(capital ? "This project" : "this project");
    return GS::UniString(capital ? "Project \"" : "project \"") + *info.projectName + "\"";
}

}  // namespace

void Tervalon::LoadData(ProjectChange change)
{
    const bool wasPending = migrationPending;
    const bool received = change == ProjectChange::Received;
    // Told once: stored content already kept since the project was opened stays kept.
    const bool kept = received && keepStoredContent;
    migrationPending = false;
    needObserverUpdate = false;
    CDataStorage storage(kStorageName);
    storage.AddModule(this, ProjectModuleId, false);
    bool damaged = false;
    if (!storage.LoadProject(nullptr, GS::UniString())) {
        // A project without content of its own: the preferences stand in for it.
        needObserverUpdate = true;
        LoadPref();
    } else if (storage.GetModules().empty() || !storage.GetModules().front().loaded) {
        // Content that is there but does not read changes nothing, the pending migration included.
        migrationPending = wasPending;
        damaged = true;
    }
    if (!damaged) {
        keepStoredContent = false;
        keptContent.clear();
    } else if (!kept) {
        // Received content is the project's own content in hand, which a save writes again; an opened
        // or new project's record is kept until the content in hand is no longer what it is now.
        if (!received) {
            keptContent = ProjectContentBytes();
            keepStoredContent = true;
        }
        ACAPI_WriteReport(GS::UniString(received ? "The Tervalon settings received for " : "The Tervalon settings stored in ") +
                              ProjectTitle(projectInfo) +
                              " (default elements, import options, options, members' settings) cannot be read: " +
                              (received ? "the settings in hand stay." :
                                          "the settings in hand stay, and the stored ones are kept as they are until the settings are changed."),
                          false);
    }
    if (needObserverUpdate) UpdateObserverAttach();
    LoadCategories(change);
    LoadConfig();
    LockOldElements();
    if (change == ProjectChange::Opened) ReportUnknownDependencyRules();
    // Every category pop-up shows the categories of the project now in hand, never those of the last one.
    RefreshCategoryPopups();
}

void Tervalon::LoadCategories(ProjectChange change)
{
    // Received changes belong to the project in hand, whose categories the model already holds.
    const bool received = change == ProjectChange::Received;
    const bool kept = received && categories.KeepsStoredRecord();
    if (!received) categories.ResetToDefaults();
    const SpotLevelCategories::StoredRecord stored = categories.ReadFromAddOnObject();
    if (stored != SpotLevelCategories::StoredRecord::Damaged) categories.ForgetStoredRecord();
    switch (stored) {
        case SpotLevelCategories::StoredRecord::Read:
            if (const std::optional<Int32>& replaced = categories.ReplacedActIndex()) {
                const GS::UniString first = categories.GetNameByIndex(categories.GetActIndex());
                ACAPI_WriteReport(GS::UniString("The active category stored in ") + ProjectTitle(projectInfo) + " (index " +
                                      DGLongToString(*replaced, 8) + ") is none of its categories: the first category, \"" + first +
                                      "\", is active instead.",
                                  false);
            }
            break;
        case SpotLevelCategories::StoredRecord::Missing:
            if (change == ProjectChange::Opened)
                ACAPI_WriteReport(ProjectTitle(projectInfo, true) + " stores no categories of its own: it starts with the default categories.",
                                  false);
            break;
        case SpotLevelCategories::StoredRecord::Damaged:
            // Told once: a record already kept since the project was opened keeps what it is kept for.
            if (kept) break;
            categories.KeepStoredRecord();
            ACAPI_WriteReport(GS::UniString("The categories stored in ") + ProjectTitle(projectInfo) + " cannot be read: " +
                                  (received ? "the categories in hand stay" : "it shows the default categories") +
                                  ", and the stored ones are kept as they are until the categories are changed.",
                              false);
            break;
    }
}

void Tervalon::LoadConfig()
{
    IO::Location own;
    if (ACAPI_GetOwnLocation(&own) != NoError) return;
    GS::UniString path;
    own.ToPath(&path);
}

void Tervalon::Init()
{
    reportedSurfaceFaults.clear();
    LoadPref();
    LoadData(ProjectChange::Opened);
    rollDownPalette.Init();
}

// ---- teamwork merge --------------------------------------------------------------------------------

GSErrCode Tervalon::ModulDataMergeHandler(API_MDSetCmd mergeCommand, const GS::UniString& modulName,
                                          const API_ModulData* /*originalInfo*/, const API_ModulData* toMergeInfo,
                                          API_ModulData* destInfo)
{
    StoreActUserSettings();
    UpdateTeamWorkData();
    if ((mergeCommand != APIMDSetMerge_TW && mergeCommand != APIMDSetMerge_TWOwn) || !modulName.IsEmpty()) return NoError;
    if (destInfo == nullptr) return NoError;

    // The content to merge is read into a content-only object: no windows, no registrations.
    TervalonContent merged;
    bool loaded = false;
    if (toMergeInfo != nullptr && toMergeInfo->dataHdl != nullptr) {
        CDataStorage storage(kStorageName);
        storage.AddModule(&merged, ProjectModuleId, false);
        storage.LoadFromHandle(toMergeInfo->dataHdl);
        loaded = !storage.GetModules().empty() && storage.GetModules().front().loaded;
    }
    if (!loaded) {
        // Nothing readable to merge: the data to merge go on unchanged.
        destInfo->dataVersion = toMergeInfo != nullptr ? toMergeInfo->dataVersion : 1;
        destInfo->platformSign = toMergeInfo != nullptr ? toMergeInfo->platformSign : API_PlatformSign_mm;
        GSHandle copy = nullptr;
        if (toMergeInfo != nullptr && toMergeInfo->dataHdl != nullptr) BMHandleToHandle(toMergeInfo->dataHdl, &copy);
        if (destInfo->dataHdl != nullptr) BMKillHandle(&destInfo->dataHdl);
        destInfo->dataHdl = copy;
        return NoError;
    }

    // The current member's own entry wins over the one in the data to merge.
    const Int16 member = projectInfo.userId;
    const UserSettings* own = nullptr;
    for (GS::UIndex i = 0; member > 0 && own == nullptr && i < userSettings.GetSize(); ++i)
        if (userSettings[i].userId == member) own = &userSettings[i];
    if (own != nullptr) {
        GS::UIndex j = 0;
        while (j < merged.userSettings.GetSize() && merged.userSettings[j].userId != member) ++j;
        if (j < merged.userSettings.GetSize())
            merged.userSettings[j] = *own;
        else
            merged.userSettings.Append(*own);
    }
    userSettings = merged.userSettings;

    destInfo->dataVersion = 1;
    destInfo->platformSign = API_PlatformSign_mm;
    CDataStorage storage(kStorageName);
    storage.AddModule(&merged, ProjectModuleId, false);
    GSHandle written = nullptr;
    if (storage.SaveToHandle(&written)) {
        if (destInfo->dataHdl != nullptr) BMKillHandle(&destInfo->dataHdl);
        destInfo->dataHdl = written;
    }
    return NoError;
}
