// ConsoleHost: shows a run on a terminal and answers its questions there.
#include "cli/console_host.h"

#include <cstdio>
#include <string_view>

#include <unistd.h>

#include "platform/translation.h"

namespace {

// `text` as it may reach a terminal: control characters, which could move the cursor, set the
// window title or worse, are shown as \xNN (C1 controls written in UTF-8 as \u00NN); with
// `keepLineFeeds`, line feeds stay. Everything else goes through byte for byte.
std::string Printable(std::string_view text, bool keepLineFeeds = false) {
    std::string shown;
    shown.reserve(text.size());
    char escape[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c < 0x20 && !(keepLineFeeds && c == '\n')) || c == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            std::snprintf(escape, sizeof escape, "\\u%04x", next);
            shown += escape;
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace

ConsoleHost::ConsoleHost(EventLog& log, std::FILE* in, std::FILE* out, std::FILE* errors)
    : log(log), in(in), out(out), errors(errors) {
    log.SetView(this);
}

ConsoleHost::~ConsoleHost() {
    log.SetView(nullptr);
}

void ConsoleHost::Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    log.AppendLine(line);
}

void ConsoleHost::AppendText(const std::string& text) {
    // The log's lines end in CR LF for the file; a terminal wants LF. Names in a line come from
    // bookmark files and servers: the log file keeps them as they are, the terminal sees them
    // escaped.
    std::string_view line = text;
    if (line.ends_with("\r\n")) {
        line.remove_suffix(2);
    }
    const std::string shown = Printable(line);
    std::fprintf(out, "%s\n", shown.c_str());
    std::fflush(out);
}

bool ConsoleHost::AskRetry(ServerDirection direction, const std::string& error) {
    const char* intro = direction == ServerDirection::Download
                            ? "The following error occurred downloading bookmarks from the "
                              "server:\n\n"
                            : "The following error occurred uploading bookmarks to the server:\n\n";
    return Ask(Translated(intro) + Printable(error) +
               Translated("\n\nClick 'OK' to try again, or 'Cancel' to abort synchronization."));
}

bool ConsoleHost::AskCloseBrowser(const std::string& name) {
    std::string text =
        Translated("Please close %s browser.  Click Cancel to abort synchronization.");
    const size_t placeholder = text.find("%s");
    if (placeholder != std::string::npos) {
        text.replace(placeholder, 2, Printable(name));
    }
    return Ask(text);
}

bool ConsoleHost::Ask(const std::string& question) {
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(errors, "%s\n", question.c_str());
    if (!isatty(fileno(in))) {
        std::fprintf(errors, "No terminal to answer on: Cancel.\n");
        return false;
    }
    for (;;) {
        std::fprintf(errors, "[O]K or [C]ancel? ");
        std::fflush(errors);
        char answer[64];
        if (std::fgets(answer, sizeof answer, in) == nullptr) {
            return false;
        }
        const char first = answer[0];
        if (first == 'o' || first == 'O') {
            return true;
        }
        if (first == 'c' || first == 'C') {
            return false;
        }
    }
}

void ConsoleHost::ShowMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(errors, "%s\n", Printable(text, true).c_str());
}

void ConsoleHost::SaveLog() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!log.SaveToFile()) {
        std::fprintf(errors, "%s\n", Translated("Error saving log file.").c_str());
    }
}

void ConsoleHost::RunFinished(const BookmarkNode&) {
    // A terminal has no menu of links to rebuild.
}
