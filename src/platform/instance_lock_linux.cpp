// InstanceLock over wxSingleInstanceChecker, whose lock file lives in the program's data folder.
#include "platform/instance_lock.h"

#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/string.h>

#include "platform/file_system.h"
#include "platform/user_folders.h"

InstanceLock::InstanceLock() = default;

InstanceLock::~InstanceLock() = default;

InstanceLock::Outcome InstanceLock::Acquire(const std::string& name) {
    Release();
    // The lock file holds the owner's process id; wx removes it when that process has died.
    // The data folder, not the home folder: nothing of the program's is left in the home.
    std::string folder = ProgramDataFolder();
    if (folder.empty() || !CreateFolderTree(folder)) {
        return Outcome::Unavailable;
    }
    wxLogNull quiet;
    auto candidate = std::make_unique<wxSingleInstanceChecker>();
    if (!candidate->Create(wxString::FromUTF8(name), wxString::FromUTF8(folder))) {
        return Outcome::Unavailable;
    }
    if (candidate->IsAnotherRunning()) {
        return Outcome::HeldByAnother;
    }
    checker = std::move(candidate);
    return Outcome::Acquired;
}

void InstanceLock::Release() {
    checker.reset();
}
