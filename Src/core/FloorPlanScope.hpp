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

// Brings the floor plan in front for the time of a scope, for commands that edit elements the user chose
// in any window: a section, elevation or interior elevation gives way to the floor-plan window, any other
// window only makes the floor plan the current database. At its end the window read at the start comes
// back in front. Nothing is switched while the floor plan is in front.
class FloorPlanWindowScope {
public:
    FloorPlanWindowScope()
    {
        if (ACAPI_Database(APIDb_GetCurrentWindowID, &previous) != NoError || previous.typeID == APIWind_FloorPlanID)
            return;
        switched = true;
        if (previous.typeID == APIWind_SectionID || previous.typeID == APIWind_ElevationID ||
            previous.typeID == APIWind_InteriorElevationID) {
            API_WindowInfo floorPlan{};
            floorPlan.typeID = APIWind_FloorPlanID;
            ACAPI_Automate(APIDo_ChangeWindowID, &floorPlan);
        } else {
            API_DatabaseInfo floorPlan{};
            floorPlan.typeID = APIWind_FloorPlanID;
            ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &floorPlan);
        }
    }
    ~FloorPlanWindowScope()
    {
        if (switched) ACAPI_Automate(APIDo_ChangeWindowID, &previous);
    }
    FloorPlanWindowScope(const FloorPlanWindowScope&) = delete;
    FloorPlanWindowScope& operator=(const FloorPlanWindowScope&) = delete;

private:
    API_WindowInfo previous{};
    bool switched = false;
};
