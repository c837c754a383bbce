// Driving real windows under the test X server as a user would.
#include "support/gui_driver.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "platform/file_system.h"
#include "support/scripted_dialogs.h"
#include "support/x_desktop.h"

namespace gui {

namespace {

// Acts on the test display as a user would. Clicks and keys go through the toolkit's input
// simulator after the target is raised or focused, since no window manager does that. Script keeps
// a list of steps and advances them from a 20 ms timer that keeps firing inside modal loops, so
// Drive can run a dialog while the steps act on it. DialogRecorder replaces the global
// ScriptedDialogs hook for its lifetime and answers message boxes from a queue. It lets choosers
// be shown for real and exposes the one shown as openChooser, which Answer, CancelChooser and
// ChooserFolder use to reach the native window.
constexpr int kTickMilliseconds = 20;
// 10000 / 20 = 500 ticks, about ten seconds per step; the same limit applies to a dialog left open
// after the last step.
constexpr int kStepTimeoutTicks = 10000 / kTickMilliseconds;

void CancelModalDialogs() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        // Modeless dialogs and ordinary frames are left alone.
        if (dialog == nullptr || !dialog->IsModal()) {
            continue;
        }
        if (dynamic_cast<wxFileDialogBase*>(dialog) != nullptr ||
            dynamic_cast<wxDirDialogBase*>(dialog) != nullptr) {
            // A native chooser ends its own way: its loop is the toolkit's.
            wxUIActionSimulator().Char(WXK_ESCAPE);
        } else {
            dialog->EndModal(wxID_CANCEL);
        }
    }
}

// Gives the keyboard to the native window `widget`: the test display has no window manager to
// do it, and a window that was closed leaves the keyboard nowhere.
void GiveKeyboard(GtkWidget* widget) {
    // A null widget, or one not yet realized, makes this a no-op.
    GtkWidget* toplevel = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    GdkWindow* window = toplevel != nullptr ? gtk_widget_get_window(toplevel) : nullptr;
    if (window != nullptr) {
        gdk_window_focus(window, GDK_CURRENT_TIME);
    }
}

void GiveKeyboard(wxWindow* window) {
    // Focuses the native handle of the top-level window that holds `window`.
    GiveKeyboard(static_cast<GtkWidget*>(wxGetTopLevelParent(window)->GetHandle()));
}

// The visible question a native chooser asks, or null.
GtkWidget* NativeQuestionWidget() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    // When several message dialogs are visible, the last one in the toolkit's list is returned;
    // g_list_free releases only the list nodes.
    for (GList* item = windows; item != nullptr; item = item->next) {
        auto* widget = static_cast<GtkWidget*>(item->data);
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget)) {
            found = widget;
        }
    }
    g_list_free(windows);
    return found;
}

}  // namespace

bool RunUntil(const std::function<bool()>& done, double seconds) {
    wxStopWatch watch;
    // `done` is checked before any events run, so a condition that already holds returns true at
    // once. Otherwise events are processed and the loop sleeps 10 ms per round; for example, 10
    // seconds becomes 10000 ms against the stopwatch.
    while (!done()) {
        if (watch.Time() > seconds * 1000) {
            return false;
        }
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return true;
}

void ShowFrame(wxWindow* frame) {
    frame->Show();
    auto* widget = static_cast<GtkWidget*>(frame->GetHandle());
    RunUntil([widget] { return gtk_widget_get_mapped(widget); });
    // A condition that never holds simply spends 0.1 s processing events, letting the freshly
    // mapped frame finish drawing.
    RunUntil([] { return false; }, 0.1);
}

void Click(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    // Nothing keeps a window above the ones it covers on a display without a window manager.
    wxGetTopLevelParent(window)->Raise();
    const wxRect rect = window->GetScreenRect();
    wxUIActionSimulator simulator;
    // A rect at (100,50) of size 80x20 puts the pointer at (140,60).
    simulator.MouseMove(rect.GetPosition() + rect.GetSize() / 2);
    simulator.MouseClick();
}

void TypeInto(wxTextCtrl* field, const std::string& text) {
    GiveKeyboard(field);
    Click(field);
    wxUIActionSimulator simulator;
    // Ctrl+A selects the old contents so the typed text replaces them; for empty text, Delete
    // clears the selection instead.
    simulator.Char('a', wxMOD_CONTROL);
    if (text.empty()) {
        simulator.Char(WXK_DELETE);
    } else {
        simulator.Text(text.c_str());
    }
}

wxWindow* FindByLabel(wxWindow* parent, const wxString& label) {
    // Depth-first: a child is compared before its own children, and those before its later
    // siblings. `parent`'s own label is never compared.
    for (wxWindow* child : parent->GetChildren()) {
        if (child->GetLabel() == label) {
            return child;
        }
        if (wxWindow* found = FindByLabel(child, label)) {
            return found;
        }
    }
    return nullptr;
}

void Screenshot(const std::string& name) {
    ::Screenshot(name);
}

std::vector<std::string> BrowserVisits() {
    std::vector<std::string> visits;
    const char* log = std::getenv("CORVONEST_BROWSER_LOG");
    std::string text;
    // An unset variable or an unreadable log yields no visits.
    if (log == nullptr || !ReadWholeFile(log, text)) {
        return visits;
    }
    // Only newline-terminated lines count; a trailing piece without a newline is left out.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        visits.push_back(text.substr(start, end - start));
    }
    return visits;
}

