// EventLog: the lines of every run, shown as they come and appended to the profile's log file.
#pragma once

#include <string>

// Where the lines are shown (the Event Log page, a terminal); not owned by the log.
class EventLogView {
public:
    virtual ~EventLogView() = default;

    // Appends `text` (one line with its "\r\n") to what is shown.
    virtual void AppendText(const std::string& text) = 0;
};

// Lives as long as its owner (the configuration frame, the console front-end). Not
// thread-safe: used on one thread, or under the owner's lock.
class EventLog {
public:
    EventLog() = default;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // The view that shows every line; may be null (nothing shown).
    void SetView(EventLogView* newView) { view = newView; }
    // The log file, the profile folder + "/corvonest.log".
    void SetFilePath(const std::string& path) { filePath = path; }
    // The setting SaveLog: whether lines are collected for the file.
    void SetSaveToFile(bool on) { saveToFile = on; }

    // Shows `line` + "\r\n" and, when saving to file, keeps it for the next save.
    void AppendLine(const std::string& line);

    // When saving to file, appends the lines kept since the last save to the file (created
    // 0666 masked by the umask when missing) and forgets them. False when the file could not be
    // opened or written; what the file did not take is then kept for the next save, and the
    // caller says "Error saving log file.". True otherwise, and when saving to file is off.
    bool SaveToFile();

    const std::string& PendingText() const { return pendingText; }
    const std::string& FilePath() const { return filePath; }
    bool SaveToFileOn() const { return saveToFile; }

private:
    EventLogView* view = nullptr;
    std::string pendingText;
    std::string filePath;
    bool saveToFile = false;
};
