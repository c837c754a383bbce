// RecordingHost: a RunHost for tests that records what a run says and answers from a script.
#include "support/recording_host.h"

#include "bookmarks/bookmark_node.h"
#include "support/bookmark_trees.h"

// Every member takes the one mutex, because a threaded run calls in from its worker thread while
// the test reads from its own.
void RecordingHost::Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
}

// The question is recorded as "download: " or "upload: " followed by the error, and gets the next
// scripted answer.
bool RecordingHost::AskRetry(ServerDirection direction, const std::string& error) {
    return Answer((direction == ServerDirection::Download ? "download: " : "upload: ") + error);
}

bool RecordingHost::AskCloseBrowser(const std::string& name) {
    return Answer("close: " + name);
}

// The question is recorded even when the script has run out, and the answer is then false.
bool RecordingHost::Answer(const std::string& question) {
    std::lock_guard<std::mutex> lock(mutex);
    questions.push_back(question);
    if (answers.empty()) {
        return false;
    }
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingHost::ShowMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(text);
}

void RecordingHost::SaveLog() {
    std::lock_guard<std::mutex> lock(mutex);
    ++saveLogCalls;
}

// finishedUrls is cleared first, so it holds only the links of the latest tree.
void RecordingHost::RunFinished(const BookmarkNode& root) {
    std::lock_guard<std::mutex> lock(mutex);
    ++runsFinished;
    finishedUrls.clear();
    testing_trees::CollectUrls(root, finishedUrls);
}

// runsEnded changes under the lock so WaitForRunsEnded's predicate cannot miss it; notify_all
// comes after the lock is released, so woken waiters need not block on it again.
void RecordingHost::RunEnded() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++runsEnded;
    }
    ended.notify_all();
}

// Replaces whatever is left of an earlier script instead of appending to it.
void RecordingHost::ScriptAnswers(std::vector<bool> script) {
    std::lock_guard<std::mutex> lock(mutex);
    answers.assign(script.begin(), script.end());
}

void RecordingHost::WaitForRunsEnded(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    // Returns at once when enough runs had already ended before the call; the predicate also
    // absorbs spurious wakeups.
    ended.wait(lock, [&] { return runsEnded >= count; });
}

std::vector<std::string> RecordingHost::Lines() const {
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
}

std::vector<std::string> RecordingHost::Questions() const {
    std::lock_guard<std::mutex> lock(mutex);
    return questions;
}

std::vector<std::string> RecordingHost::Messages() const {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
}

// Grouped by kind rather than in the order things happened: all lines, then all questions, then
// all messages.
std::vector<std::string> RecordingHost::Said() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> said = lines;
    said.insert(said.end(), questions.begin(), questions.end());
    said.insert(said.end(), messages.begin(), messages.end());
    return said;
}

int RecordingHost::SaveLogCalls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return saveLogCalls;
}

int RecordingHost::RunsFinished() const {
    std::lock_guard<std::mutex> lock(mutex);
    return runsFinished;
}

std::vector<std::string> RecordingHost::FinishedUrls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return finishedUrls;
}
