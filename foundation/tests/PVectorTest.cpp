#include "pvector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts its live instances.
struct Item {
    explicit Item(int v, int* live) : value(v), alive(live) { ++*alive; }
    ~Item() { --*alive; }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    bool operator<(const Item& other) const { return value < other.value; }
    int value;
    int* alive;
};

std::vector<int> Values(const pvector<Item>& v)
{
    std::vector<int> out;
    for (const Item* item : v)
        out.push_back(item->value);
    return out;
}

} // namespace

TEST(PVectorTest, OwningVectorDeletesWhatItHolds)
{
    int alive = 0;
    {
        pvector<Item> v;
        for (int i : {3, 1, 2})
            v.Insert(new Item(i, &alive));
        EXPECT_EQ(Values(v), (std::vector<int>{3, 1, 2}));
        EXPECT_FALSE(v.IsSorted());
        v.EraseAt(0);
        EXPECT_EQ(alive, 2);
        std::unique_ptr<Item> kept(v.Release(0));
        EXPECT_EQ(kept->value, 1);
        EXPECT_EQ(v.size(), 1u);
        EXPECT_EQ(v.at(5), nullptr);
        pvector<Item> moved(std::move(v));
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(moved.size(), 1u);
    }
    EXPECT_EQ(alive, 0);
}

TEST(PVectorTest, SortedVectorInsertsBeforeTheFirstNotLess)
{
    int alive = 0;
    std::vector<std::unique_ptr<Item>> owner;
    pvector<Item> v(false, true);
    for (int i : {5, 1, 4, 1, 9}) {
        owner.push_back(std::make_unique<Item>(i, &alive));
        v.Insert(owner.back().get());
    }
    EXPECT_EQ(Values(v), (std::vector<int>{1, 1, 4, 5, 9}));
    EXPECT_EQ(v[1], owner[1].get()); // an equal element goes before the earlier one
    v.clear();
    EXPECT_EQ(alive, 5); // not owning: nothing deleted
}
