// ScriptedDialogs: answers the program's modal dialogs in tests, so that none ever waits for a
// person, and records what each one said.
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

ScriptedDialogs& ScriptedDialogs::Instance() {
    static ScriptedDialogs* dialogs = [] {
        auto* hook = new ScriptedDialogs;
        hook->Register();
        return hook;
    }();
    return *dialogs;
}

void ScriptedDialogs::Answer(std::vector<int> next) {
    answers.insert(answers.end(), next.begin(), next.end());
}

std::vector<std::string> ScriptedDialogs::Take() {
    std::vector<std::string> shown;
    shown.swap(messages);
    answers.clear();
    return shown;
}

int ScriptedDialogs::Enter(wxDialog* dialog) {
    auto* message = dynamic_cast<wxMessageDialogBase*>(dialog);
    const wxString text = message != nullptr ? message->GetMessage() : dialog->GetTitle();
    messages.emplace_back(text.utf8_str());
    if (answers.empty()) {
        ADD_FAILURE() << "a dialog nobody answers: " << messages.back();
        return wxID_CANCEL;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}
