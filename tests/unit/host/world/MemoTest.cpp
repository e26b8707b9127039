// Parameter heads shared between lists: equal heads are one copy, and writing to a list's heads
// never shows in another list.
#include <gtest/gtest.h>

#include <utility>

#include "../../../../host/src/world/World.hpp"

namespace {

std::vector<World::ParamHead> TwoNumbers(double first, double second)
{
    std::vector<World::ParamHead> heads(2);
    heads[0].typeID = APIParT_RealNum;
    heads[0].nameId = World::InternParamName("first");
    heads[0].real = first;
    heads[1].typeID = APIParT_RealNum;
    heads[1].nameId = World::InternParamName("second");
    heads[1].real = second;
    return heads;
}

double Real(const World::ParamList& list, size_t i) { return list.heads[i].real; }

}  // namespace

TEST(ParamHeads, EqualHeadsAreSharedAndWritesStayInTheirList)
{
    World::ParamList one, two, other;
    one.heads.Share(TwoNumbers(1.5, 2.5));
    two.heads = TwoNumbers(1.5, 2.5);
    two.heads.Share();
    other.heads.Share(TwoNumbers(1.5, 3.5));
    EXPECT_EQ(&std::as_const(one.heads)[0], &std::as_const(two.heads)[0]);
    EXPECT_NE(&std::as_const(one.heads)[0], &std::as_const(other.heads)[0]);

    World::ParamList copy = two;
    copy.heads[0].real = 9.0;  // the copy takes heads of its own
    EXPECT_EQ(Real(copy, 0), 9.0);
    EXPECT_EQ(Real(two, 0), 1.5);
    EXPECT_EQ(Real(one, 0), 1.5);

    World::ParamList built;  // heads being built, then copied, then written again
    built.heads = TwoNumbers(4.0, 5.0);
    const World::ParamList before = built;
    built.heads[1].real = 6.0;
    EXPECT_EQ(Real(before, 1), 5.0);
    EXPECT_EQ(Real(built, 1), 6.0);
}
