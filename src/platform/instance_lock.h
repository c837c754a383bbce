// InstanceLock: a per-user named lock that tells a second copy of a program from the first.
#pragma once

#include <memory>
#include <string>

class wxSingleInstanceChecker;

// Held from Acquire() until Release() or destruction. A lock left behind by a process that has
// ended does not block. Use it on one thread.
class InstanceLock {
public:
    enum class Outcome {
        Acquired,       // this process holds the lock now
        HeldByAnother,  // a running process holds it; this object holds nothing
        Unavailable,    // no lock could be made at all (for example its folder cannot be created)
    };

    InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Takes the lock `name`, releasing any lock this object held before. Reports nothing.
    Outcome Acquire(const std::string& name);

    // Gives the lock up; nothing when none is held.
    void Release();

    bool IsHeld() const { return checker != nullptr; }

private:
    std::unique_ptr<wxSingleInstanceChecker> checker;
};
