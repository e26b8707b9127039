// Links, user data, undoable commands with undo/redo and rollback, the project file.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <fstream>

#include "WorldFixture.hpp"

using namespace WorldTest;

namespace {

// Tests compare this text from before and after an action, so one string comparison covers
// everything the project file holds. State kept outside the file, such as the undo history, needs
// checks of its own.
std::string StateText() { return HostEmu::ProjectFileText(); }

// Builds user data whose bytes sit in a newly allocated handle, sized by the list: {1, 2, 3, 4, 5}
// gives a handle of 5 bytes. The caller owns that handle and frees it with BMKillHandle once the
// data has been stored.
API_ElementUserData Block(Int16 version, std::initializer_list<char> bytes)
{
    API_ElementUserData ud{};
    ud.dataVersion = version;
    ud.platformSign = 0x6D6D;
    ud.flags = 8;
    ud.dataHdl = BMAllocateHandle(static_cast<GSSize>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), *ud.dataHdl);
    return ud;
}

}  // namespace

// The list of one start element, a, is followed through linking, relinking, deletion and undo. The
// order of the list is part of what is checked, so the expected vectors can't be sorted.
TEST_F(ElementWorld, LinksKeepInsertionOrderOnePerPairAndTheirFlag)
{
    API_Guid a, b, c, d;
    Command("make", [&] {
        a = CreateObject(kSpotLevel, 0, 0);
        b = CreateObject(kSpotLevel, 1, 0);
        c = CreateObject(kSpotLevel, 2, 0);
        d = CreateObject(kSpotLevel, 3, 0);
        return NoError;
    });
    Command("link", [&] {
        // The targets are linked as c, b, d although they were made as b, c, d, so a list ordered
        // by creation would not pass the check after this step.
        EXPECT_EQ(ACAPI_Element_Link(a, c, 2), NoError);
        EXPECT_EQ(ACAPI_Element_Link(a, b, 0), NoError);
        EXPECT_EQ(ACAPI_Element_Link(a, d, 14), NoError);
        // an existing pair answers the duplicate code whatever the flag, and the old flag stays
        EXPECT_EQ(ACAPI_Element_Link(a, d, 5), APIERR_LINKEXIST);
        // Pins the number behind the name: the constant is compared as unsigned because its top
        // bit is set, which makes it negative as a signed 32-bit code.
        EXPECT_EQ(static_cast<UInt32>(APIERR_LINKEXIST), 0x810600DEu);
        EXPECT_EQ(ACAPI_Element_Link(b, a, 1), NoError);  // the other direction is another pair
        // An identifier that belongs to no element is refused at either end, and the refusals
        // leave no entry in the list read below.
        EXPECT_EQ(ACAPI_Element_Link(a, APINewGuid(), 0), APIERR_DELETED);
        EXPECT_EQ(ACAPI_Element_Link(APINULLGuid, a, 0), APIERR_DELETED);
        return NoError;
    });
    EXPECT_EQ(Links(a), (std::vector<API_Guid>{c, b, d}));
    // Starts at a value no link here was given, so a call that reports success without writing the
    // flag would fail the comparison with 14.
    GSFlags f = -1;
    ASSERT_EQ(ACAPI_Element_GetLinkFlags(a, d, &f), NoError);
    EXPECT_EQ(f, 14);
    EXPECT_EQ(ACAPI_Element_GetLinkFlags(c, a, &f), APIERR_LINKNOTEXIST);
    EXPECT_EQ(static_cast<UInt32>(APIERR_LINKNOTEXIST), 0x810600DFu);

    Command("relink", [&] {
        // Taking c out of c, b, d leaves b, d. The second call finds no pair and must say so, and
        // the link that follows puts c behind d, not back in its old first place.
        EXPECT_EQ(ACAPI_Element_Unlink(a, c), NoError);
        EXPECT_EQ(ACAPI_Element_Unlink(a, c), APIERR_LINKNOTEXIST);
        return ACAPI_Element_Link(a, c, 4);  // a relink goes to the end
    });
    EXPECT_EQ(Links(a), (std::vector<API_Guid>{b, d, c}));

    // the add-on's deletion drops links at once, in both directions
    Command("delete", [&] { return ACAPI_Element_Delete({b}); });
    // With b gone, b, d, c becomes d, c: the rest close up and keep their order.
    EXPECT_EQ(Links(a), (std::vector<API_Guid>{d, c}));
    GS::Array<API_Guid> to;
    EXPECT_EQ(ACAPI_Element_GetLinks(b, &to), APIERR_DELETED);
    // unknown and deleted elements answer the unknown-element code on either end, not "no such link"
    EXPECT_EQ(ACAPI_CallUndoableCommand("unlink unknown", [&]() -> GSErrCode {
                  EXPECT_EQ(ACAPI_Element_Unlink(a, b), APIERR_DELETED);
                  EXPECT_EQ(ACAPI_Element_Unlink(b, a), APIERR_DELETED);
                  EXPECT_EQ(ACAPI_Element_Unlink(a, APINewGuid()), APIERR_DELETED);
                  EXPECT_EQ(ACAPI_Element_Unlink(APINULLGuid, a), APIERR_DELETED);
                  EXPECT_EQ(ACAPI_Element_Unlink(c, a), APIERR_LINKNOTEXIST);
                  return APIERR_CANCEL;  // no step of its own: the undo below takes back the deletion
              }),
              APIERR_CANCEL);
    // undo restores the element and its links in their places
    ASSERT_EQ(HostWorld::Undo(), NoError);
    // The undone step is the deletion. Element b returns to the front of a's list, where it stood
    // before, rather than to the end as a new link would, and its own link back to a returns with
    // it.
    EXPECT_EQ(Links(a), (std::vector<API_Guid>{b, d, c}));
    EXPECT_EQ(Links(b), (std::vector<API_Guid>{a}));
}

