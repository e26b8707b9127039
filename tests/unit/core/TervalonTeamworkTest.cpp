// Teamwork hand-over in a live session: the closure table, corrupt links that must not recurse, the
// palette commands, the editability check, the reservation hook and "GRNE" with its retries, waits and
// reports.
#include "SessionFixture.hpp"

#include <algorithm>
#include <set>

#include "foundation/RARUrud.hpp"
#include "core/TervalonTeamwork.hpp"

using namespace CategoriesTest;

namespace {

std::set<API_Guid> SetOf(const GS::Array<API_Guid>& list)
{
    return std::set<API_Guid>(list.begin(), list.end());
}

std::string Name(const API_Guid& g)
{
    return APIGuidToString(g).ToUtf8();
}

}  // namespace

class Teamwork : public AddOnSession {
protected:
    void SetUp() override
    {
        AddOnSession::SetUp();
        TervalonTeamwork::SetSleeper([this](Int64 ns) { waits.push_back(ns); });
    }
    void TearDown() override
    {
        TervalonTeamwork::ResetSleeper();
        AddOnSession::TearDown();
    }

    API_Guid Hotspot()
    {
        API_Guid guid = APINULLGuid;
        Command("Hotspot", [&] { guid = RARUrud::CreateHotspot(0, 0); });
        EXPECT_FALSE(IsNullGuid(guid));
        return guid;
    }

    // A small site: spot levels S1, S2, S3 and a lone S4; fall line F between S1 and S2; ridge line R on the
    // polyline P through S2 and S3; surface T with boundary fill B, members S1, S3 and R.
    struct Site {
        API_Guid s1, s2, s3, s4, f, r, p, t, b;
        std::vector<API_Guid> All() const { return {s1, s2, s3, s4, f, r, p, t, b}; }
    };
    Site BuildSite()
    {
        Site s;
        s.s1 = CreateObject(kSpotLevelPart, 0, 0);
        s.s2 = CreateObject(kSpotLevelPart, 10, 0);
        s.s3 = CreateObject(kSpotLevelPart, 10, 10);
        s.s4 = CreateObject(kSpotLevelPart, 30, 30);
        s.f = CreateObject(kFallLinePart, 0, 0);
        s.r = CreateObject(kRidgeLinePart, 10, 0);
        s.p = CreatePolyline();
        s.t = CreateObject(kSurfacePart);
        s.b = CreateFill();
        struct L {
            API_Guid from, to;
            LinkFlag flag;
        };
        for (const L& l : std::vector<L>{{s.s1, s.f, LinkChild}, {s.s2, s.f, LinkChild}, {s.f, s.s1, LinkParent},
                                         {s.f, s.s2, LinkParent}, {s.r, s.p, LinkLineGeometry}, {s.p, s.r, LinkChild},
                                         {s.r, s.s2, LinkParent}, {s.r, s.s3, LinkParent}, {s.s2, s.r, LinkChild},
                                         {s.s3, s.r, LinkChild}, {s.p, s.s2, LinkLineGeometry}, {s.s2, s.p, LinkLineGeometry},
                                         {s.p, s.s3, LinkLineGeometry}, {s.s3, s.p, LinkLineGeometry},
                                         {s.t, s.b, LinkSurfaceFill}, {s.b, s.t, LinkMemberSurface},
                                         {s.s1, s.t, LinkMemberSurface}, {s.s3, s.t, LinkMemberSurface},
                                         {s.t, s.s1, LinkSurfaceSpotLevel}, {s.t, s.s3, LinkSurfaceSpotLevel},
                                         {s.r, s.t, LinkMemberSurface}, {s.t, s.r, LinkSurfaceRidgeLine}})
            Link(l.from, l.to, l.flag);
        return s;
    }

