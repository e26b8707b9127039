// The project content: its stream with every version gate, the member entries and the scratch copy
// that makes a read all or nothing.
#include "core/TervalonContent.hpp"

#include <utility>

#include "IO/Location.hpp"
#include "foundation/RARUrud.hpp"
#include "core/RecordCodec.hpp"
#include "core/Tervalon.hpp"

// Moves the project content between the object, its stream and the per-member entries. Saving
// first files the current options under the current member and then writes the fields in a fixed
// order. Loading reads the same order through version gates into a scratch record and changes the
// object only once the stream has read to the end. Parameter lists are owned handles, so each
// hand-over either duplicates the list or moves the pointer and clears its source.
bool TervalonContent::needObserverUpdate = false;

namespace {

constexpr UInt32 kPrefTag = FourCC("PREF");

// Smallest stored member entry: its four leading fields and four times the shortest element record
// (an older header alone) with an empty list.
constexpr UInt32 kMinUserSettingsBytes = 7 + 4 * (65 + 4);

}  // namespace

TervalonContent::TervalonContent() = default;

TervalonContent::~TervalonContent()
{
    for (auto& pars : defaultPars)
        if (pars != nullptr) ACAPI_DisposeAddParHdl(&pars);
    ReleaseProjectInfo(projectInfo);
}

// Each pointer must be null or come from new. Clearing them afterwards makes a second call on the
// same record harmless.
void TervalonContent::ReleaseProjectInfo(API_ProjectInfo& info)
{
    delete info.location;
    delete info.location_team;
    delete info.projectPath;
    delete info.projectName;
    info.location = nullptr;
    info.location_team = nullptr;
    info.projectPath = nullptr;
    info.projectName = nullptr;
}

// ---- member entries --------------------------------------------------------------------------------

void TervalonContent::StoreActUserSettings()
{
    UserSettings entry;
    entry.userId = projectInfo.userId;
    entry.slopeInputMode = static_cast<Int16>(slopeInputMode);
    entry.autoFallLineInfo = autoFallLineInfo;
    for (int kind = 0; kind < KindCount; ++kind) {
        entry.defaultElem[kind] = defaultElem[kind];
        // The list is duplicated, because the object goes on owning and disposing its own handle.
        if (defaultPars[kind] != nullptr) RARUrud::BMAddParHandleToAddParHandle(defaultPars[kind], &entry.defaultPars[kind]);
    }
    for (GS::UIndex i = 0; i < userSettings.GetSize(); ++i) {
        if (userSettings[i].userId == entry.userId) {
            userSettings[i] = entry;
            return;
        }
    }
    userSettings.Append(entry);
}

// Without an entry for the current member nothing changes. With one, a kind whose entry has no
// list loses its current list too, unlike loading, where a null list leaves the old one in place.
void TervalonContent::RefreshActUserSettings()
{
    for (GS::UIndex i = 0; i < userSettings.GetSize(); ++i) {
        const UserSettings& entry = userSettings[i];
        if (entry.userId != projectInfo.userId) continue;
        slopeInputMode = entry.slopeInputMode;
        autoFallLineInfo = entry.autoFallLineInfo;
        for (int kind = 0; kind < KindCount; ++kind) {
            defaultElem[kind] = entry.defaultElem[kind];
            // The duplicate is made before the old list is disposed, and replaces it even when it
            // stayed null.
            API_AddParType** copy = nullptr;
            if (entry.defaultPars[kind] != nullptr) RARUrud::BMAddParHandleToAddParHandle(entry.defaultPars[kind], &copy);
            if (defaultPars[kind] != nullptr) ACAPI_DisposeAddParHdl(&defaultPars[kind]);
            defaultPars[kind] = copy;
        }
        return;
    }
}

// ---- stream ----------------------------------------------------------------------------------------

bool TervalonContent::Save(CDataRecorder& stream) { return SaveProjectContent(stream); }

bool TervalonContent::Load(CDataRecorder& stream)
{
    // Content tagged as preferences is refused before a byte is read. LoadProjectContent does not
    // look at the tag itself.
    if (stream.storageTag == kPrefTag) return false;
    return LoadProjectContent(stream);
}

bool TervalonContent::SaveProjectContent(CDataRecorder& stream)
{
    // Has to run before the entry count is written, since it may append an entry. The entry stays
    // filed even if a later write fails.
    StoreActUserSettings();
    bool ok = (stream << ProjectContentVersion) && (stream << static_cast<Int32>(1));
    // From here on the first failed write clears ok, and the remaining writes are skipped.
    for (int kind = 0; ok && kind < KindCount; ++kind)
        ok = RecordCodec::WriteElement(stream, defaultElem[kind]) && RecordCodec::WriteParameterList(stream, defaultPars[kind]);
    ok = ok && (stream << separator) && (stream << columnLayout) && (stream << unit) && (stream << category);
    ok = ok && (stream << customSeparator) && (stream << lastImportFolder);
    ok = ok && (stream << autoFallLineInfo) && (stream << placeTextInteractively) && (stream << migrationPending);
    ok = ok && (stream << slopeInputMode);
    ok = ok && (stream << static_cast<Int32>(userSettings.GetSize()));
    for (GS::UIndex i = 0; ok && i < userSettings.GetSize(); ++i) ok = userSettings[i].Save(stream);
    return ok;
}

