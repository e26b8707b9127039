// GS::HashTable: iteration follows insertion order.
#include <gtest/gtest.h>

#include "GSRoot.hpp"
#include "HostApiBase.hpp"

namespace {

TEST(Containers, HashTableKeepsInsertionOrder)
{
    GS::HashTable<API_Guid, short> t;
    API_Guid a = APINewGuid(), b = APINewGuid(), c = APINewGuid();
    EXPECT_TRUE(t.Add(c, 3));
    EXPECT_TRUE(t.Add(a, 1));
    // The refused Add leaves the 3 stored for c; the 9 appears nowhere below.
    EXPECT_FALSE(t.Add(c, 9));
    t.Put(b, 2);
    // Taking out the middle entry leaves c before b, hence 3, 2.
    t.Delete(a);
    std::vector<short> values;
    for (auto& kv : t) values.push_back(kv.second);
    EXPECT_EQ(values, (std::vector<short>{3, 2}));
}

}  // namespace
