// The options and default elements of one teamwork member, kept in a list in the project content.
//
// Stream: int16 version (1), int16 userId, int16 slopeInputMode, bool autoFallLineInfo, then for each
// of the four element kinds the element record and the parameter-list record.
//
// Value semantics: copies (construction and assignment) copy the four parameter lists deeply, and
// the destructor disposes the entry's own lists, so entries can be copied, appended and replaced
// freely without sharing a handle.
#pragma once

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"
#include "foundation/IFileIO.hpp"

class UserSettings : public IFileIO {
public:
    static constexpr int KindCount = 4;
    static constexpr Int16 StreamVersion = 1;

    UserSettings();
    UserSettings(const UserSettings& source);
    UserSettings& operator=(const UserSettings& source);
    ~UserSettings() override;

    bool Save(CDataRecorder& stream) override;
    // All or nothing: the entry is read into a fresh record and taken over only when every part
    // read; false (entry unchanged) otherwise. Any stored version is accepted.
    bool Load(CDataRecorder& stream) override;

    // Disposes the four parameter lists.
    void DisposeParameters();

    Int16 userId = 0;
    Int16 slopeInputMode = 0;
    bool autoFallLineInfo = false;
    API_Element defaultElem[KindCount];
    API_AddParType** defaultPars[KindCount] = {nullptr, nullptr, nullptr, nullptr};
};