Script::Script() {
    // Bound once here; the timer only runs between Start and Stop.
    timer.Bind(wxEVT_TIMER, &Script::OnTick, this);
}

Script::~Script() {
    Stop();
}

Script& Script::WaitFor(std::string what, std::function<bool()> condition) {
    steps.push_back({std::move(what), std::move(condition), nullptr});
    return *this;
}

Script& Script::Then(std::function<void()> action) {
    steps.push_back({"", nullptr, std::move(action)});
    return *this;
}

Script& Script::Pause(double seconds) {
    const int ticks = static_cast<int>(seconds * 1000 / kTickMilliseconds);
    // Passing 0.5 s gives 25 ticks. waitedTicks was reset when the previous step advanced and
    // grows by one each tick that this condition fails, so the pause ends after that many ticks.
    return WaitFor("a pause", [this, ticks] { return waitedTicks >= ticks; });
}

Script& Script::Shot(const std::string& name) {
    // The pause lets pending drawing reach the screen before the capture.
    Pause(0.3);
    return Then([name] { Screenshot(name); });
}

void Script::Start() {
    // Progress is reset but the steps stay, so the same steps can run again; Clear() forgets them.
    actionPending = false;
    next = 0;
    waitedTicks = 0;
    failure.clear();
    timer.Start(kTickMilliseconds);
}

void Script::Stop() {
    timer.Stop();
    // Waits for what the dialog's end itself brings about hold now.
    while (!Finished() && !steps[next].action && steps[next].ready()) {
        ++next;
    }
    // Names the first step not reached, or "an action" when that step has no description.
    if (failure.empty() && !Finished()) {
        failure = "the dialog closed before: " +
                  (steps[next].what.empty() ? std::string("an action") : steps[next].what);
    }
}

void Script::Clear() {
    timer.Stop();
    // Destroying the action timers drops any action that has not fired yet.
    actionTimers.clear();
    actionPending = false;
    steps.clear();
    next = 0;
    failure.clear();
}

void Script::OnTick(wxTimerEvent&) {
    if (Finished()) {
        // The steps are done but the dialog they drove is still open.
        if (++waitedTicks > kStepTimeoutTicks && failure.empty()) {
            failure = "the dialog stayed open after the last step";
            Screenshot("failure");
            CancelModalDialogs();
        }
        return;
    }
    Step& step = steps[next];
    // An action step has no condition and goes straight on.
    if (step.ready && !step.ready()) {
        if (++waitedTicks > kStepTimeoutTicks) {
            failure = "timed out waiting for: " + step.what;
            // Moving next to the end makes Finished() true, so no later step runs after a
            // time-out.
            next = steps.size();
            Screenshot("failure");
            CancelModalDialogs();
        }
        return;
    }
    // Even with its condition met, a step waits until the previous action's timer has fired, so
    // steps cannot overtake an action not yet run.
    if (actionPending) {
        return;
    }
    // One action per tick: the events it causes are handled before the next step looks.
    ++next;
    waitedTicks = 0;
    if (step.action) {
        actionPending = true;
        auto timer = std::make_unique<wxTimer>();
        // actionPending is cleared before the action runs, so ticks continue while a modal dialog
        // opened by the action keeps this handler on the stack. The timer stays in actionTimers
        // until Clear() or the Script's end, so it outlives its own handler.
        timer->Bind(wxEVT_TIMER, [this, action = step.action](wxTimerEvent&) {
            actionPending = false;
            action();
        });
        timer->StartOnce(1);
        actionTimers.push_back(std::move(timer));
    }
}

