// Makes the floor plan the current database for the time of a scope when asked and another database
// is current, and switches back at its end (or earlier with Restore).
#pragma once

#include "HostApi.hpp"

class FloorPlanScope {
public:
    explicit FloorPlanScope(bool doSwitch = true)
    {
        if (!doSwitch) return;
        API_DatabaseInfo current{};
        if (ACAPI_Database(APIDb_GetCurrentDatabaseID, &current) != NoError) return;
        if (current.typeID == APIWind_FloorPlanID) return;
        API_DatabaseInfo floorPlan{};
        floorPlan.typeID = APIWind_FloorPlanID;
        if (ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &floorPlan) == NoError) {
            previous = current;
            switched = true;
        }
    }
    ~FloorPlanScope() { Restore(); }
    FloorPlanScope(const FloorPlanScope&) = delete;
    FloorPlanScope& operator=(const FloorPlanScope&) = delete;

    void Restore()
    {
        if (!switched) return;
        switched = false;
        ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &previous);
    }
    bool Switched() const { return switched; }

private:
    API_DatabaseInfo previous{};
    bool switched = false;
};