// A hub linked both ways with many elements, most of them unlinked and some relinked in one step, then
// the hub deleted: the lists read after each step and after each undo and redo are those of a plain
// model (a link appends to its start's list; an unlink takes it out; undo gives back the lists as they
// were before the step, redo as they were after it).
TEST_F(ElementWorld, LinkListsOfManyLinksComeBackExactlyAfterUndoAndRedo)
{
    // This many elements make the hub's list long, and 37 and 120 have no common factor, so the
    // walk over (k * 37) % kCount below meets each index exactly once: 0, 37, 74, 111, 28 and so
    // on.
    constexpr int kCount = 120;
    API_Guid hub;
    std::vector<API_Guid> spots;
    Command("make", [&] {
        hub = CreateObject(kSpotLevel, 0, 0);
        for (int i = 0; i < kCount; ++i) spots.push_back(CreateObject(kSpotLevel, i + 1.0, 0));
        return NoError;
    });
    std::vector<API_Guid> all{hub};
    all.insert(all.end(), spots.begin(), spots.end());
    // The plain model: every element's list, in order.
    std::map<API_Guid, std::vector<API_Guid>> model;
    // A failing ASSERT returns from this lambda only, before the model is touched. The test goes
    // on, and the later comparison of the lists can then fail too.
    auto link = [&](const API_Guid& from, const API_Guid& to) {
        ASSERT_EQ(ACAPI_Element_Link(from, to, 3), NoError);
        model[from].push_back(to);
    };
    auto unlink = [&](const API_Guid& from, const API_Guid& to) {
        ASSERT_EQ(ACAPI_Element_Unlink(from, to), NoError);
        // The pair has to be in the model: find would otherwise give end(), which erase may not be
        // handed. The unlinks in this test name only pairs that are linked at that moment.
        auto& list = model[from];
        list.erase(std::find(list.begin(), list.end(), to));
    };
    // Reads the real lists into the same shape as the model. Elements with an empty list are left
    // out, so one that lost its links equals one that had none.
    auto lists = [&] {
        std::map<API_Guid, std::vector<API_Guid>> read;
        for (const API_Guid& g : all)
            if (std::vector<API_Guid> l = Links(g); !l.empty()) read[g] = l;
        return read;
    };
    // An unlink can leave an empty vector behind in the model. Those are dropped here as well, or
    // the maps would differ in their keys while the links agree.
    auto modelLists = [&] {
        std::map<API_Guid, std::vector<API_Guid>> m;
        for (const auto& [g, l] : model)
            if (!l.empty()) m[g] = l;
        return m;
    };
    Command("link", [&] {
        for (const API_Guid& s : spots) {
            link(hub, s);
            link(s, hub);
        }
        return NoError;
    });
    const auto linked = lists();
    ASSERT_EQ(linked, modelLists());
    // Unlinks all but every seventh in a scrambled order (more than half the list: its gaps close in
    // the step), relinks some of them and unlinks and relinks one pair twice.
    Command("relink", [&] {
        // Of the 120 indices, the 18 multiples of 7 keep their links and the other 102 lose theirs
        // in both directions.
        for (int k = 0; k < kCount; ++k) {
            const int i = (k * 37) % kCount;
            if (i % 7 == 0) continue;
            unlink(hub, spots[i]);
            unlink(spots[i], hub);
        }
        // Runs over 3, 14, 25 up to 113 and skips 14 and 91, whose links were kept, as linking
        // them again would be refused as duplicates. Nine links return, only in the direction from
        // the hub.
        for (int i = 3; i < kCount; i += 11)
            if (i % 7 != 0) link(hub, spots[i]);
        // Index 7 is a multiple of 7, so its link survived the loop and can be unlinked here. Each
        // relink moves it to the end, so the hub's list finishes as 17 kept links, the nine
        // relinked ones, then spot 7: 27 in all.
        unlink(hub, spots[7]);
        link(hub, spots[7]);
        unlink(hub, spots[7]);
        link(hub, spots[7]);
        return NoError;
    });
    const auto relinked = lists();
    ASSERT_EQ(relinked, modelLists());
    // Undo has to give back both the 102 removed pairs and the original place of spot 7. Comparing
    // with the snapshot read before the step checks order as well as content.
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_EQ(lists(), linked);
    ASSERT_EQ(HostWorld::Redo(), NoError);
    EXPECT_EQ(lists(), relinked);
    // The add-on's deletion of the hub drops every link to and from it, in both directions.
    Command("delete", [&] { return ACAPI_Element_Delete({hub}); });
    for (const API_Guid& s : spots) EXPECT_TRUE(Links(s).empty());
    // The first undo takes back the deletion and the second the relinking. The two redos then
    // replay them in the opposite order, so the hub ends up deleted again.
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_EQ(lists(), relinked);
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_EQ(lists(), linked);
    ASSERT_EQ(HostWorld::Redo(), NoError);
    ASSERT_EQ(HostWorld::Redo(), NoError);
    EXPECT_FALSE(HostWorld::Exists(hub));
    for (const API_Guid& s : spots) EXPECT_TRUE(Links(s).empty());
    // Each link made in this test has the hub at one end, so with the hub gone the total must be
    // zero, not just the lists that can still be read.
    EXPECT_EQ(HostWorld::LinkCount(), 0);
}

