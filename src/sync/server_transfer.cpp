// ServerTransfer: download and merge the server's Bookset, upload the tree.
#include "sync/server_transfer.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookset_file.h"
#include "platform/file_system.h"
#include "platform/translation.h"
#include "sync/http_builder.h"
#include "sync/stream_inflater.h"

namespace {

// A new file of its own in the system's temporary folder, readable by its owner only and
// removed when the object goes, whatever way the transfer ended.
class TemporaryFile {
public:
    explicit TemporaryFile(const char* prefix) {
        std::error_code failure;
        std::string folder = std::filesystem::temp_directory_path(failure).string();
        if (failure || folder.empty()) {
            folder = "/tmp";
        }
        std::string pattern = JoinPath(folder, std::string(prefix) + "XXXXXX");
        descriptor = mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor >= 0) {
            path = pattern;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { Remove(); }

    bool Created() const { return !path.empty(); }
    const std::string& Path() const { return path; }

    // Writes `content` and closes the file; false when any of it failed.
    bool WriteAndClose(std::string_view content) {
        const bool written = descriptor >= 0 && WriteAll(descriptor, content);
        return Close() && written;
    }

    bool Close() {
        if (descriptor < 0) {
            return true;
        }
        const bool closed = close(descriptor) == 0;
        descriptor = -1;
        return closed;
    }

    void Remove() {
        Close();
        if (!path.empty()) {
            RemoveFile(path);
            path.clear();
        }
    }

private:
    std::string path;
    int descriptor = -1;
};

// `text` compressed in the zlib format at the default level; false when zlib failed.
bool CompressZlib(const std::string& text, std::string& compressed) {
    uLongf size = compressBound(text.size());
    compressed.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                  reinterpret_cast<const Bytef*>(text.data()), text.size(),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        compressed.clear();
        return false;
    }
    compressed.resize(size);
    return true;
}

// "Error: " with why `request` failed: the kit's description, else the status text with a hint
// for refused credentials.
std::string RequestFailureText(const wxHTTPBuilder& request) {
    std::string text = Translated("Error: ");
    if (!request.GetErrorDescription().empty()) {
        return text + Translated(request.GetErrorDescription());
    }
    text += request.GetStatusText();
    if (request.GetStatusCode() == 401) {
        text += Translated("\nYou may have entered an invalid Username or Password.");
    }
    return text;
}

}  // namespace

ServerTransfer::ServerTransfer(ServerOptions server, std::function<void(const std::string&)> log)
    : server(std::move(server)), log(std::move(log)) {}

void ServerTransfer::Log(const std::string& line) const {
    if (log) {
        log(line);
    }
}

bool ServerTransfer::Download(BookmarkNode& tree, std::string& error) {
    heldBookset = false;
    wxHTTPBuilder request;
    ApplyConnectionSettings(request, server.connectionSettings);
    request.AddField("BookID", std::to_string(server.bookSetId));
    // The server's Bookset is held to the limit of a Bookset file, compressed and decompressed;
    // decompressed as it arrives, an answer over the limit is refused before it is whole.
    request.SetMaxBodySize(kMaxFileBytes);
    StreamInflater inflater(kMaxFileBytes);
    const bool received = request.SendToConsumer(
        server.downloadUrl, [&inflater](std::string_view piece) { return inflater.Add(piece); });
    if (!received && !inflater.Refused()) {
        Log(Translated("Error downloading from server."));
        error = RequestFailureText(request);
        return false;
    }
    std::string text;
    const StreamInflater::Outcome outcome = inflater.Finish(text);
    if (outcome != StreamInflater::Outcome::Text) {
        Log(Translated("Error downloading from server."));
        error = Translated("Error: ") + Translated(outcome == StreamInflater::Outcome::TooLarge
                                                       ? "The server's answer is too large."
                                                       : "The server's answer could not be read.");
        return false;
    }
    // A server that holds no Bookset under this number yet answers with nothing to merge.
    heldBookset = text.find("<BookSet") != std::string::npos;
    return ParseBookset(text, tree);
}

bool ServerTransfer::Upload(const BookmarkNode& tree, std::string& error) {
    std::string xml;
    {
        TemporaryFile file("xml");
        if (!file.Created() || !file.WriteAndClose(FormatBookset(tree, "Default"))) {
            return false;
        }
        if (!ReadWholeFile(file.Path(), xml)) {
            error = Translated("An error occurred creating temporary file to upload.");
            return false;
        }
    }

    wxHTTPBuilder request;
    ApplyConnectionSettings(request, server.connectionSettings);

    TemporaryFile compressed("gz");
    std::string data;
    if (!compressed.Created() || !CompressZlib(xml, data) || !compressed.WriteAndClose(data)) {
        error = Translated("An error occurred creating temporary file to upload.");
        return false;
    }
    request.AddField("File", compressed.Path(), wxHTTPBuilder::FieldType::File);
    request.AddField("BookID", std::to_string(server.bookSetId));

    std::string body;
    const bool sent = request.Send(server.uploadUrl, body);
    if (sent && request.GetStatusCode() == 200) {
        if (body == "SUCCESS") {
            return true;
        }
        error = Translated("Error from server: ") + body;
        return false;
    }
    Log("Error uploading to server: " + request.GetStatusText());
    error = RequestFailureText(request);
    return false;
}
