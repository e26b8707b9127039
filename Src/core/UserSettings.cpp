/*
 * Copies, writes and reads one member's options together with a default element and a parameter
 * list per kind. The copy constructor relies on assignment, while Load fills a temporary entry and
 * moves its handles over. Save and Load walk the fields in the same order, so a change to one
 * needs the matching change in the other.
 */
#include "core/UserSettings.hpp"

#include "foundation/RARUrud.hpp"
#include "core/RecordCodec.hpp"

UserSettings::UserSettings() = default;

// The in-class defaults have already set the lists to null, so the assignment finds nothing to
// dispose here.
UserSettings::UserSettings(const UserSettings& source) : IFileIO(source) { *this = source; }

UserSettings& UserSettings::operator=(const UserSettings& source)
{
    if (this == &source) return *this;
    userId = source.userId;
    slopeInputMode = source.slopeInputMode;
    autoFallLineInfo = source.autoFallLineInfo;
    for (int kind = 0; kind < KindCount; ++kind) {
        defaultElem[kind] = source.defaultElem[kind];
        API_AddParType** copy = nullptr;
        if (source.defaultPars[kind] != nullptr)
            RARUrud::BMAddParHandleToAddParHandle(source.defaultPars[kind], &copy);
        // The old list goes only once the copy exists. A null source list leaves copy null, which
        // clears this entry's list too.
        if (defaultPars[kind] != nullptr) ACAPI_DisposeAddParHdl(&defaultPars[kind]);
        defaultPars[kind] = copy;
    }
    return *this;
}

UserSettings::~UserSettings() { DisposeParameters(); }

void UserSettings::DisposeParameters()
{
    for (auto& pars : defaultPars)
        if (pars != nullptr) ACAPI_DisposeAddParHdl(&pars);
}

bool UserSettings::Save(CDataRecorder& stream)
{
    bool ok = (stream << StreamVersion) && (stream << userId) && (stream << slopeInputMode) && (stream << autoFallLineInfo);
    // Having ok in the loop condition stops writing at the first record that fails.
    for (int kind = 0; ok && kind < KindCount; ++kind)
        ok = RecordCodec::WriteElement(stream, defaultElem[kind]) && RecordCodec::WriteParameterList(stream, defaultPars[kind]);
    return ok;
}

bool UserSettings::Load(CDataRecorder& stream)
{
    // If a read fails midway, r's destructor disposes the lists read so far.
    UserSettings r;
    Int16 version = 0;
    bool ok = (stream >> version) && (stream >> r.userId) && (stream >> r.slopeInputMode) && (stream >> r.autoFallLineInfo);
    for (int kind = 0; ok && kind < KindCount; ++kind) {
        r.defaultElem[kind] = API_Element();
        ok = RecordCodec::ReadElement(stream, r.defaultElem[kind]) &&
             RecordCodec::ReadParameterList(stream, &r.defaultPars[kind]);
    }
    if (!ok) return false;
    // Take over the fresh lists without copying them.
    DisposeParameters();
    userId = r.userId;
    slopeInputMode = r.slopeInputMode;
    autoFallLineInfo = r.autoFallLineInfo;
    for (int kind = 0; kind < KindCount; ++kind) {
        defaultElem[kind] = r.defaultElem[kind];
        defaultPars[kind] = r.defaultPars[kind];
        // Otherwise r's destructor would dispose the handles this entry has just taken over.
        r.defaultPars[kind] = nullptr;
    }
    return true;
}
