// Tests of InstanceLock across processes: a held lock refuses, a dead holder's lock does not.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/child_process.h"
#include "support/scoped_environment.h"

namespace {

// Another process that takes the lock `name` and holds it; its answer is 'A' when it got it.
class LockHolder : public ChildProcess {
public:
    explicit LockHolder(const std::string& name)
        : ChildProcess([name] {
              // Held until the child is killed, never released.
              auto* lock = new InstanceLock;
              return lock->Acquire(name) == InstanceLock::Outcome::Acquired ? 'A' : 'N';
          }) {}

    bool Acquired() const { return Answer() == 'A'; }
};

TEST(InstanceLockTest, SecondProcessIsRefusedUntilTheHolderDies) {
    IsolatedHome home;
    LockHolder holder("Corvonest-alice");
    ASSERT_TRUE(holder.Acquired());

    InstanceLock lock;
    EXPECT_EQ(lock.Acquire("Corvonest-alice"), InstanceLock::Outcome::HeldByAnother);
    EXPECT_FALSE(lock.IsHeld());
    InstanceLock other;
    EXPECT_EQ(other.Acquire("Corvonest-bob"), InstanceLock::Outcome::Acquired)
        << "another user's copy does not count";

    holder.Kill();
    ASSERT_TRUE(PathExists(home.ProgramData() + "/Corvonest-alice")) << "a stale lock is left";
    EXPECT_EQ(lock.Acquire("Corvonest-alice"), InstanceLock::Outcome::Acquired);
    EXPECT_TRUE(lock.IsHeld());
}

TEST(InstanceLockTest, ReleasedLockCanBeTakenAgain) {
    IsolatedHome home;
    InstanceLock first;
    ASSERT_EQ(first.Acquire("Corvonest-alice"), InstanceLock::Outcome::Acquired);
    first.Release();
    LockHolder holder("Corvonest-alice");
    EXPECT_TRUE(holder.Acquired());
}

TEST(InstanceLockTest, UnavailableWhenNoLockCanBeMade) {
    IsolatedHome home;
    home.Folder().Write("data", "a file where the data folder should be");
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire("Corvonest-alice"), InstanceLock::Outcome::Unavailable);
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
