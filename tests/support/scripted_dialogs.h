// ScriptedDialogs: answers the program's modal dialogs in tests, so that none ever waits for a
// person, and records what each one said.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/modalhook.h>

// Installed for the whole test program. Each modal dialog takes the next scripted answer
// (wxID_OK, wxID_YES, ...) instead of being shown; a dialog without an answer fails the test and
// is answered wxID_CANCEL. GUI thread.
class ScriptedDialogs : public wxModalDialogHook {
public:
    static ScriptedDialogs& Instance();

    // Answers for the next dialogs, in order.
    void Answer(std::vector<int> answers);

    // The next dialog is answered by `answer`, called with its message while the dialog would
    // be showing.
    void AnswerWith(std::function<int(const std::string& message)> answer);

    // The messages of the dialogs shown since the last call, in order; the script is emptied.
    std::vector<std::string> Take();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::deque<std::function<int(const std::string&)>> answers;
    std::vector<std::string> messages;
};