// Contrasts with deletion by the add-on, where links go at once. Here the step is opened and
// closed by hand so that the state between the user's deletion and the end of the step can be
// looked at.
TEST_F(ElementWorld, LinksOfAUserDeletionStayReadableUntilTheStepEnds)
{
    API_Guid line, spot;
    Command("make", [&] {
        line = CreateObject(kRidgeLine, 0, 0);
        spot = CreateObject(kSpotLevel, 1, 1);
        EXPECT_EQ(ACAPI_Element_Link(line, spot, 1), NoError);
        return ACAPI_Element_Link(spot, line, 0);
    });
    ASSERT_TRUE(::World::BeginHostStep("Delete"));
    ASSERT_EQ(HostWorld::UserDelete({line}), NoError);
    EXPECT_FALSE(HostWorld::Exists(line));
    EXPECT_EQ(Links(line), (std::vector<API_Guid>{spot}));  // the batch can still read them
    ::World::EndHostStep(true);
    // Closing the step is what drops the links: the same query that worked a moment ago now
    // answers that the element is deleted, and the link from the surviving spot to the line is
    // gone too.
    GS::Array<API_Guid> to;
    EXPECT_EQ(ACAPI_Element_GetLinks(line, &to), APIERR_DELETED);
    EXPECT_TRUE(Links(spot).empty());
    // Both directions return, although the links were dropped only at the end of the step and not
    // when the line was deleted.
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_EQ(Links(line), (std::vector<API_Guid>{spot}));
    EXPECT_EQ(Links(spot), (std::vector<API_Guid>{line}));
}

// The flag of each link whatever the length of its start's list (a few links, many): after links in the
// middle were removed, one of them relinked with another flag, and while a user deletion's links are still
// readable. A pair without a link answers "no such link"; an element gone with its links, "deleted".
TEST_F(ElementWorld, EachLinkAnswersItsFlagInShortAndLongLists)
{
    // Both lengths run in one project, and each pass makes its own hub and spots. What the first
    // pass leaves behind is therefore not linked to the second hub.
    for (const int count : {5, 40}) {
        SCOPED_TRACE(count);
        API_Guid hub, loose;
        std::vector<API_Guid> spots;
        Command("make", [&] {
            hub = CreateObject(kRidgeLine, 0, 0);
            loose = CreateObject(kSpotLevel, -1, 0);
            for (int i = 0; i < count; ++i) spots.push_back(CreateObject(kSpotLevel, i + 1.0, 0));
            return NoError;
        });
        // Holds the expected flag by index, with -1 for a pair that has no link. That works
        // because the flags given below, 100 and up and 7, are not negative.
        std::vector<GSFlags> flags(spots.size(), -1);
        Command("link", [&] {
            // The assignment inside the argument records the expected flag and passes it in one
            // go, so the two can't drift apart: spot 3 gets 103 in both places.
            for (std::size_t i = 0; i < spots.size(); ++i) EXPECT_EQ(ACAPI_Element_Link(hub, spots[i], flags[i] = 100 + static_cast<GSFlags>(i)), NoError);
            // Two links out of the middle; the second back with another flag, at the end of the list.
            EXPECT_EQ(ACAPI_Element_Unlink(hub, spots[1]), NoError);
            EXPECT_EQ(ACAPI_Element_Unlink(hub, spots[2]), NoError);
            flags[1] = -1;
            // With five spots the expected flags are now 100, -1, 7, 103, 104. The list itself
            // runs 0, 3, 4, 2, so a position in the list no longer matches the index of a spot.
            return ACAPI_Element_Link(hub, spots[2], flags[2] = 7);
        });
        // Run before the deletion and again while its step is open: the same answers are expected
        // both times, including those for pairs without a link.
        auto expectFlags = [&] {
            for (std::size_t i = 0; i < spots.size(); ++i) {
                GSFlags f = -1;
                // The flag is compared only when a link is expected, as f holds no answer after a
                // refusal.
                EXPECT_EQ(ACAPI_Element_GetLinkFlags(hub, spots[i], &f), flags[i] < 0 ? APIERR_LINKNOTEXIST : NoError) << i;
                if (flags[i] >= 0) {
                    EXPECT_EQ(f, flags[i]) << i;
                }
            }
            GSFlags f = -1;
            EXPECT_EQ(ACAPI_Element_GetLinkFlags(hub, loose, &f), APIERR_LINKNOTEXIST);
            EXPECT_EQ(ACAPI_Element_GetLinkFlags(loose, hub, &f), APIERR_LINKNOTEXIST);  // live, without links
            EXPECT_EQ(ACAPI_Element_GetLinkFlags(spots[0], hub, &f), APIERR_LINKNOTEXIST);  // linked to only
            EXPECT_EQ(ACAPI_Element_GetLinkFlags(APINewGuid(), hub, &f), APIERR_DELETED);
        };
        expectFlags();
        ASSERT_TRUE(::World::BeginHostStep("Delete"));
        ASSERT_EQ(HostWorld::UserDelete({hub}), NoError);
        expectFlags();  // the batch still reads the links of the deleted hub
        ::World::EndHostStep(true);
        // Once the step has ended, spot 0, which was linked, and spot 1, which was not, get the
        // same answer. The missing start element is reported ahead of the missing link.
        GSFlags f = -1;
        EXPECT_EQ(ACAPI_Element_GetLinkFlags(hub, spots[0], &f), APIERR_DELETED);
        EXPECT_EQ(ACAPI_Element_GetLinkFlags(hub, spots[1], &f), APIERR_DELETED);
    }
}

