// Locks and observers of the add-on's elements after a project load, and the parent positions that
// dependent elements draw ("nParent", "ParentXYZ").
#include <algorithm>

#include "foundation/CDataStorage.hpp"
#include "CoreFixture.hpp"
#include "foundation/RARUrud.hpp"

using namespace CoreTest;

namespace {

bool Locked(const API_Guid& guid) { return Header(guid).lockId > 0; }

std::string G(const API_Guid& g) { return APIGuidToString(g).ToUtf8(); }

// Looks for an entry equal to the whole string among the notifications gathered since the last
// ClearNotifications. A test has to clear them just before the edit it wants to observe, or older
// entries would match.
bool Notified(const std::string& entry)
{
    for (const std::string& n : HostServices::Notifications())
        if (n == entry) return true;
    return false;
}

// The parameters of an element's memo.
struct Params {
    explicit Params(const API_Guid& guid)
    {
        // Zeroed first, so that handles the host does not fill are null when the destructor
        // disposes of the memo.
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
    }
    // The handles belong to this object, so a reference from operator[] is valid only as long as
    // it lives. The tests keep it in a block or use a temporary within one expression.
    ~Params() { ACAPI_DisposeElemMemoHdls(&memo); }
    const API_AddParType& operator[](const char* name) const
    {
        const Int32 i = RARUrud::GetParamIndex(name, memo.params);
        EXPECT_GE(i, 0) << name;
        // A missing parameter gives index -1. The EXPECT above records the failure but does not
        // stop, so entry 0 is returned to avoid reading in front of the array.
        return (*memo.params)[i < 0 ? 0 : i];
    }
    API_ElementMemo memo;
};

}  // namespace

using Locks = CoreFixture;

// Builds a chain ridge -> line -> lineOfLine with only its first element on a visible layer, and
// beside it three elements that must stay free: a hidden spot level without links, an object of
// another library part and an unlinked polyline.
TEST_F(Locks, TheLockSetIsTheVisibleAddOnElementsAndEverythingLinkedToThem)
{
    LoadAddOn();
    const API_AttributeIndex hidden = HostWorld::CreateLayer("hidden");
    const API_Guid ridge = CreateObject(Tervalon::subType[Tervalon::SubTypeRidgeLine], 0, 0);
    const API_Guid line = CreatePolyline({{0, 0}, {5, 0}}, hidden);
    const API_Guid lineOfLine = CreatePolyline({{0, 1}, {5, 1}}, hidden);
    const API_Guid spotHidden = CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], 1, 1, hidden);
    const API_Guid spot = CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], 2, 2);
    const API_Guid foreign = CreateObject("{52D6E2C2-077B-4346-9111-95D2EBA9E5A3}", 3, 3);
    const API_Guid looseLine = CreatePolyline({{0, 2}, {5, 2}});
    Link(ridge, line, LinkLineGeometry);
    // The second step of the chain. A search that stopped at the direct links of the ridge line
    // would miss this polyline.
    Link(line, lineOfLine, LinkChild);
    ASSERT_TRUE(HostWorld::SetLayerFlags(hidden, APILay_Hidden));

    // One host call for the whole set.
    HostEmu::SetCallLogging(true);
    HostEmu::ClearCallLog();
    addOn->LockOldElements();
    // Four elements get locked, yet the host is called once: the set has to be gathered completely
    // before the call.
    EXPECT_EQ(std::count(HostEmu::CallLog().begin(), HostEmu::CallLog().end(), "ACAPI_Element_Tool LOCK"), 1);
    EXPECT_TRUE(Locked(ridge));
    EXPECT_TRUE(Locked(line)) << "reached through a link, on a hidden layer";
    EXPECT_TRUE(Locked(lineOfLine)) << "the closure goes on from linked elements";
    EXPECT_TRUE(Locked(spot));
    EXPECT_FALSE(Locked(spotHidden)) << "on a hidden layer and linked to nothing";
    EXPECT_FALSE(Locked(foreign));
    EXPECT_FALSE(Locked(looseLine));

    // Cleared again so that only the calls made by unlocking are counted.
    HostEmu::ClearCallLog();
    addOn->UnlockOldElements();
    EXPECT_EQ(std::count(HostEmu::CallLog().begin(), HostEmu::CallLog().end(), "ACAPI_Element_Tool ULCK"), 1);
    HostEmu::SetCallLogging(false);
    for (const API_Guid& g : {ridge, line, lineOfLine, spot}) EXPECT_FALSE(Locked(g));
}

TEST_F(Locks, AnOpenedProjectHasItsElementsLockedAndUserEditsRefused)
{
    LoadAddOn();
    const API_Guid spot = CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], 2, 2);
    const std::string file = (scratch / "locks.tvp").string();
    ASSERT_TRUE(HostServices::SaveProject(file));
    // Saving locks nothing, so the lock found after the project is opened comes from the opening.
    EXPECT_FALSE(Locked(spot));
    ASSERT_TRUE(HostServices::OpenProject(file));
    EXPECT_TRUE(Locked(spot));
    EXPECT_NE(HostServices::UserMove({spot}, 1.0, 0.0), NoError);
}

