// ConsoleFlowHost: the add-browser wizard's questions and checks answered from the command line.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/browser_flow.h"

// Stands in for the wizard with the words of "corvonest-cli add": each answer goes through the
// wizard's checks in page order, and the first refusal is printed and ends the wizard. Questions
// (the choice among several program files, the discard question, the removal) are asked on the
// terminal when standard input is one; without one a choice is cancelled and a question answered
// No. Messages go to `errors`, what changed to `out`. One thread.
class ConsoleFlowHost : public BrowserFlowHost {
public:
    // What the command line says; `name` empty for the kind's display name.
    struct Answers {
        BrowserType type = BrowserType::None;
        std::string bookPath;
        std::string name;
        bool discard = false;
    };

    ConsoleFlowHost(Answers answers, BrowserFinder find, std::FILE* in, std::FILE* out,
                    std::FILE* errors);

    bool RunWizard(bool first, const BrowserList& browsers, NewBrowser& result) override;
    bool AskYesNo(const std::string& question, const std::string& caption) override;
    void ShowError(const std::string& text) override;
    void BrowserAdded(const BrowserEntry& entry) override;
    void BrowserRemoved(size_t index) override;

private:
    // Prints a refusal's message, if it has one; false.
    bool Refuse(const CheckResult& result);
    std::optional<std::string> ChooseProgram(const std::vector<std::string>& programs);
    // One line typed on the terminal after `prompt`; nullopt without a terminal (saying that
    // `fallback` is the answer then) or at its end.
    std::optional<std::string> ReadAnswer(const std::string& prompt, const char* fallback);
    void Print(std::FILE* stream, const std::string& text);

    Answers answers;
    BrowserFinder find;
    std::FILE* in;
    std::FILE* out;
    std::FILE* errors;
};
