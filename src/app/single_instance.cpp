// One copy of the program per user.
#include "app/single_instance.h"


#include "platform/translation.h"
#include "platform/user_folders.h"

std::string SingleInstanceName() {
    return Translated("Corvonest") + "-" + LoginName();
}

bool ClaimSingleInstance(InstanceLock& lock) {
    return lock.Acquire(SingleInstanceName()) != InstanceLock::Outcome::HeldByAnother;
}
