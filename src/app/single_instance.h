// One copy of the program per user: the tray program and the console front-end share one lock.
#pragma once

#include <string>

#include "platform/instance_lock.h"

// The lock's name: the translated product name "Corvonest", "-" and the login name
// ("Corvonest-alice"; "Corvonest-" when the login name is unknown).
std::string SingleInstanceName();

// Takes the per-user lock into `lock`. False when another copy of the program holds it: `lock`
// then holds nothing and the caller ends without showing or writing anything. When no lock can
// be made at all, true: start-up goes on as if no other copy ran. Reports nothing.
bool ClaimSingleInstance(InstanceLock& lock);
