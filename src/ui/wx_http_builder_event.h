// wxHTTPBuilderEvent: a request run on its own thread has finished; handled on the GUI thread.
#pragma once

#include <memory>
#include <string>

#include <wx/event.h>

#include "sync/http_builder.h"

// Carries what the request ended with. Sent by the request's thread with wxQueueEvent, so it
// reaches its handler on the GUI thread.
class wxHTTPBuilderEvent : public wxEvent {
public:
    wxHTTPBuilderEvent(int id, wxHTTPBuilderResult result);

    const wxHTTPBuilderResult& Result() const { return result; }
    wxEvent* Clone() const override { return new wxHTTPBuilderEvent(*this); }

private:
    wxHTTPBuilderResult result;
};

wxDECLARE_EVENT(wxEVT_HTTP_BUILDER_FINISHED, wxHTTPBuilderEvent);

// Runs `request` on a thread of its own against `url`; its end arrives at `owner` as a
// wxEVT_HTTP_BUILDER_FINISHED event with identifier `id`. Null when no thread could be made.
// The thread object must be destroyed before `owner` (which aborts and waits for the request).
std::unique_ptr<wxHTTPBuilderThread> StartHTTPBuilderThread(wxEvtHandler* owner, int id,
                                                            std::unique_ptr<wxHTTPBuilder> request,
                                                            const std::string& url);