// Two hubs linked to every spot level and each spot level to both hubs, so that links are found by their
// ends in long lists at both ends: each link answers its own flag after links were removed from the
// middle of both kinds of list in a scrambled order, after some came back with another flag, and after
// undo and redo; a removed pair answers "no such link", and the count of links follows.
TEST_F(ElementWorld, EachLinkIsFoundByItsEndsWhateverTheLengthOfTheirLists)
{
    constexpr int kCount = 30;
    API_Guid hubs[2];
    std::vector<API_Guid> spots;
    Command("make", [&] {
        for (API_Guid& hub : hubs) hub = CreateObject(kRidgeLine, 0, 0);
        for (int i = 0; i < kCount; ++i) spots.push_back(CreateObject(kSpotLevel, i + 1.0, 0));
        return NoError;
    });
    // The key is the ordered pair, so a link and its reverse are two entries with flags of their
    // own. A missing entry means no link; no flag value could stand for that here, since negative
    // flags are used too.
    std::map<std::pair<API_Guid, API_Guid>, GSFlags> model;
    auto link = [&](const API_Guid& from, const API_Guid& to, GSFlags flag) {
        EXPECT_EQ(ACAPI_Element_Link(from, to, flag), NoError);
        model[{from, to}] = flag;
    };
    auto unlink = [&](const API_Guid& from, const API_Guid& to) {
        EXPECT_EQ(ACAPI_Element_Unlink(from, to), NoError);
        model.erase({from, to});
    };
    // Asks for all 120 possible links, 2 hubs by 30 spots by 2 directions, and then compares the
    // total. The total also catches a leftover or doubled link that lookups by pair would not
    // show.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int h = 0; h < 2; ++h)
            for (int i = 0; i < kCount; ++i)
                for (const auto& [from, to] : {std::pair{hubs[h], spots[static_cast<size_t>(i)]}, std::pair{spots[static_cast<size_t>(i)], hubs[h]}}) {
                    GSFlags f = -1;
                    const auto it = model.find({from, to});
                    ASSERT_EQ(ACAPI_Element_GetLinkFlags(from, to, &f), it == model.end() ? APIERR_LINKNOTEXIST : NoError) << h << " " << i;
                    if (it != model.end()) {
                        ASSERT_EQ(f, it->second) << h << " " << i;
                    }
                }
        EXPECT_EQ(HostWorld::LinkCount(), static_cast<Int32>(model.size()));
    };
    Command("link", [&] {
        for (int i = 0; i < kCount; ++i)
            for (int h = 0; h < 2; ++h) {
                // The flags don't repeat among the 120 links: from hub 0 they are 0 to 29, from
                // hub 1 1000 to 1029, and back from the spots -1 to -30 and -1001 to -1030. An
                // answer taken from the wrong link or the wrong direction therefore shows.
                link(hubs[h], spots[static_cast<size_t>(i)], 1000 * h + i);
                link(spots[static_cast<size_t>(i)], hubs[h], -1000 * h - i - 1);
            }
        return NoError;
    });
    check("linked");
    const auto linked = model;
    Command("unlink", [&] {
        // As 7 and 30 share no factor, each spot is visited once, out of order. At k = 3 the spot
        // is 21, a multiple of 3 with remainder 1 by 4, so it loses its link to hub 1 and the one
        // from hub 0. In all 18 links go: 10 from spots and 8 from hubs.
        for (int k = 0; k < kCount; ++k) {
            const int i = (k * 7) % kCount;
            if (i % 3 == 0) unlink(spots[static_cast<size_t>(i)], hubs[k % 2]);
            if (i % 4 == 1) unlink(hubs[(k + 1) % 2], spots[static_cast<size_t>(i)]);
        }
        // The lookup in the model keeps an existing pair from being linked twice. Of spots 0, 5,
        // 10 and so on, only spot 0 has lost its link to hub 0, so it comes back with flag 77 and
        // the total is 103.
        for (int i = 0; i < kCount; i += 5)
            if (model.count({spots[static_cast<size_t>(i)], hubs[0]}) == 0) link(spots[static_cast<size_t>(i)], hubs[0], 77 + i);
        return NoError;
    });
    check("unlinked");
    const auto unlinked = model;
    ASSERT_EQ(HostWorld::Undo(), NoError);
    // Undo changes the host's store and not the map, so the model is set by hand to the snapshot
    // that belongs to the state being checked.
    model = linked;
    check("undone");
    ASSERT_EQ(HostWorld::Redo(), NoError);
    model = unlinked;
    check("redone");
}

// Elements asked for in the order they were made, the same one twice, out of order, taking turns with
// another, after a deletion and after its undo: each answer is the element asked for (by its position), or the refusal of a deleted
// one, whatever was asked just before.
TEST_F(ElementWorld, LookUpsInAnyOrderFindEachElementsOwnRecord)
{
    std::vector<API_Guid> made;
    Command("make", [&] {
        for (int i = 0; i < 6; ++i) made.push_back(CreateObject(kSpotLevel, i, 10.0 * i));
        return NoError;
    });
    // Element i stands at x = i, so the answer tells which record was read. The value -1.0 stands
    // for a refusal, and no element here is placed there.
    auto x = [](const API_Guid& guid) {
        API_Element e{};
        e.header.guid = guid;
        const GSErrCode err = ACAPI_Element_Get(&e);
        return err == NoError ? e.object.pos.x : -1.0;
    };
    // The second pass starts again at element 0 right after element 5, so the order also has to
    // survive a jump from the last one back to the first.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(x(made[static_cast<size_t>(i)]), i) << "in order, element " << i;
    // These orders repeat an element directly, as in 3, 3 and 2, 2, and step backwards. The next
    // one keeps returning to 5, so an answer that leaned on the previous lookup would give the
    // wrong x.
    for (const int i : {3, 3, 1, 5, 0, 4, 2, 2, 3}) EXPECT_EQ(x(made[static_cast<size_t>(i)]), i) << "out of order, element " << i;
    for (const int i : {5, 0, 5, 1, 5, 2, 4, 3, 4, 4, 0, 5, 1}) EXPECT_EQ(x(made[static_cast<size_t>(i)]), i) << "taking turns, element " << i;
    GS::Array<API_Guid> gone;
    gone.Push(made[3]);
    Command("delete", [&] { return ACAPI_Element_Delete(gone); });
    // Element 3 is asked for right after 2 and right before and after 4: it must be refused both
    // times, while its neighbours still answer with their own positions.
    for (const int i : {2, 3, 4, 3}) EXPECT_EQ(x(made[static_cast<size_t>(i)]), i == 3 ? -1.0 : i) << "after the deletion, element " << i;
    ASSERT_EQ(HostWorld::Undo(), NoError);
    for (const int i : {2, 3, 4}) EXPECT_EQ(x(made[static_cast<size_t>(i)]), i) << "after the undo, element " << i;
    EXPECT_EQ(x(APINULLGuid), -1.0);
}

