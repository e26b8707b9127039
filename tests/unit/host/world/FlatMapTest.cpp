// The world's open-addressing map against std::unordered_map, through growth and erasures that shift
// runs back, also when every key falls on a few home places and runs wrap around the end.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "../../../../host/src/world/FlatMap.hpp"

namespace {

struct Spread {
    size_t operator()(int key) const { return std::hash<int>()(key); }
};
struct Crowded {  // four home places only
    size_t operator()(int key) const { return static_cast<size_t>(key & 3) << 62; }
};

template <class Hash>
void CompareWithStandardMap(int keys, int operations)
{
    World::Impl::FlatMap<int, int, Hash> map;
    std::unordered_map<int, int> truth;
    std::mt19937 random(11);
    for (int op = 0; op < operations; ++op) {
        const int key = static_cast<int>(random() % static_cast<unsigned>(keys));
        switch (random() % 3) {
            case 0:
                map[key] = op;
                truth[key] = op;
                break;
            case 1: ASSERT_EQ(map.Erase(key), truth.erase(key) == 1) << "erasing " << key; break;
            default: {
                const int* found = map.Find(key);
                const auto at = truth.find(key);
                ASSERT_EQ(found != nullptr, at != truth.end()) << "finding " << key;
                if (found != nullptr) {
                    ASSERT_EQ(*found, at->second);
                }
            }
        }
        ASSERT_EQ(map.Size(), truth.size());
    }
    for (int key = 0; key < keys; ++key) ASSERT_EQ(map.Contains(key), truth.count(key) == 1) << key;
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find(0), nullptr);
}

}  // namespace

TEST(FlatMap, AgreesWithAStandardMapThroughInsertionsAndErasures)
{
    CompareWithStandardMap<Spread>(3000, 40000);
    CompareWithStandardMap<Crowded>(200, 20000);
}
