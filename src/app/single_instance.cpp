// One copy of the program per user.
#include "app/single_instance.h"

#include <wx/translation.h>

#include "platform/user_folders.h"

std::string SingleInstanceName() {
    return wxGetTranslation(wxString("Corvonest")).utf8_string() + "-" + LoginName();
}

bool ClaimSingleInstance(InstanceLock& lock) {
    return lock.Acquire(SingleInstanceName()) != InstanceLock::Outcome::HeldByAnother;
}
