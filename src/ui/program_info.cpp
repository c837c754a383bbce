// What the program says about itself and where its files beside it are.
#include "ui/program_info.h"

#include "platform/file_system.h"
#include "ui/display_text.h"

wxString VersionText() {
    return wxString::Format(TranslatedText("Version %s"), CORVONEST_VERSION);
}

std::string ProgramFilePath(const std::string& programFolder, const std::string& name) {
    const std::string beside = programFolder + name;
    const std::string installed = programFolder + "../share/corvonest/" + name;
    return !PathExists(beside) && PathExists(installed) ? installed : beside;
}