    // Two spot levels and the fall line between them: the closure of each of the three is all three.
    std::vector<API_Guid> FallLineGroup(double x)
    {
        const API_Guid a = CreateObject(kSpotLevelPart, x, 0);
        const API_Guid b = CreateObject(kSpotLevelPart, x, 10);
        const API_Guid f = CreateObject(kFallLinePart, x, 0);
        Link(a, f, LinkChild);
        Link(b, f, LinkChild);
        Link(f, a, LinkParent);
        Link(f, b, LinkParent);
        return {a, b, f};
    }

    std::set<API_Guid> Closure(const API_Guid& g)
    {
        GS::Array<API_Guid> list;
        addOn->GatherAllAffectedElements(g, list);
        EXPECT_EQ(SetOf(list).size(), list.GetSize()) << "each element once";
        return SetOf(list);
    }

    void Team(short me = 1)
    {
        HostServices::SetTeamwork(true, me);
        HostServices::AddMember(1, "One", "one");
        HostServices::AddMember(2, "Two", "two");
    }

    void Own(const std::vector<API_Guid>& guids, short member)
    {
        for (const API_Guid& g : guids) HostServices::SetOwner(g, member);
    }

    void ExpectOwners(const std::vector<API_Guid>& guids, short member)
    {
        for (const API_Guid& g : guids) EXPECT_EQ(HostServices::OwnerOf(g), member) << Name(g);
    }

    std::size_t GrantRuns() const
    {
        const auto log = HostServices::RunCommandLog();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), std::string("GRNE")));
    }

    void ExpectReportAlert()
    {
        HostUI::AlertAnswer answer;
        answer.type = -2;
        answer.text = "could not be handed over";
        HostUI::QueueAlertAnswer(answer);
    }

    std::vector<Int64> waits;
};

