// ScriptedDialogs: answers the program's modal dialogs in tests, so that none ever waits for a
// person, and records what each one said.
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

// Created and registered on first use and never deleted, so the hook stays registered until the
// program ends.
ScriptedDialogs& ScriptedDialogs::Instance() {
    static ScriptedDialogs* dialogs = [] {
        auto* hook = new ScriptedDialogs;
        hook->Register();
        return hook;
    }();
    return *dialogs;
}

void ScriptedDialogs::Answer(std::vector<int> next) {
    for (int answer : next) {
        // Each number becomes a function that ignores the message, so fixed and computed answers
        // share one queue.
        answers.push_back([answer](const std::string&) { return answer; });
    }
}

void ScriptedDialogs::AnswerWith(std::function<int(const std::string& message)> answer) {
    answers.push_back(std::move(answer));
}

std::vector<std::string> ScriptedDialogs::Take() {
    std::vector<std::string> shown;
    shown.swap(messages);
    // Leftover answers are dropped as well, so one test's script cannot answer another test's
    // dialogs.
    answers.clear();
    return shown;
}

int ScriptedDialogs::Enter(wxDialog* dialog) {
    auto* message = dynamic_cast<wxMessageDialogBase*>(dialog);
    // A message box is recorded by its message, and any other dialog by its title.
    const wxString text = message != nullptr ? message->GetMessage() : dialog->GetTitle();
    messages.emplace_back(text.utf8_str());
    if (answers.empty()) {
        ADD_FAILURE() << "a dialog nobody answers: " << messages.back();
        return wxID_CANCEL;
    }
    const auto answer = std::move(answers.front());
    answers.pop_front();
    return answer(messages.back());
}
