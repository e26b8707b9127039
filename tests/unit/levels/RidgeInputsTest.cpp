// The mode a ridge-making command takes from what the selection holds.
#include <gtest/gtest.h>

#include "levels/RidgeInputs.hpp"

using RidgeInputs::Mode;

// Feeds hand-set selection counts to RidgeInputs::ModeOf and compares the mode, without selecting
// elements in the host.
TEST(RidgeInputs, TheModeOfTheSelection)
{
    // One free spline beside a piece gives None (1 1 1), while two beside pieces do not count: 1 1
    // 2 is Polyline, 2 1 2 is Chain.
    const struct {
        int pieces, freePolylines, freeSplines;
        Mode mode;
    } cases[] = {
        {0, 0, 0, Mode::Free},     {0, 0, 1, Mode::Spline},   {1, 1, 0, Mode::Polyline}, {1, 1, 2, Mode::Polyline},
        {1, 0, 0, Mode::Chain},    {3, 1, 0, Mode::Chain},    {2, 1, 2, Mode::Chain},    {2, 2, 0, Mode::None},
        {1, 1, 1, Mode::None},     {1, 0, 1, Mode::None},     {0, 0, 2, Mode::None},
    };
    for (const auto& c : cases) {
        RidgeInputs::Selection s;
        s.pieces = c.pieces;
        s.freePolylines = c.freePolylines;
        s.freeSplines = c.freeSplines;
        EXPECT_EQ(RidgeInputs::ModeOf(s), c.mode) << c.pieces << " " << c.freePolylines << " " << c.freeSplines;
    }
}
