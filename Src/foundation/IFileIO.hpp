// The interface of every persistent record: it writes itself to and reads itself from a byte stream.
// Save/Load serve the module stores and memory handles; SaveToUserData/LoadFromUserData serve element
// user data, where the host keeps the record's version beside the data.
//
// A Load that returns false must leave the record as it was (read into temporaries, assign only a
// complete value): the stores report such a record as absent.
#pragma once

class CDataRecorder;

class IFileIO {
public:
    virtual ~IFileIO() = default;

    virtual bool Save(CDataRecorder& /*stream*/) { return true; }
    virtual bool Load(CDataRecorder& /*stream*/) { return true; }
    virtual bool SaveToUserData(int /*version*/, CDataRecorder& /*stream*/) { return true; }
    virtual bool LoadFromUserData(int /*version*/, CDataRecorder& /*stream*/) { return true; }
};