// Each kind of element follows its own link flags; a followed link may add one extra element (a fill or a
// 2D line) that is not followed further.
TEST_F(Teamwork, ClosureFollowsTheLinksOfEachKind)
{
    struct Row {
        const char* kind;
        std::function<API_Guid()> make;
        std::set<Int32> followed;
        std::vector<std::pair<Int32, bool>> extras;  // flag -> extra is the target's fill (true) or 2D line (false)
    };
    const Row rows[] = {
        {"spot level", [&] { return CreateObject(kSpotLevelPart); }, {1, 3, 5, 6, 11}, {{3, true}, {6, false}}},
        {"fall line", [&] { return CreateObject(kFallLinePart); }, {0}, {}},
        {"ridge line", [&] { return CreateObject(kRidgeLinePart); }, {3, 6, 10}, {{3, true}, {10, false}}},
        {"surface", [&] { return CreateObject(kSurfacePart); }, {10, 11, 15}, {{15, true}, {10, false}}},
        {"polyline", [&] { return CreatePolyline(); }, {1}, {}},
        {"spline", [&] { return CreatePolyline(1, API_SplineID); }, {1}, {}},
        {"fill", [&] { return CreateFill(); }, {3}, {}},
        {"hotspot", [&] { return Hotspot(); }, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const API_Guid e = row.make();
        std::vector<API_Guid> targets, fills, lines;
        for (Int32 flag = LinkFlagFirst; flag <= LinkFlagLast; ++flag) {
            const API_Guid target = Hotspot();
            const API_Guid fill = Hotspot();
            const API_Guid line = Hotspot();
            Link(e, target, static_cast<LinkFlag>(flag));
            Link(target, fill, LinkSurfaceFill);
            Link(target, line, LinkLineGeometry);
            targets.push_back(target);
            fills.push_back(fill);
            lines.push_back(line);
        }
        std::set<API_Guid> expected{e};
        for (Int32 flag : row.followed) expected.insert(targets[static_cast<std::size_t>(flag)]);
        for (const auto& [flag, isFill] : row.extras)
            expected.insert(isFill ? fills[static_cast<std::size_t>(flag)] : lines[static_cast<std::size_t>(flag)]);
        EXPECT_EQ(Closure(e), expected);
    }
}

TEST_F(Teamwork, ClosureOfTheSite)
{
    const Site s = BuildSite();
    EXPECT_EQ(Closure(s.s1), (std::set<API_Guid>{s.s1, s.f, s.s2, s.r, s.p, s.t, s.b}))
        << "a spot level of a surface brings the surface and its fill, the ridge lines and 2D lines through it";
    EXPECT_EQ(Closure(s.f), (std::set<API_Guid>{s.f, s.s1, s.s2, s.r, s.p, s.t, s.b})) << "a fall line its spot levels";
    EXPECT_EQ(Closure(s.p), (std::set<API_Guid>{s.p, s.r, s.t, s.b})) << "a ridge line's polyline its ridge object";
    EXPECT_EQ(Closure(s.s4), (std::set<API_Guid>{s.s4}));
    // A shared list gathers each element once.
    GS::Array<API_Guid> shared;
    addOn->GatherAllAffectedElements(s.s3, shared);
    addOn->GatherAllAffectedElements(s.s1, shared);
    EXPECT_EQ(SetOf(shared).size(), shared.GetSize());
    EXPECT_EQ(SetOf(shared), (std::set<API_Guid>{s.s1, s.s2, s.s3, s.f, s.r, s.p, s.t, s.b}));
}

TEST_F(Teamwork, LinksBetween2DElementsDoNotRecurseForever)
{
    const API_Guid ridge = CreateObject(kRidgeLinePart);
    const API_Guid p1 = CreatePolyline(), p2 = CreatePolyline();
    const API_Guid f1 = CreateFill(), f2 = CreateFill();
    Link(ridge, p1, LinkLineGeometry);
    Link(p1, p2, LinkChild);
    Link(p2, p1, LinkChild);
    Link(p1, ridge, LinkChild);
    Link(f1, f2, LinkMemberSurface);
    Link(f2, f1, LinkMemberSurface);
    EXPECT_EQ(Closure(ridge), (std::set<API_Guid>{ridge, p1, p2}));
    EXPECT_EQ(Closure(p2), (std::set<API_Guid>{ridge, p1, p2}));
    EXPECT_EQ(Closure(f1), (std::set<API_Guid>{f1, f2}));
}

TEST_F(Teamwork, LookupsAndTheSelectedElements)
{
    const Site s = BuildSite();
    EXPECT_EQ(addOn->GetPolylineGuidForRidgeLine(s.r), s.p);
    EXPECT_EQ(addOn->GetFillGuidForTervaSurface(s.t), s.b);
    EXPECT_EQ(addOn->GetTervaSurfaceGuidForFill(s.b), s.t);
    EXPECT_TRUE(IsNullGuid(addOn->GetFillGuidForTervaSurface(s.s4)));

    ASSERT_EQ(HostServices::UserSelect({s.p, s.b, s.s4, s.f}), NoError);
    const GS::Array<API_Guid> selected = addOn->GatherAllSelectedTervalonGuids();
    EXPECT_EQ(selected.Std(), (std::vector<API_Guid>{s.p, s.r, s.b, s.t, s.s4, s.f}));
}

TEST_F(Teamwork, PaletteCommandsReserveAndReleaseWholeGroups)
{
    const Site s = BuildSite();
    Team();
    ASSERT_EQ(HostServices::UserSelect({s.p}), NoError);
    addOn->ReserveSelectedTervalonElement();
    HostServices::DrainEventLoop();
    ExpectOwners({s.p, s.r, s.t, s.b}, 1);
    ExpectOwners({s.s1, s.s3, s.s4}, 0);

    addOn->ReleaseSelectedTervalonElement();
    HostServices::DrainEventLoop();
    ExpectOwners(s.All(), 0);

    addOn->ReserveAllTervalonElements();
    HostServices::DrainEventLoop();
    ExpectOwners(s.All(), 1);
    addOn->ReleaseAllTervalonElements();
    HostServices::DrainEventLoop();
    ExpectOwners(s.All(), 0);
}

// With nothing of the add-on selected the selection commands hand nothing over and say what to select.
TEST_F(Teamwork, SelectionCommandsWithNothingOfTheAddOnSelectedSayWhatToSelect)
{
    const Site s = BuildSite();
    const API_Guid hotspot = Hotspot();
    Team();
    const struct {
        void (Tervalon::*command)();
        const char* told;
    } commands[] = {
        {&Tervalon::ReserveSelectedTervalonElement, "ridge lines or TervaSurfaces to reserve."},
        {&Tervalon::ReleaseSelectedTervalonElement, "ridge lines or TervaSurfaces to release."},
    };
    for (const std::vector<API_Guid>& selected : {std::vector<API_Guid>{}, std::vector<API_Guid>{hotspot}}) {
        for (const auto& c : commands) {
            ASSERT_EQ(HostServices::UserSelect(selected), NoError);
            HostUI::AlertAnswer told;
            told.type = DG_INFORMATION;
            told.text = c.told;
            HostUI::QueueAlertAnswer(told);
            (addOn->*c.command)();
            HostServices::DrainEventLoop();
            EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u) << c.told << " with " << selected.size() << " selected";
            ExpectOwners(s.All(), 0);
            EXPECT_EQ(HostServices::OwnerOf(hotspot), 0);
        }
    }
}

