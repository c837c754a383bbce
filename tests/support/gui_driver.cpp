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

namespace gui {

namespace {

constexpr int kTickMilliseconds = 20;
constexpr int kStepTimeoutTicks = 10000 / kTickMilliseconds;

void CancelModalDialogs() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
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

}  // namespace

bool RunUntil(const std::function<bool()>& done, double seconds) {
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > seconds * 1000) {
            return false;
        }
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return true;
}

void Click(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    const wxRect rect = window->GetScreenRect();
    wxUIActionSimulator simulator;
    simulator.MouseMove(rect.GetPosition() + rect.GetSize() / 2);
    simulator.MouseClick();
}

void TypeInto(wxTextCtrl* field, const std::string& text) {
    Click(field);
    wxUIActionSimulator simulator;
    simulator.Char('a', wxMOD_CONTROL);
    if (text.empty()) {
        simulator.Char(WXK_DELETE);
    } else {
        simulator.Text(text.c_str());
    }
}

wxWindow* FindByLabel(wxWindow* parent, const wxString& label) {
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
    const char* folder = std::getenv("CORVONEST_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    // Let the windows draw what they were just given before the picture is taken.
    RunUntil([] { return false; }, 0.3);
    const std::string command =
        "import -window root '" + std::string(folder) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

Script::Script() {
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

void Script::Start() {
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
    if (failure.empty() && !Finished()) {
        failure = "the dialog closed before: " +
                  (steps[next].what.empty() ? std::string("an action") : steps[next].what);
    }
}

void Script::Clear() {
    timer.Stop();
    steps.clear();
    next = 0;
    failure.clear();
}

void Script::OnTick(wxTimerEvent&) {
    if (Finished()) {
        return;
    }
    Step& step = steps[next];
    if (step.ready && !step.ready()) {
        if (++waitedTicks > kStepTimeoutTicks) {
            failure = "timed out waiting for: " + step.what;
            next = steps.size();
            Screenshot("failure");
            CancelModalDialogs();
        }
        return;
    }
    // One action per tick: the events it causes are handled before the next step looks.
    ++next;
    waitedTicks = 0;
    if (step.action) {
        step.action();
    }
}

DialogRecorder::DialogRecorder() {
    Register();
}

DialogRecorder::~DialogRecorder() {
    Unregister();
}

int DialogRecorder::Enter(wxDialog* dialog) {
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
        choosers.push_back(wxString(dialog->GetClassInfo()->GetClassName()).utf8_string());
        const int answer = choose ? choose(*dialog) : wxID_NONE;
        if (answer == wxID_NONE) {
            openChooser = dialog;
        }
        return answer;
    }
    return wxID_NONE;
}

void DialogRecorder::Exit(wxDialog* dialog) {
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
    wxUIActionSimulator simulator;
    simulator.MouseMove(x + gdk_window_get_width(window) / 2,
                        y + gdk_window_get_height(window) / 2);
}

}  // namespace

void AnswerChooser(const DialogRecorder& recorder, const std::string& text) {
    ASSERT_NE(recorder.openChooser, nullptr);
    PointAt(recorder);
    wxUIActionSimulator simulator;
    simulator.Text(text.c_str());
    // The location field completes what was typed before it takes Return.
    RunUntil([] { return false; }, 0.5);
    simulator.Char(WXK_RETURN);
}

void CancelChooser(const DialogRecorder& recorder) {
    ASSERT_NE(recorder.openChooser, nullptr);
    PointAt(recorder);
    wxUIActionSimulator simulator;
    simulator.Char(WXK_ESCAPE);
}

}  // namespace gui