// A stored block has to outlive the caller's handle, and it comes back in a handle that the reader
// frees.
TEST_F(ElementWorld, UserDataBelongsToTheElement)
{
    API_Guid g;
    Command("make", [&] {
        g = CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    API_ElementUserData got{};
    EXPECT_EQ(ACAPI_Element_GetUserData(g, &got), APIERR_NOUSERDATA);
    API_ElementUserData ud = Block(3, {1, 2, 3, 4, 5});
    Command("store", [&] {
        API_Elem_Head head{};
        head.guid = g;
        return ACAPI_Element_SetUserData(&head, &ud);
    });
    // The caller's handle is freed before the data is read, so the bytes checked below must come
    // from a copy held by the element.
    BMKillHandle(&ud.dataHdl);
    ASSERT_EQ(ACAPI_Element_GetUserData(g, &got, APIUserDataMask_FromFloorPlan), NoError);
    EXPECT_EQ(got.dataVersion, 3);
    EXPECT_EQ(got.platformSign, 0x6D6D);
    EXPECT_EQ(got.flags, 8u);
    // An assertion rather than an expectation, because the next line reads index 4 and would run
    // past a shorter block.
    ASSERT_EQ(BMGetHandleSize(got.dataHdl), 5);
    EXPECT_EQ((*got.dataHdl)[4], 5);
    BMKillHandle(&got.dataHdl);
}

TEST_F(ElementWorld, UndoAndRedoRestoreEverythingACommandDid)
{
    API_AttributeIndex layer = HostWorld::CreateLayer("Work");
    API_Guid a, b;
    Command("Setup", [&] {
        a = CreateObject(kSpotLevel, 0, 0, layer);
        b = CreateObject(kSpotLevel, 4, 0, layer);
        return ACAPI_Element_Link(a, b, 0);
    });
    // Taken after the setup step, so it is the state one undo must return to, with a, b and their
    // link still there.
    const std::string before = StateText();
    API_Guid made;
    // One step mixes creation, an element change, parameters, links, user data, a layer flag and a
    // lock. A kind of change left out of the history would show in the comparison of the whole
    // state.
    Command("Create Ridge Line", [&] {
        made = CreateObject(kRidgeLine, 1, 1, layer);
        API_Element e, mask;
        e.header.guid = a;
        EXPECT_EQ(ACAPI_Element_Get(&e), NoError);
        e.object.pos.x = 9;
        // The mask is cleared and then one member is set, so the change writes only pos.x out of
        // the record.
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos.x);
        EXPECT_EQ(ACAPI_Element_Change(&e, &mask, nullptr, 0, true), NoError);
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(b, &memo, APIMemoMask_AddPars), NoError);
        (*memo.params)[ParamIndex(memo.params, "iCategory")].value.real = 5;
        EXPECT_EQ(ACAPI_Element_ChangeMemo(b, APIMemoMask_AddPars, &memo), NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
        EXPECT_EQ(ACAPI_Element_Link(made, a, 3), NoError);
        EXPECT_EQ(ACAPI_Element_Unlink(a, b), NoError);
        API_ElementUserData ud = Block(2, {9, 9});
        API_Elem_Head head{};
        head.guid = made;
        EXPECT_EQ(ACAPI_Element_SetUserData(&head, &ud), NoError);
        BMKillHandle(&ud.dataHdl);
        API_Attribute attr;
        attr.header.typeID = API_LayerID;
        attr.header.index = layer;
        EXPECT_EQ(ACAPI_Attribute_Get(&attr), NoError);
        attr.header.flags = APILay_Locked;
        EXPECT_EQ(ACAPI_Attribute_Modify(&attr), NoError);
        return ACAPI_Element_Tool({b}, APITool_Lock);
    });
    const std::string after = StateText();
    // Without a difference here, the comparisons after undo and redo would hold even if neither
    // did anything.
    ASSERT_NE(before, after);
    EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Setup", "Create Ridge Line"}));

    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_EQ(StateText(), before);
    EXPECT_FALSE(HostWorld::Exists(made));
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), 0);
    const ::World::StepSummary& undone = ::World::LastUndoRedoSummary();
    // The summary tells what the undo did to the model, not what the command had done: undoing a
    // creation counts as a deletion. The redo below reports the same element as created. Elements
    // that were only changed are in neither list.
    EXPECT_EQ(undone.deleted, (std::vector<API_Guid>{made}));
    EXPECT_EQ(HostWorld::RedoStepNames(), (std::vector<std::string>{"Create Ridge Line"}));

    ASSERT_EQ(HostWorld::Redo(), NoError);
    EXPECT_EQ(StateText(), after);
    EXPECT_EQ(ParamReal(b, "iCategory"), 5);
    EXPECT_EQ(::World::LastUndoRedoSummary().created, (std::vector<API_Guid>{made}));

    // two steps undone: the redo list starts with the one redone next
    ASSERT_EQ(HostWorld::Undo(), NoError);
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_EQ(HostWorld::RedoStepNames(), (std::vector<std::string>{"Setup", "Create Ridge Line"}));
    ASSERT_EQ(HostWorld::Redo(), NoError);
    ASSERT_EQ(HostWorld::Redo(), NoError);
    EXPECT_EQ(StateText(), after);

    // a new step after an undo drops the redo steps
    ASSERT_EQ(HostWorld::Undo(), NoError);
    Command("Other", [&] {
        CreateObject(kSpotLevel, 3, 3, layer);
        return NoError;
    });
    EXPECT_EQ(HostWorld::Redo(), APIERR_REFUSEDCMD);
    // Undo names run from oldest to newest. The undone step is gone for good, because Other was
    // recorded after Setup and took its place.
    EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Setup", "Other"}));
}

