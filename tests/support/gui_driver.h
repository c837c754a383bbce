// Driving real windows under the test X server as a user would: clicks and typing through the
// toolkit's input simulator, a script that goes on inside modal loops, and a record of the
// message boxes and choosers shown.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/timer.h>

class wxDialog;
class wxTextCtrl;
class wxWindow;

namespace gui {

// Processes window events until `done` holds or `seconds` have passed; false on time-out.
bool RunUntil(const std::function<bool()>& done, double seconds = 10);

// Shows `frame` and waits until it is on the screen: the toolkit shows a top-level window late,
// which could otherwise put it over a dialog shown after it.
void ShowFrame(wxWindow* frame);

// Moves the mouse to the middle of `window` and clicks its left button.
void Click(wxWindow* window);

// Clicks into `field`, selects what it holds and types `text` over it, key by key.
void TypeInto(wxTextCtrl* field, const std::string& text);

// The first child of `parent` (at any depth) whose label is `label`; null when none.
wxWindow* FindByLabel(wxWindow* parent, const wxString& label);

// The screen as it is drawn now, as a PNG named `name` in $CORVONEST_SCREENSHOTS, when that is
// set; nothing otherwise.
void Screenshot(const std::string& name);

// What the stand-in web browser of the window tests was asked to open so far, in order.
std::vector<std::string> BrowserVisits();

// Steps run one after the other from a timer, which keeps firing inside modal loops. A step
// waits until its condition holds, then acts. A step that waits longer than its time-out fails
// the script: every modal dialog is then cancelled, so the test goes on and reports it.
class Script {
public:
    Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ~Script();

    // Waits for `condition`, described by `what` in a failure.
    Script& WaitFor(std::string what, std::function<bool()> condition);
    // Acts as soon as its turn comes. An action must not wait for events itself: the steps
    // after it would run meanwhile.
    Script& Then(std::function<void()> action);
    // Lets the windows work for `seconds` before the next step.
    Script& Pause(double seconds);
    // A screenshot (see Screenshot()) once the windows have drawn what they were given.
    Script& Shot(const std::string& name);
    // Types `text` into the chooser that `recorder` sees shown for real and confirms it with
    // Return once its location field has taken the text.
    Script& Answer(const class DialogRecorder& recorder, const std::string& text);

    // Runs `modal` (which shows a modal dialog) while the script drives it; returns its result.
    template <typename Modal>
    auto Drive(Modal modal) {
        Start();
        auto result = modal();
        Stop();
        return result;
    }

    // Starts the steps without waiting; Finished() says when they are done.
    void Start();
    void Stop();
    // Forgets every step, for a new run.
    void Clear();

    bool Finished() const { return next >= steps.size(); }
    // Empty, or what the step that failed was waiting for.
    const std::string& Failure() const { return failure; }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> action;
    };

    void OnTick(wxTimerEvent&);

    std::vector<Step> steps;
    size_t next = 0;
    // Actions run from timers of their own: one that opens a modal dialog runs that dialog's
    // loop from inside its own timer, and the ticks must go on meanwhile.
    std::vector<std::unique_ptr<wxTimer>> actionTimers;
    bool actionPending = false;
    int waitedTicks = 0;
    std::string failure;
    wxTimer timer;
};

// A message box as it was shown.
struct ShownMessage {
    std::string caption;
    std::string message;
    long style = 0;
};

// Watches the modal dialogs that are not the program's own windows under test. Message boxes
// are recorded and answered from `answers` (wxID_OK when it is empty) without being shown. The
// toolkit's file, folder and list choosers are recorded and handed to `choose`, which may answer
// one at once (as a user filling it would) or return wxID_NONE to have it shown for real, to be
// answered with AnswerChooser() or CancelChooser(). Other dialogs (wizards, the program's
// dialogs) are shown for real. While it exists it takes the place of ScriptedDialogs.
class DialogRecorder : public wxModalDialogHook {
public:
    DialogRecorder();
    ~DialogRecorder() override;

    std::deque<int> answers;
    std::function<int(wxDialog& chooser)> choose;
    std::vector<ShownMessage> messages;
    // Every chooser, by its class name ("wxFileDialog", ...), in order.
    std::vector<std::string> choosers;
    // The chooser shown for real right now, or null.
    wxDialog* openChooser = nullptr;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;
};

// Cancels the chooser shown for real with Escape (Script::Answer() confirms one).
void CancelChooser(const DialogRecorder& recorder);

// The folder the chooser shown for real is in.
std::string ChooserFolder(const DialogRecorder& recorder);

// The text of the question a native chooser shows on its own (such as "replace the file?"),
// empty while it shows none; PressInNativeQuestion() answers it with `key`.
std::string NativeQuestion();
void PressInNativeQuestion(int key);

}  // namespace gui
