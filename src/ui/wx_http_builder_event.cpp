// wxHTTPBuilderEvent: a request run on its own thread has finished; handled on the GUI thread.
#include "ui/wx_http_builder_event.h"

#include <utility>

wxDEFINE_EVENT(wxEVT_HTTP_BUILDER_FINISHED, wxHTTPBuilderEvent);

wxHTTPBuilderEvent::wxHTTPBuilderEvent(int id, wxHTTPBuilderResult result)
    : wxEvent(id, wxEVT_HTTP_BUILDER_FINISHED), result(std::move(result)) {}

std::unique_ptr<wxHTTPBuilderThread> StartHTTPBuilderThread(wxEvtHandler* owner, int id,
                                                            std::unique_ptr<wxHTTPBuilder> request,
                                                            const std::string& url) {
    auto thread = std::make_unique<wxHTTPBuilderThread>(
        std::move(request), url, [owner, id](const wxHTTPBuilderResult& result) {
            // The thread never touches the owner itself: the event is handled on its thread.
            wxQueueEvent(owner, new wxHTTPBuilderEvent(id, result));
        });
    if (!thread->Start()) {
        return nullptr;
    }
    return thread;
}