TEST_F(ElementWorld, AFailingCommandIsRolledBackAndDropped)
{
    API_Guid a;
    Command("Setup", [&] {
        a = CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    const std::string before = StateText();
    // The body's error code both triggers the rollback and comes back to the caller unchanged. The
    // body creates, links and deletes first, so there is work of three kinds to take back.
    GSErrCode err = ACAPI_CallUndoableCommand("Doomed", [&]() -> GSErrCode {
        API_Guid b = CreateObject(kSpotLevel, 1, 1);
        EXPECT_EQ(ACAPI_Element_Link(a, b, 0), NoError);
        EXPECT_EQ(ACAPI_Element_Delete({a}), NoError);
        return APIERR_CANCEL;
    });
    EXPECT_EQ(err, APIERR_CANCEL);
    EXPECT_EQ(StateText(), before);
    EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Setup"}));

    // an exception in the body rolls back too
    EXPECT_THROW(ACAPI_CallUndoableCommand("Throws", [&]() -> GSErrCode {
                     // Created before the exception, so an element would be left over if the
                     // rollback covered only returned errors.
                     CreateObject(kSpotLevel, 2, 2);
                     HostEmu::Violation("test failure");
                     return NoError;
                 }),
                 HostEmu::StrictViolation);
    EXPECT_EQ(StateText(), before);
    // The step has to be closed on the way out of the exception as well, or later commands would
    // be taken as nested in it.
    EXPECT_FALSE(HostWorld::InUndoStep());
}

TEST_F(ElementWorld, EmptyAndNestedCommands)
{
    Command("Unlock Ridge Line", [] { return NoError; });
    EXPECT_TRUE(HostWorld::UndoStepNames().empty());
    Command("Outer", [&] {
        CreateObject(kSpotLevel, 0, 0);
        // A command called inside another opens no step of its own: its work joins the outer one,
        // only the outer name is recorded, and a single undo takes back both elements.
        GSErrCode inner = ACAPI_CallUndoableCommand("Inner", [&]() -> GSErrCode {
            CreateObject(kSpotLevel, 1, 0);
            return NoError;
        });
        EXPECT_EQ(inner, NoError);
        return NoError;
    });
    EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Outer"}));
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_EQ(HostWorld::ElementCount(), 0);  // both creations were in the outer step
}

// A command that leaves the model as it found it leaves no step, and the steps to redo stay; one that
// changes anything the history keeps, a lock alone included, is a step.
TEST_F(ElementWorld, ACommandThatChangedNothingLeavesNoStep)
{
    const API_AttributeIndex layer = HostWorld::CreateLayer("Work");
    API_Guid a, b, ridge;
    Command("Setup", [&] {
        a = CreateObject(kSpotLevel, 0, 0, layer);
        b = CreateObject(kSpotLevel, 4, 0, layer);
        ridge = CreateObject(kRidgeLine, 8, 0, layer);
        API_ElementUserData ud = Block(2, {1, 2});
        API_Elem_Head head{};
        head.guid = a;
        const GSErrCode err = ACAPI_Element_SetUserData(&head, &ud);
        BMKillHandle(&ud.dataHdl);
        if (err != NoError) return err;
        return ACAPI_Element_Link(a, b, 0);
    });
    // Locked outside a command, which records no step: the undo list below still holds only Setup.
    // The ridge is thus already locked when the case that locks it again runs.
    ASSERT_EQ(ACAPI_Element_Tool({ridge}, APITool_Lock), NoError);
    // Made only to be undone, so that there is a redo step the cases below could lose.
    Command("Undone", [&] {
        CreateObject(kSpotLevel, 9, 9, layer);
        return NoError;
    });
    ASSERT_EQ(HostWorld::Undo(), NoError);
    const std::string before = StateText();

    // Reads the full parameter list, alters one value and writes the list back. The memo is
    // disposed of on failure too, and the error is returned so that a body can stop at its first
    // failing call.
    auto setCategory = [&](const API_Guid& g, double value) {
        API_ElementMemo memo{};
        GSErrCode err = ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars);
        if (err == NoError) {
            (*memo.params)[ParamIndex(memo.params, "iCategory")].value.real = value;
            err = ACAPI_Element_ChangeMemo(g, APIMemoMask_AddPars, &memo);
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        return err;
    };
    const double category = ParamReal(b, "iCategory");
    // Two kinds of case are listed: work that cancels itself out within the command, such as a
    // link made and removed, and writes of a value that is already there. Both have to be judged
    // by the result and not by the calls made.
    const struct {
        const char* name;
        std::function<GSErrCode()> body;
    } nothing[] = {
        {"Empty", [] { return NoError; }},
        {"Made and deleted", [&] { return ACAPI_Element_Delete({CreateObject(kSpotLevel, 2, 2, layer)}); }},
        {"Linked and unlinked",
         [&] {
             const GSErrCode err = ACAPI_Element_Link(b, a, 3);
             return err != NoError ? err : ACAPI_Element_Unlink(b, a);
         }},
        {"Same parameters", [&] { return setCategory(b, category); }},
        {"Parameter and back",
         [&] {
             const GSErrCode err = setCategory(b, category + 4);
             return err != NoError ? err : setCategory(b, category);
         }},
        {"Same position",
         [&] {
             API_Element e, mask;
             e.header.guid = a;
             GSErrCode err = ACAPI_Element_Get(&e);
             ACAPI_ELEMENT_MASK_CLEAR(mask);
             ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos.x);
             return err != NoError ? err : ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
         }},
        {"Same user data",
         [&] {
             // The bytes, version and other fields equal those from Setup but sit in a new handle,
             // so the comparison has to look at the contents.
             API_ElementUserData ud = Block(2, {1, 2});
             API_Elem_Head head{};
             head.guid = a;
             const GSErrCode err = ACAPI_Element_SetUserData(&head, &ud);
             BMKillHandle(&ud.dataHdl);
             return err;
         }},
        {"Locked again", [&] { return ACAPI_Element_Tool({ridge}, APITool_Lock); }},
        {"Same layer",
         [&] {
             API_Attribute attr;
             attr.header.typeID = API_LayerID;
             attr.header.index = layer;
             const GSErrCode err = ACAPI_Attribute_Get(&attr);
             return err != NoError ? err : ACAPI_Attribute_Modify(&attr);
         }},
    };
    // The cases run one after another on the same project, so each depends on the one before
    // having left the state, the undo list and the redo list as they were.
    for (const auto& c : nothing) {
        Command(c.name, [&] { return c.body(); });
        EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Setup"})) << c.name;
        EXPECT_EQ(HostWorld::RedoStepNames(), (std::vector<std::string>{"Undone"})) << c.name;
        EXPECT_EQ(StateText(), before) << c.name;
    }
    // An observer is no model data: attached, it stays so without a step.
    Command("Observe", [&] { return ACAPI_Element_AttachObserver(a, 0); });
    EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Setup"}));
    EXPECT_TRUE(::World::Find(a)->hasObserver);

    // A lock alone is a change: its step unlocks, and undoing it locks again.
    Command("Unlock Ridge Line", [&] { return ACAPI_Element_Tool({ridge}, APITool_Unlock); });
    EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Setup", "Unlock Ridge Line"}));
    // Unlike the cases above, a real change drops the waiting redo step, Undone.
    EXPECT_TRUE(HostWorld::RedoStepNames().empty());
    EXPECT_EQ(::World::Find(ridge)->elem.header.lockId, 0);
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_GT(::World::Find(ridge)->elem.header.lockId, 0);
    for (const auto& [name, change] : std::vector<std::pair<const char*, std::function<GSErrCode()>>>{
             {"Category", [&] { return setCategory(b, category + 1); }},
             {"Unlink", [&] { return ACAPI_Element_Unlink(a, b); }},
         }) {
        // Counted relative to the present list, as the steps add up: the first pass goes from one
        // step to two, the second from two to three.
        const size_t steps = HostWorld::UndoStepNames().size();
        Command(name, [&] { return change(); });
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1) << name;
        EXPECT_EQ(HostWorld::UndoStepNames().back(), name);
    }
}