DialogRecorder::DialogRecorder() {
    // Stands in for the program-wide script, which answers every dialog without showing any.
    ScriptedDialogs::Instance().Unregister();
    // Registered only after the global hook is unregistered, so this hook alone sees dialogs; the
    // destructor restores them in reverse order.
    Register();
}

DialogRecorder::~DialogRecorder() {
    Unregister();
    ScriptedDialogs::Instance().Register();
}

int DialogRecorder::Enter(wxDialog* dialog) {
    // Any id other than wxID_NONE returned from Enter becomes ShowModal's result without the
    // dialog ever being shown.
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        messages.push_back({box->GetTitle().utf8_string(), box->GetMessage().utf8_string(),
                            box->GetMessageDialogStyle()});
        if (answers.empty()) {
            return wxID_OK;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    if (dialog == openChooser) {
        return wxID_NONE;  // the file chooser passes through here twice on its way up
    }
    if (dynamic_cast<wxFileDialogBase*>(dialog) != nullptr ||
        dynamic_cast<wxDirDialogBase*>(dialog) != nullptr ||
        dynamic_cast<wxSingleChoiceDialog*>(dialog) != nullptr) {
        // With no `choose`, or when it returns wxID_NONE, the chooser is shown for real and stays
        // in openChooser until Exit.
        choosers.push_back(wxString(dialog->GetClassInfo()->GetClassName()).utf8_string());
        const int answer = choose ? choose(*dialog) : wxID_NONE;
        if (answer == wxID_NONE) {
            openChooser = dialog;
        }
        return answer;
    }
    // Any other dialog is shown normally and left untracked.
    return wxID_NONE;
}

void DialogRecorder::Exit(wxDialog* dialog) {
    // Only the tracked chooser clears openChooser; other dialogs ending leave it alone.
    if (dialog == openChooser) {
        openChooser = nullptr;
    }
}

namespace {

// The keyboard follows the pointer on the test display, which has no window manager. A native
// chooser's place is known to its own toolkit only.
void PointAt(const DialogRecorder& recorder) {
    auto* widget = static_cast<GtkWidget*>(recorder.openChooser->GetHandle());
    GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    ASSERT_NE(window, nullptr);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    GiveKeyboard(widget);
    wxUIActionSimulator simulator;
    // Origin (200,100) and size 600x400 put the pointer at (500,300).
    simulator.MouseMove(x + gdk_window_get_width(window) / 2,
                        y + gdk_window_get_height(window) / 2);
}

}  // namespace

Script& Script::Answer(const DialogRecorder& recorder, const std::string& text) {
    // The recorder is captured by reference, so it must outlive the script's run. A failed ASSERT
    // ends only this action.
    Then([&recorder, text] {
        ASSERT_NE(recorder.openChooser, nullptr);
        PointAt(recorder);
        wxUIActionSimulator().Text(text.c_str());
    });
    // The location field completes what was typed before it takes Return.
    Pause(0.5);
    return Then([&recorder] {
        ASSERT_NE(recorder.openChooser, nullptr);
        PointAt(recorder);
        wxUIActionSimulator().Char(WXK_RETURN);
    });
}

std::string ChooserFolder(const DialogRecorder& recorder) {
    // Empty while no chooser is shown for real.
    if (recorder.openChooser == nullptr) {
        return "";
    }
    auto* chooser = GTK_FILE_CHOOSER(recorder.openChooser->GetHandle());
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    // The toolkit's string is copied before g_free releases it; a null folder becomes empty.
    std::string path = folder != nullptr ? folder : "";
    g_free(folder);
    return path;
}

std::string NativeQuestion() {
    GtkWidget* question = NativeQuestionWidget();
    if (question == nullptr) {
        return "";
    }
    gchar* shown = nullptr;
    // g_object_get hands out a new copy of the "text" property, which the caller frees.
    g_object_get(question, "text", &shown, nullptr);
    std::string text = shown != nullptr ? shown : "";
    g_free(shown);
    return text;
}

void PressInNativeQuestion(int key) {
    GtkWidget* question = NativeQuestionWidget();
    // With no question showing, the failed ASSERT returns before any key is pressed.
    ASSERT_NE(question, nullptr);
    GiveKeyboard(question);
    wxUIActionSimulator simulator;
    simulator.Char(key);
}

void CancelChooser(const DialogRecorder& recorder) {
    ASSERT_NE(recorder.openChooser, nullptr);
    PointAt(recorder);
    wxUIActionSimulator simulator;
    simulator.Char(WXK_ESCAPE);
}

}  // namespace gui
