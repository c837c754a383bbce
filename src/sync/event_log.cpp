// EventLog: shows the lines of the runs and appends them to the log file.
#include "sync/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/file_system.h"

void EventLog::AppendLine(const std::string& line) {
    std::string text = line + "\r\n";
    if (view != nullptr) {
        view->AppendText(text);
    }
    if (saveToFile) {
        pendingText += text;
    }
}

bool EventLog::SaveToFile() {
    if (!saveToFile) {
        return true;
    }
    // Appended in place, never replaced: the file holds the blocks of earlier program runs.
    // Without waiting: a pipe in its place would hold the run until someone read it.
    int fd = open(filePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return false;
    }
    // What the file took is forgotten, so that a failure part-way through keeps only the rest
    // for the next save and no line ends up in the file twice.
    size_t taken = 0;
    const bool written = WriteAll(fd, pendingText, &taken);
    pendingText.erase(0, taken);
    bool closed = close(fd) == 0;
    return written && closed;
}