TEST_F(ElementWorld, CommandEndHookSeesWhatTheCommandCreatedAndMayJoinIt)
{
    // The hook below writes to this local by reference, so it is taken off again before the test
    // ends.
    std::vector<API_Guid> seen;
    API_Guid a;
    ::World::SetCommandEndHook([&](const ::World::StepSummary& s) {
        seen = s.created;
        // a new-element handler writes into the same step
        for (const API_Guid& g : s.created) EXPECT_EQ(RunParameterScript(g), NoError);
    });
    Command("Create", [&] {
        a = CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    ::World::SetCommandEndHook(nullptr);
    // The hook gets the command's creations while the step is still open. Since the parameter
    // script writes to the element from inside the hook, the single step counted next shows that
    // its changes joined the command.
    EXPECT_EQ(seen, (std::vector<API_Guid>{a}));
    EXPECT_EQ(HostWorld::UndoStepNames().size(), 1u);
}

TEST_F(ElementWorld, ChangeHooksReportBeforeAndAfterWithTheOwner)
{
    API_Guid g;
    Command("make", [&] {
        g = CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    std::vector<std::string> events;
    // No element here stands at -1, so a hook that did not run is told from one that read the old
    // position, 0.
    double beforeX = -1;
    ::World::SetChangeHooks(
        [&](const ::World::ModelChange& c) {
            // The model is read from inside the hook: the element must still be at x = 0, although
            // the move shifts it by 2. The owner flag separates the user's edits from the
            // add-on's.
            events.push_back(std::string("before ") + (c.addOnOwn ? "addon" : "user"));
            beforeX = ::World::Find(c.guid)->elem.object.pos.x;
        },
        [&](const ::World::ModelChange& c) { events.push_back(std::string("after ") + (c.addOnOwn ? "addon" : "user")); });
    ASSERT_EQ(HostWorld::UserMove({g}, 2, 0), NoError);
    EXPECT_EQ(beforeX, 0.0);
    ::World::SetChangeHooks(nullptr, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"before user", "after user"}));
}

TEST_F(ElementWorld, ProjectFileRoundTripGivesIdenticalBytes)
{
    // The project is filled with varied data before saving: stories, an offset, a layer, four
    // elements, links, user data and a lock. The text after loading must match the saved one byte
    // for byte.
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}, {6.0, "Second"}}, 1);
    HostWorld::SetLocationOffset(100, 200);
    // The name holds a character of two UTF-8 bytes, so text beyond ASCII has to survive writing
    // and reading.
    API_AttributeIndex layer = HostWorld::CreateLayer("Terrain \xC3\xA9", APILay_Locked);
    HostWorld::SetLayerFlags(layer, 0);
    API_Guid a, b, line, fill;
    Command("Build", [&] {
        a = CreateObject(kSpotLevel, 1.25, -3.5, layer);
        b = CreateObject(kSurface, 0.1, 0.2, layer);
        API_Element elem;
        API_ElementMemo memo{};
        // One third and 1e-9 come back unchanged only if numbers are written with enough digits. A
        // rounded value would alter the text on the second writing.
        PolylineMemo({{0, 0}, {1, 0.3333333333333333}, {2, 1e-9}}, {{1, 2, -0.25}}, &elem, &memo);
        EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), NoError);
        line = elem.header.guid;
        // The handles are released before the same memo is filled again for the next element, as
        // they would otherwise leak.
        ACAPI_DisposeElemMemoHdls(&memo);
        FillMemo({{0, 0}, {4, 0}, {4, 4}}, &elem, &memo);
        EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), NoError);
        fill = elem.header.guid;
        ACAPI_DisposeElemMemoHdls(&memo);
        EXPECT_EQ(ACAPI_Element_Link(a, b, 3), NoError);
        EXPECT_EQ(ACAPI_Element_Link(b, a, 2), NoError);
        EXPECT_EQ(ACAPI_Element_Link(b, fill, 7), NoError);
        // The block begins with a zero byte and ends with a negative one, so storing it as a
        // zero-terminated text or losing the sign would change it.
        API_ElementUserData ud = Block(3, {0, 1, 2, 127, -1});
        API_Elem_Head head{};
        head.guid = a;
        EXPECT_EQ(ACAPI_Element_SetUserData(&head, &ud), NoError);
        BMKillHandle(&ud.dataHdl);
        return NoError;
    });
    ASSERT_EQ(ACAPI_Element_Tool({line}, APITool_Lock), NoError);
    const std::string first = StateText();
    const std::string path = ::testing::TempDir() + "world_roundtrip.json";
    std::string error;
    ASSERT_TRUE(HostEmu::SaveProjectFile(path, &error)) << error;
    HostWorld::ResetProject();
    // Shows that the reset really emptied the project. Otherwise an open that did nothing would
    // pass the comparison below.
    ASSERT_NE(StateText(), first);
    ASSERT_TRUE(HostEmu::OpenProjectFile(path, &error)) << error;
    EXPECT_EQ(StateText(), first);
    EXPECT_TRUE(HostWorld::UndoStepNames().empty());  // the undo history is not saved
    EXPECT_EQ(Links(b), (std::vector<API_Guid>{a, fill}));
    API_Elem_Head head{};
    head.guid = line;
    ASSERT_EQ(ACAPI_Element_GetHeader(&head), NoError);
    EXPECT_GT(head.lockId, 0);
    API_Coord off{};
    ACAPI_Database(APIDb_GetOffsetID, &off);
    EXPECT_EQ(off.x, 100);
    std::remove(path.c_str());
}

