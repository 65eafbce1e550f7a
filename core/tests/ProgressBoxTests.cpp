#include "SProgressBoxNonUI.h"

#include <gtest/gtest.h>

namespace {
int s_CancelCalls = 0;
void CountCancel()
{
    ++s_CancelCalls;
}
} // namespace

TEST(SProgressBoxNonUI, RemembersTheLastValueAndStartsAtZero)
{
    SProgressBoxNonUI box;
    box.SetCurrentValue(50);
    EXPECT_EQ(box.GetCurrentValue(), 50);
    box.Begin();
    EXPECT_EQ(box.GetCurrentValue(), 0);
    box.SetBytesToTransfer(1000.0);
    EXPECT_EQ(box.GetBytesToTransfer(), 1000.0);
    box.SetCanCancel(false); // does nothing on this box
    EXPECT_TRUE(box.GetCanCancel());
}

TEST(SProgressBoxBase, CancellingSetsTheFlagAndCallsTheCancelFunction)
{
    SProgressBoxNonUI box(nullptr, true);
    s_CancelCalls = 0;
    box.SetCancelFunc(&CountCancel);
    EXPECT_FALSE(box.UserHasCanceled());
    box.SetUserCanceled(true);
    EXPECT_TRUE(box.UserHasCanceled());
    EXPECT_EQ(s_CancelCalls, 1);
    box.SetUserCanceled(false);
    EXPECT_FALSE(box.UserHasCanceled());
    EXPECT_EQ(s_CancelCalls, 1);

    box.SetOperation(7);
    box.SetRefCon(-3);
    SProgressBoxNonUI copy(box);
    EXPECT_EQ(copy.GetOperation(), 7);
    EXPECT_EQ(copy.GetRefCon(), -3);
}
