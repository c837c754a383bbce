// ConsoleFlowHost: the add-browser wizard's questions and checks answered from the command line.
#include "cli/console_flow_host.h"

#include <cstdlib>
#include <utility>

#include <unistd.h>

#include "app/browser_type_table.h"
#include "platform/translation.h"

ConsoleFlowHost::ConsoleFlowHost(Answers answers, BrowserFinder find, std::FILE* in, std::FILE* out,
                                 std::FILE* errors)
    : answers(std::move(answers)), find(std::move(find)), in(in), out(out), errors(errors) {}

// The `first` flag is ignored, and every answer comes from the command line. The answers are
// checked in the wizard's page order: kind and program file, then bookmarks location, then name.
// The kind check may call ChooseProgram when several program files are found, and it fills
// `appPath`. The first refusal prints its message and ends the wizard with false.
bool ConsoleFlowHost::RunWizard(bool, const BrowserList& browsers, NewBrowser& result) {
    result = NewBrowser();
    result.type = answers.type;
    CheckResult check = CheckBrowserType(
        result.type, find,
        [this](const std::vector<std::string>& programs) { return ChooseProgram(programs); },
        result.appPath);
    if (!check.passed) {
        return Refuse(check);
    }
    result.bookPath = answers.bookPath;
    check = CheckBookmarksLocation(result.type, result.bookPath, browsers);
    if (!check.passed) {
        return Refuse(check);
    }
    // The default display name has to pass CheckBrowserName as well. So registering a second
    // browser of the same kind without a NAME can be refused by the name check.
    result.name = answers.name.empty() ? BrowserTypeDisplayName(result.type) : answers.name;
    check = CheckBrowserName(result.name, browsers);
    if (!check.passed) {
        return Refuse(check);
    }
    result.discard = answers.discard;
    // --discard is confirmed on the terminal. Without a terminal AskYesNo answers No, so the
    // wizard ends with nothing registered.
    if (result.discard && !AskYesNo(DiscardQuestion(), "CORVONEST")) {
        return false;
    }
    return true;
}

bool ConsoleFlowHost::Refuse(const CheckResult& result) {
    if (!result.message.empty()) {
        Print(errors, result.message);
    }
    return false;
}

std::optional<std::string> ConsoleFlowHost::ChooseProgram(
    const std::vector<std::string>& programs) {
    std::string list = ProgramChoiceMessage();
    for (size_t i = 0; i < programs.size(); ++i) {
        list += "\n  " + std::to_string(i + 1) + ". " + programs[i];
    }
    Print(errors, list);
    for (;;) {
        const std::optional<std::string> answer = ReadAnswer(
            "Number, or C to cancel (1-" + std::to_string(programs.size()) + ")? ", "Cancel");
        // fgets keeps the newline and returns only lines with at least one character, so reading
        // the first character is always in range. A missing answer means cancel.
        if (!answer || (*answer)[0] == 'c' || (*answer)[0] == 'C') {
            return std::nullopt;
        }
        char* end = nullptr;
        // Input such as "x" leaves `end` at the start, and "-1" wraps to a huge value. Both fail
        // this test and the question is asked again.
        const unsigned long number = std::strtoul(answer->c_str(), &end, 10);
        if (end != answer->c_str() && number >= 1 && number <= programs.size()) {
            return programs[number - 1];
        }
    }
}

bool ConsoleFlowHost::AskYesNo(const std::string& question, const std::string&) {
    Print(errors, question);
    for (;;) {
        const std::optional<std::string> answer = ReadAnswer("[Y]es or [N]o? ", "No");
        // Any answer other than y or n asks again. No terminal, or the end of input, counts as No.
        if (!answer || (*answer)[0] == 'n' || (*answer)[0] == 'N') {
            return false;
        }
        if ((*answer)[0] == 'y' || (*answer)[0] == 'Y') {
            return true;
        }
    }
}

std::optional<std::string> ConsoleFlowHost::ReadAnswer(const std::string& prompt,
                                                       const char* fallback) {
    if (!isatty(fileno(in))) {
        std::fprintf(errors, "No terminal to answer on: %s.\n", fallback);
        return std::nullopt;
    }
    std::fputs(prompt.c_str(), errors);
    std::fflush(errors);
    char line[256];
    // A line longer than 255 bytes is split. The rest is read as the next answer, but only first
    // characters are looked at.
    if (std::fgets(line, sizeof line, in) == nullptr) {
        return std::nullopt;
    }
    return std::string(line);
}

void ConsoleFlowHost::ShowError(const std::string& text) {
    Print(errors, text);
}

void ConsoleFlowHost::BrowserAdded(const BrowserEntry& entry) {
    Print(out, "Registered \"" + entry.Name + "\" as Browser " + std::to_string(entry.id) + ".");
}

void ConsoleFlowHost::BrowserRemoved(size_t) {
    // The command names the browser itself; nothing to show here.
}

void ConsoleFlowHost::Print(std::FILE* stream, const std::string& text) {
    // Message texts break their lines with CR LF for the message boxes; a terminal wants LF.
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR followed directly by LF is dropped, so "a\r\nb" prints as "a\nb". A lone CR
        // stays.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    std::fprintf(stream, "%s\n", lines.c_str());
    std::fflush(stream);
}