TEST_F(ElementWorld, ABadProjectFileFailsWithAMessage)
{
    Command("Build", [&] {
        CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    std::string text = StateText();
    const std::string path = ::testing::TempDir() + "world_bad.json";
    struct Case {
        std::string from, to;
    };
    // Each case damages one value in an otherwise valid file. The second turns "libInd": 5, say,
    // into "libInd": "x", "y": 5, so the JSON still parses and only the type of the value is
    // wrong.
    for (const Case& c : {Case{"\"type\": 6", "\"type\": 9999"}, Case{"\"libInd\": ", "\"libInd\": \"x\", \"y\": "},
                          Case{"\"flags\": 8", "\"flags\": -8"}}) {
        std::string bad = text;
        // Only the first occurrence is replaced, and a pattern the text does not contain is passed
        // over without a check.
        size_t at = bad.find(c.from);
        if (at == std::string::npos) continue;
        bad.replace(at, c.from.size(), c.to);
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before it is opened below.
        std::ofstream(path, std::ios::binary) << bad;
        std::string error;
        EXPECT_FALSE(HostEmu::OpenProjectFile(path, &error)) << c.to;
        EXPECT_FALSE(error.empty());
    }
    std::remove(path.c_str());
}

// Element a is locked after the step and b inside it. Undo must tell the two apart, so it can't
// simply put back the whole old records: that would also unlock a, which was unlocked when the
// step began.
TEST_F(ElementWorld, UndoKeepsLocksSetOutsideTheStepAndRestoresTheStepsOwn)
{
    API_Guid a, b;
    Command("Setup", [&] {
        a = CreateObject(kSpotLevel, 0, 0);
        b = CreateObject(kSpotLevel, 1, 0);
        return NoError;
    });
    Command("Move", [&] {
        API_Element e, mask;
        // Only level is marked, so the same record can serve for both elements by changing the
        // identifier, and its members that were not filled in are not written.
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
        e.header.guid = a;
        e.object.level = 1;
        EXPECT_EQ(ACAPI_Element_Change(&e, &mask, nullptr, 0, true), NoError);
        e.header.guid = b;
        EXPECT_EQ(ACAPI_Element_Change(&e, &mask, nullptr, 0, true), NoError);
        return ACAPI_Element_Tool({b}, APITool_Lock);  // the step's own lock
    });
    ASSERT_EQ(ACAPI_Element_Tool({a}, APITool_Lock), NoError);  // a content load locks outside any step
    ASSERT_EQ(HostWorld::Undo(), NoError);
    API_Elem_Head ha{}, hb{};
    ha.guid = a;
    hb.guid = b;
    ASSERT_EQ(ACAPI_Element_GetHeader(&ha), NoError);
    ASSERT_EQ(ACAPI_Element_GetHeader(&hb), NoError);
    // After the undo, a keeps the lock that came from outside while b loses the one from the step.
    // The redo then locks b again and leaves a as it is.
    EXPECT_GT(ha.lockId, 0);
    EXPECT_EQ(hb.lockId, 0);
    ASSERT_EQ(HostWorld::Redo(), NoError);
    ASSERT_EQ(ACAPI_Element_GetHeader(&ha), NoError);
    ASSERT_EQ(ACAPI_Element_GetHeader(&hb), NoError);
    EXPECT_GT(ha.lockId, 0);
    EXPECT_GT(hb.lockId, 0);
    EXPECT_EQ(ParamReal(a, "iCategory"), 1.0);
}
