// The project content of the add-on: the stored default element and parameter list of each element
// kind, the point-import options, a few user options and the per-member settings of teamwork
// projects. The add-on object `Tervalon` is one; the module-data merge reads and writes the content
// of other members through a plain TervalonContent, which builds no windows and touches neither the
// live object nor the host's palette registrations.
//
// Project content stream (module "MAIN", version 11):
//   int32 version, int32 1 (reserved), 4 x (element record, parameter-list record), int32 separator,
//   int32 columnLayout, int32 unit, int32 category (unit before category), text customSeparator,
//   text lastImportFolder, bool autoFallLineInfo, bool placeTextInteractively, bool migrationPending,
//   int32 slopeInputMode, int32 n, n x UserSettings.
// Older versions are read with these gates: kind 3 from 4, import options from 2, lastImportFolder
// from 5, autoFallLineInfo from 3, placeTextInteractively from 7 (below 8 migration is pending),
// migrationPending from 8, slopeInputMode from 9, the member entries from 11. What an older version
// lacks keeps the value the object held.
#pragma once

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"
#include "foundation/IFileIO.hpp"
#include "foundation/TypVektor.hpp"
#include "core/UserSettings.hpp"

// The unit in which falls are typed and shown.
enum SlopeInputMode : Int32 {
    SlopePercent = 0,
    SlopePerMille = 1,
    SlopeRatio = 2  // 1:n
};

class TervalonContent : public IFileIO {
public:
    static constexpr int KindCount = 4;
    static constexpr Int32 ProjectContentVersion = 11;
    // Member entries read from one stream at most (far above any team's size).
    static constexpr Int32 MaxUserSettingsEntries = 100000;

    TervalonContent();
    // Disposes the four stored parameter lists and the project information's texts and locations.
    ~TervalonContent() override;
    TervalonContent(const TervalonContent&) = delete;
    TervalonContent& operator=(const TervalonContent&) = delete;

    // The project content (Save first files the current options under the current member).
    bool Save(CDataRecorder& stream) override;
    // All or nothing: the stream is read into a scratch copy and taken over only when it read
    // completely; false, changing nothing, otherwise.
    bool Load(CDataRecorder& stream) override;

    bool SaveProjectContent(CDataRecorder& stream);
    bool LoadProjectContent(CDataRecorder& stream);

    // Files the current options and default elements under projectInfo's member id: the first entry
    // with that id is replaced, or a new entry appended.
    void StoreActUserSettings();
    // The reverse: takes options and default elements from the current member's entry, when there is one.
    void RefreshActUserSettings();

    // Releases the locations and texts the project information holds and clears those pointers.
    static void ReleaseProjectInfo(API_ProjectInfo& info);

    // ---- content -----------------------------------------------------------------------------------
    bool migrationPending = true;
    // point import
    Int32 separator = 1;
    Int32 columnLayout = 1;
    Int32 category = 1;
    Int32 unit = 1;
    GS::UniString customSeparator;
    GS::UniString lastImportFolder;
    // options
    bool autoFallLineInfo = false;
    bool placeTextInteractively = false;
    Int32 slopeInputMode = SlopePercent;
    // stored default element and parameter list per element kind (Tervalon::SubType); the lists are owned
    API_Element defaultElem[KindCount];
    API_AddParType** defaultPars[KindCount] = {nullptr, nullptr, nullptr, nullptr};
    // one entry per teamwork member, key userId
    TypVektor<UserSettings> userSettings;
    // the open project's information (teamwork flag, own member id)
    API_ProjectInfo projectInfo;

    // Observers must be attached after loading: raised by content of version 5 or older and by a
    // project without content, consumed by Tervalon::LoadData.
    static bool needObserverUpdate;

protected:
    // Copies the values of "ac_toplevel" and "versionNr" of the kind's loaded library part (0 for one
    // it lacks) into the kind's stored list; nothing when the library part is not loaded.
    void RefreshLibraryLevelValues(int kind);
};
