// Tests of the single-instance decision with two processes of the same user.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/scoped_environment.h"

namespace {

TEST(SingleInstanceTest, SecondCopyOfTheSameUserIsRefused) {
    IsolatedHome home;
    ChildProcess first([] {
        auto* lock = new InstanceLock;  // held until the child is killed
        return ClaimSingleInstance(*lock) && lock->IsHeld() ? 'Y' : 'N';
    });
    ASSERT_EQ(first.Answer(), 'Y');

    InstanceLock second;
    EXPECT_FALSE(ClaimSingleInstance(second));
    EXPECT_FALSE(second.IsHeld());

    first.Kill();
    EXPECT_TRUE(ClaimSingleInstance(second)) << "the first copy's stale lock does not block";
}

TEST(SingleInstanceTest, StartUpGoesOnWithoutALock) {
    IsolatedHome home;
    home.Folder().Write("data", "a file where the data folder should be");
    InstanceLock lock;
    EXPECT_TRUE(ClaimSingleInstance(lock));
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