TEST_F(Teamwork, EditabilityOfAKindInACategory)
{
    const Site s = BuildSite();
    for (const API_Guid& g : {s.s1, s.s2, s.t}) SetNumber(g, "iCategory", 2);
    Team();
    Own({s.s1, s.s2, s.t}, 1);
    GS::PagedArray<API_Guid, 8u> list;
    EXPECT_TRUE(addOn->EveryElementFromSubtypeAndCategoryIsEditable(Tervalon::SubTypeSpotLevel, 2, list));
    EXPECT_EQ(list.GetSize(), 0u);
    Own({s.s2}, 2);
    EXPECT_FALSE(addOn->EveryElementFromSubtypeAndCategoryIsEditable(Tervalon::SubTypeSpotLevel, 2, list));
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0], s.s2);
    GS::PagedArray<API_Guid, 8u> surfaces;
    EXPECT_FALSE(addOn->EveryElementFromSubtypeAndCategoryIsEditable(Tervalon::SubTypeSurface, 2, surfaces))
        << "the boundary fill nobody holds is not editable";
    ASSERT_EQ(surfaces.GetSize(), 1u);
    EXPECT_EQ(surfaces[0], s.b);
}

TEST_F(Teamwork, ReservingOneElementReservesItsGroup)
{
    const Site s = BuildSite();
    Team();
    HostServices::MemberReserves(1, {s.s1});
    ExpectOwners({s.s1, s.f, s.s2, s.r, s.p, s.t, s.b}, 1);
    ExpectOwners({s.s3, s.s4}, 0);
    EXPECT_GE(GrantRuns(), 1u);
    EXPECT_EQ(HostServices::PendingCommandCount(), 0u) << "the hand-over settles";
    EXPECT_TRUE(waits.empty());
}

TEST_F(Teamwork, AnotherMembersReservationTakesOverTheGroupTheCurrentMemberHolds)
{
    const Site s = BuildSite();
    Team();
    Own({s.s1, s.f, s.s2, s.r, s.p, s.t, s.b}, 1);
    HostServices::MemberReserves(2, {s.s3});
    // The group of S3 (its ridge line, polyline, surface, fill, and S2 on the polyline) goes first; the groups
    // of the elements that changed hands follow (S2 brings the fall line and S1).
    ExpectOwners({s.s1, s.f, s.s2, s.s3, s.r, s.p, s.t, s.b}, 2);
    ExpectOwners({s.s4}, 0);
    EXPECT_EQ(HostServices::PendingCommandCount(), 0u);
}