TEST_F(Locks, ObserversAreAttachedToSpotLevelsOfProjectsWithoutContent)
{
    LoadAddOn();
    const API_Guid spot = CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], 2, 2);
    const API_Guid surface = CreateObject(Tervalon::subType[Tervalon::SubTypeSurface], 4, 4);
    // Placed by an older version, which attached no observers.
    ACAPI_Element_DetachObserver(spot);
    ACAPI_Element_DetachObserver(surface);
    // The project has no content of the add-on yet.
    addOn->LoadData();
    EXPECT_FALSE(addOn->migrationPending);
    // The moves below have to succeed, as a refused one would say nothing about observers. Both
    // elements are therefore unlocked after the load.
    HostWorld::UserLock({spot, surface}, false);
    HostServices::ClearNotifications();
    ASSERT_EQ(HostServices::UserMove({spot, surface}, 1.0, 0.0), NoError);
    // Both observers were detached and both elements moved. Only the spot level is notified, so
    // the load attached an observer to it and passed over the surface.
    EXPECT_TRUE(Notified("4 " + G(spot)));
    EXPECT_FALSE(Notified("4 " + G(surface)));

    // Current content: no observers attached.
    const API_Guid other = CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], 6, 6);
    ACAPI_Element_DetachObserver(other);
    // Gives the project content of its own, so the next load takes the other path. Without this
    // save it would attach an observer to the new spot level as before.
    addOn->SaveData();
    addOn->LoadData();
    HostWorld::UserLock({other}, false);
    HostServices::ClearNotifications();
    ASSERT_EQ(HostServices::UserMove({other}, 1.0, 0.0), NoError);
    EXPECT_FALSE(Notified("4 " + G(other)));
}

TEST_F(Locks, ParentPositions)
{
    LoadAddOn();
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    // The offset is added to the plan position of each parent: x = 1 is expected as 101 and y = 2
    // as 202.
    HostWorld::SetLocationOffset(100.0, 200.0);
    const char* spotPart = Tervalon::subType[Tervalon::SubTypeSpotLevel];
    const API_Guid child = CreateObject(spotPart, 0, 0);
    const API_Guid a = CreateObject(spotPart, 1, 2, 1, 0.5);
    // Objects are placed on the active story, so b lands on story 1, at height 3.0. It is set back
    // to 0 before c and gone are placed.
    HostWorld::SetActiveStory(1);
    const API_Guid b = CreateObject(spotPart, 3, 4, 1, 0.25);
    HostWorld::SetActiveStory(0);
    const API_Guid c = CreateObject(spotPart, 5, 6);
    const API_Guid gone = CreateObject(spotPart, 7, 8);
    Link(child, a, LinkParent);
    // A contour sibling counts as a parent just as LinkParent does, so a and b together give the
    // two columns expected below.
    Link(child, b, LinkContourSibling);
    Link(child, gone, LinkParent);
    Link(child, c, LinkChild);  // not a parent
    // Deleted only after it was linked. The update has to cope with a parent that is gone and give
    // it no column.
    ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&] { return ACAPI_Element_Delete({gone}); }), NoError);

    bool changed = false;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Parents", [&]() -> GSErrCode {
                  // With a null memo the result is written to the element itself, which is why it
                  // runs in an undoable command and is read back with a fresh Params.
                  changed = addOn->UpdateParentXYZParameter(child, nullptr);
                  return NoError;
              }),
              NoError);
    EXPECT_TRUE(changed);
    {
        Params p(child);
        EXPECT_DOUBLE_EQ(p["nParent"].value.real, 2.0);
        const API_AddParType& xyz = p["ParentXYZ"];
        EXPECT_EQ(xyz.dim1, 3);
        EXPECT_EQ(xyz.dim2, 2);
        // Rows are x, y and z, columns the parents in link order. For b at (3, 4), level 0.25 on
        // the story at 3.0, this gives 103, 204 and 3.25.
        const double expected[3][2] = {{101.0, 103.0}, {202.0, 204.0}, {0.5, 3.25}};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 2; ++col) EXPECT_DOUBLE_EQ(RARUrud::GetDimReal(xyz, r, col), expected[r][col]) << r << col;
    }
    // Nothing new: unchanged.
    ACAPI_CallUndoableCommand("Parents", [&]() -> GSErrCode {
        changed = addOn->UpdateParentXYZParameter(child, nullptr);
        return NoError;
    });
    EXPECT_FALSE(changed);

    // One parent: still two columns, the second empty. With a memo only the memo changes.
    ACAPI_CallUndoableCommand("Unlink", [&] { return ACAPI_Element_Unlink(child, b); });
    {
        Params p(child);
        // Writes into the memo held by p, so the checks that follow read p again without fetching
        // anything.
        EXPECT_TRUE(addOn->UpdateParentXYZParameter(child, &p.memo));
        EXPECT_DOUBLE_EQ(p["nParent"].value.real, 1.0);
        EXPECT_EQ(p["ParentXYZ"].dim2, 2);
        EXPECT_DOUBLE_EQ(RARUrud::GetDimReal(p["ParentXYZ"], 0, 1), 0.0);
    }
    // A fresh memo from the element still says 2, although b is unlinked by now: the last update
    // never reached the element.
    EXPECT_DOUBLE_EQ(Params(child)["nParent"].value.real, 2.0);

    // A point-slope spot level answers true and is left alone.
    ConnectionData pointSlope;
    pointSlope.connectionType = ConnectionData::ConnPointSlope;
    ACAPI_CallUndoableCommand("Store", [&]() -> GSErrCode {
        // The record has to be stored before the update, which decides by its connection type.
        CDataStorage::SaveToElement(child, ConnectionData::UserDataVersion, pointSlope);
        changed = addOn->UpdateParentXYZParameter(child, nullptr);
        return NoError;
    });
    EXPECT_TRUE(changed);
    // Only one parent is linked now, so a recalculation would have written 1. The old 2 proves
    // that the element was not touched, even though the call answered true.
    EXPECT_DOUBLE_EQ(Params(child)["nParent"].value.real, 2.0);
}
