// Fuzz target: Internet Shortcut and other INI files. A document written and read back is the
// same document, written again the same bytes; a shortcut's address written into a shortcut file
// reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bookmarks/favorites_folder.h"
#include "fuzz_support.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"

namespace {

const std::string& WorkFolder() {
    return fuzzing::WorkFolder("shortcut");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IniFile document(text);
    const std::string written = document.Text();
    const IniFile reread(written);
    fuzzing::RequireSame("bytes", written, reread.Text());
    fuzzing::RequireSame("url", document.Get("InternetShortcut", "URL").value_or("<none>"),
                         reread.Get("InternetShortcut", "URL").value_or("<none>"));

    // The address as the Favorites reader takes it from the file, put into a new shortcut.
    const std::string source = JoinPath(WorkFolder(), "source.url");
    const std::string target = JoinPath(WorkFolder(), "target.url");
    if (WriteFileAtomically(source, text)) {
        const std::string url = ReadShortcutUrl(source);
        RemoveFile(target);
        WriteShortcutUrl(target, url);
        fuzzing::RequireSame("shortcut", url, ReadShortcutUrl(target));
    }
    return 0;
}
