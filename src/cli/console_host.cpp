// ConsoleHost: shows a run on a terminal and answers its questions there.
#include "cli/console_host.h"

#include <unistd.h>

#include "platform/translation.h"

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
    // The log's lines end in CR LF for the file; a terminal wants LF.
    std::string line = text;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
        line.resize(line.size() - 2);
    }
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
}

bool ConsoleHost::AskRetry(ServerDirection direction, const std::string& error) {
    const char* intro = direction == ServerDirection::Download
                            ? "The following error occurred downloading bookmarks from the "
                              "server:\n\n"
                            : "The following error occurred uploading bookmarks to the server:\n\n";
    return Ask(Translated(intro) + error +
               Translated("\n\nClick 'OK' to try again, or 'Cancel' to abort synchronization."));
}

bool ConsoleHost::AskCloseBrowser(const std::string& name) {
    std::string text =
        Translated("Please close %s browser.  Click Cancel to abort synchronization.");
    const size_t placeholder = text.find("%s");
    if (placeholder != std::string::npos) {
        text.replace(placeholder, 2, name);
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
    std::fprintf(errors, "%s\n", text.c_str());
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