TEST_F(Teamwork, ReleasingOneElementReleasesTheGroup)
{
    const Site s = BuildSite();
    Team();
    Own({s.s1, s.f, s.s2, s.r, s.p, s.t, s.b}, 1);
    HostServices::MemberReleases(1, {s.s1});
    ExpectOwners(s.All(), 0);
}

// The user reserves the "CATEGORIES" object, which nobody held: the host reports it, and the report, which
// would hand a group of elements to the user, passes the object over.
TEST_F(Teamwork, TheCategoriesObjectAlonePostsNoHandOver)
{
    const Site s = BuildSite();
    Team();
    addOn->categories.SaveToAddOnObject();
    const auto objects = HostServices::AddOnObjects();
    ASSERT_EQ(objects.size(), 1u);
    HostServices::SetOwner(objects[0].guid, 0);
    toGrantElements.Push(s.s4);  // left from an earlier hand-over: a report empties the list
    const std::size_t runs = GrantRuns();
    HostServices::MemberReserves(1, {objects[0].guid});
    EXPECT_TRUE(toGrantElements.IsEmpty()) << "the report reached the add-on";
    EXPECT_EQ(GrantRuns(), runs);
    EXPECT_EQ(HostServices::OwnerOf(objects[0].guid), 1);
    ExpectOwners(s.All(), 0);
}

// One report of several members' changes whose elements decide differently: member 2 and member 3 each take
// an element of a group the user holds, the user takes a free group and gives a fourth one up. Each group
// goes where its own element decided, whatever the order of the report.
TEST_F(Teamwork, OneReportWhoseElementsDecideDifferentlyHandsEachGroupToItsOwnTarget)
{
    Team();
    HostServices::AddMember(3, "Three", "three");
    for (const bool userFirst : {false, true}) {
        SCOPED_TRACE(userFirst ? "the user's reservation first" : "the other members' reservations first");
        const double x = userFirst ? 100 : 0;
        const std::vector<API_Guid> toTwo = FallLineGroup(x), toThree = FallLineGroup(x + 20);
        const std::vector<API_Guid> taken = FallLineGroup(x + 40), given = FallLineGroup(x + 60);
        // Made in the teamwork project, the groups are the user's; the report's elements of other members and
        // the group the user takes were free.
        Own(taken, 0);
        Own({toTwo[1], toThree[1]}, 0);
        std::vector<std::pair<API_Guid, short>> report{{toTwo[1], 2}, {toThree[1], 3}, {taken[0], 1}, {given[0], 0}};
        if (userFirst) std::swap(report[0], report[2]);
        HostServices::MembersChangeOwners(report);
        ExpectOwners(toTwo, 2);
        ExpectOwners(toThree, 3);
        ExpectOwners(taken, 1);
        ExpectOwners(given, 0);
        EXPECT_EQ(HostServices::PendingCommandCount(), 0u) << "the hand-overs settle";
        EXPECT_TRUE(waits.empty());
    }
}

// A group that two decisions of one report collect follows the later one: here the user's release, which
// the hook looks at after the reservations.
TEST_F(Teamwork, AGroupTwoDecisionsOfOneReportCollectFollowsTheLaterOne)
{
    Team();
    const std::vector<API_Guid> group = FallLineGroup(0);  // the creator holds it
    Own({group[1]}, 0);
    HostServices::MembersChangeOwners({{group[1], 2}, {group[0], 0}});
    ExpectOwners({group[0], group[2]}, 0);
    EXPECT_EQ(HostServices::OwnerOf(group[1]), 2);
}

TEST_F(Teamwork, RefusedReleaseWhileAnotherMemberHoldsOneEndsWithTheGroupReservedAgain)
{
    const Site s = BuildSite();
    Team();
    Own({s.s1, s.s2, s.r, s.p, s.t, s.b}, 1);
    Own({s.f}, 2);
    HostServices::RefuseRelease(s.s2, -1);
    HostServices::MemberReleases(1, {s.s1});
    ExpectOwners({s.s1, s.s2, s.r, s.p, s.t, s.b}, 1);
    ExpectOwners({s.f}, 2);
    EXPECT_TRUE(waits.empty()) << "undone at once, not retried";
}