namespace {

// What one read of the project content produced, before it is taken over.
struct ContentRead {
    Int32 version = 0;
    // Tells a kind the version does not store from a kind stored without a parameter list; both
    // leave pars null.
    bool kindRead[TervalonContent::KindCount] = {false, false, false, false};
    API_Element elems[TervalonContent::KindCount];
    API_AddParType** pars[TervalonContent::KindCount] = {nullptr, nullptr, nullptr, nullptr};
    bool migrationPending = false;
    Int32 separator = 0, columnLayout = 0, unit = 0, category = 0;
    GS::UniString customSeparator, lastImportFolder;
    bool autoFallLineInfo = false, placeTextInteractively = false;
    Int32 slopeInputMode = 0;
    TypVektor<UserSettings> entries;

    // Disposes the lists still held here, so every early return of the read frees what it had
    // gathered.
    ~ContentRead()
    {
        for (auto& p : pars)
            if (p != nullptr) ACAPI_DisposeAddParHdl(&p);
    }
};

}  // namespace

bool TervalonContent::LoadProjectContent(CDataRecorder& stream)
{
    ContentRead r;
    // Values a version lacks keep what the object held.
    r.separator = separator;
    r.columnLayout = columnLayout;
    r.unit = unit;
    r.category = category;
    r.customSeparator = customSeparator;
    r.lastImportFolder = lastImportFolder;
    r.autoFallLineInfo = autoFallLineInfo;
    r.placeTextInteractively = placeTextInteractively;
    r.slopeInputMode = slopeInputMode;
    r.migrationPending = false;

    Int32 reserved = 0;
    // The second number is read only to move past it; its value is not checked.
    if (!(stream >> r.version) || !(stream >> reserved)) return false;
    const Int32 v = r.version;
    if (v < 1) return false;

    // Version 3 gives kinds 0 to 2, so kind 3 keeps its element and list.
    const int kinds = v >= 4 ? KindCount : KindCount - 1;
    for (int kind = 0; kind < kinds; ++kind) {
        r.elems[kind] = defaultElem[kind];
        if (!RecordCodec::ReadElement(stream, r.elems[kind]) || !RecordCodec::ReadParameterList(stream, &r.pars[kind]))
            return false;
        r.kindRead[kind] = true;
    }

    // Each version adds fields at the end; a version before the stored migration flag is migrated.
    if (v >= 2) {
        if (!(stream >> r.separator) || !(stream >> r.columnLayout) || !(stream >> r.unit) || !(stream >> r.category) ||
            !(stream >> r.customSeparator))
            return false;
        if (v >= 5 && !(stream >> r.lastImportFolder)) return false;
    }
    if (v >= 3 && !(stream >> r.autoFallLineInfo)) return false;
    if (v >= 7 && !(stream >> r.placeTextInteractively)) return false;
    // Version 7 content, for example, ends after placeTextInteractively, so the flag is set
    // without reading anything.
    if (v < 8)
        r.migrationPending = true;
    else if (!(stream >> r.migrationPending))
        return false;
    if (v >= 9 && !(stream >> r.slopeInputMode)) return false;
    if (v >= 11) {
        Int32 n = 0;
        if (!(stream >> n)) return false;
        // The count is checked before any entry is read: 1000 entries need at least 283000 bytes
        // left in the stream.
        if (n < 0 || n > MaxUserSettingsEntries || static_cast<UInt64>(n) * kMinUserSettingsBytes > stream.GetBytesLeft())
            return false;
        for (Int32 i = 0; i < n; ++i) {
            UserSettings entry;
            if (!entry.Load(stream) || !r.entries.Append(entry)) return false;
        }
    }

    // The whole content read: take it over.
    migrationPending = r.migrationPending;
    // Only ever raised here, so loading newer content afterwards does not withdraw a pending
    // request.
    if (v <= 5) needObserverUpdate = true;
    for (int kind = 0; kind < KindCount; ++kind) {
        if (!r.kindRead[kind]) continue;
        defaultElem[kind] = r.elems[kind];
        if (r.pars[kind] != nullptr) {
            if (defaultPars[kind] != nullptr) ACAPI_DisposeAddParHdl(&defaultPars[kind]);
            defaultPars[kind] = r.pars[kind];
            // Ownership has passed to the object; without this the scratch record's destructor
            // would dispose the list just taken over.
            r.pars[kind] = nullptr;
        }
    }
    separator = r.separator;
    columnLayout = r.columnLayout;
    unit = r.unit;
    category = r.category;
    customSeparator = r.customSeparator;
    lastImportFolder = r.lastImportFolder;
    autoFallLineInfo = r.autoFallLineInfo;
    placeTextInteractively = r.placeTextInteractively;
    slopeInputMode = r.slopeInputMode;
    userSettings = std::move(r.entries);
    // Works on the lists just taken over, so it must follow the loop above. A library part that is
    // not found does not make the load fail.
    for (int kind = 0; kind < KindCount; ++kind)
        if (r.kindRead[kind]) RefreshLibraryLevelValues(kind);
    return true;
}

// Overwrites only those of the two parameters that the stored list already has; it adds none.
void TervalonContent::RefreshLibraryLevelValues(int kind)
{
    if (defaultPars[kind] == nullptr) return;
    const Int32 libInd = Tervalon::SearchLibPart(static_cast<Tervalon::SubType>(kind));
    if (libInd < 1) return;
    double a = 0.0, b = 0.0;
    Int32 count = 0;
    API_AddParType** libPars = nullptr;
    if (ACAPI_LibPart_GetParams(libInd, &a, &b, &count, &libPars) != NoError) return;
    for (const char* name : {"ac_toplevel", "versionNr"}) {
        const Int32 to = RARUrud::GetParamIndex(name, defaultPars[kind]);
        if (to < 0) continue;
        const Int32 from = RARUrud::GetParamIndex(name, libPars);
        (*defaultPars[kind])[to].value.real = from >= 0 ? (*libPars)[from].value.real : 0.0;
    }
    if (libPars != nullptr) ACAPI_DisposeAddParHdl(&libPars);
}