TEST_F(Teamwork, PartlyRefusedReleaseIsRetried)
{
    const Site s = BuildSite();
    Team();
    Own({s.s1, s.f, s.s2, s.r, s.p, s.t, s.b}, 1);
    HostServices::RefuseRelease(s.s2, 2);
    HostServices::MemberReleases(1, {s.s1});
    ExpectOwners(s.All(), 0);
    EXPECT_EQ(waits, (std::vector<Int64>{100000000, 100000000}));
}

TEST_F(Teamwork, RefusedReservationIsRetriedUpToTheLimitThenReported)
{
    const Site s = BuildSite();
    Team();
    HostServices::RefuseReservation(s.t, 3);
    HostServices::MemberReserves(1, {s.s1});
    ExpectOwners({s.s1, s.f, s.s2, s.r, s.p, s.t, s.b}, 1);
    EXPECT_EQ(waits.size(), 3u);

    HostServices::MemberReleases(1, {s.s1});
    ExpectOwners(s.All(), 0);
    waits.clear();
    HostServices::RefuseReservation(s.t, -1);
    ExpectReportAlert();
    const std::int64_t clock = HostEmu::Now();
    HostServices::MemberReserves(1, {s.s1});
    EXPECT_EQ(waits.size(), 49u) << "50 attempts, a wait between two";
    // The report has a text of its own: string 97 of the list is the category dialog's.
    ASSERT_FALSE(HostUI::Alerts().empty());
    EXPECT_NE(HostUI::Alerts().back().largeText, HostUI::ResourceString(Tervalon::AlertStringList, 97).value_or(""));
    EXPECT_EQ(HostServices::OwnerOf(s.t), 0);
    EXPECT_FALSE(toGrantElements.IsEmpty()) << "the pending list stays until the next reservation change";
    EXPECT_EQ(HostEmu::Now(), clock) << "the counting sleeper replaced the clock's";
}

TEST_F(Teamwork, RefusedGrantWaitsOnTheHostClockAndIsReported)
{
    const Site s = BuildSite();
    Team();
    TervalonTeamwork::ResetSleeper();
    Own({s.s1, s.f, s.s2, s.r, s.p, s.t, s.b}, 1);
    HostServices::RefuseGrant(-1);
    ExpectReportAlert();
    const std::int64_t clock = HostEmu::Now();
    HostServices::MemberReserves(2, {s.s3});
    EXPECT_EQ(HostEmu::Now() - clock, 4900) << "49 waits of 100 ms on the host's clock";
    ExpectOwners({s.r, s.p, s.t, s.b}, 1);
    EXPECT_EQ(HostServices::OwnerOf(s.s3), 2);
}

TEST_F(Teamwork, GrantThatLeavesOtherOwnersSynchronisesWarnsAndTriesAgain)
{
    const Site s = BuildSite();
    Team();
    // The current member holds only R; the rest of the group of S3 is nobody's and cannot be granted.
    Own({s.r}, 1);
    for (int i = 0; i < TervalonTeamwork::GrantAttempts; ++i) {
        HostUI::AlertAnswer answer;
        answer.type = -2;
        answer.text = "Other team members hold elements";
        HostUI::QueueAlertAnswer(answer);
    }
    ExpectReportAlert();
    const std::size_t recorded = HostServices::RecordedCalls().size();
    HostServices::MemberReserves(2, {s.s3});
    const auto calls = HostServices::RecordedCalls();
    EXPECT_EQ(std::count(calls.begin() + static_cast<std::ptrdiff_t>(recorded), calls.end(), std::string("TWSC 0 0")),
              TervalonTeamwork::GrantAttempts);
    EXPECT_TRUE(waits.empty()) << "tried again at once";
    EXPECT_EQ(HostServices::OwnerOf(s.r), 2);
}
