// The icons and bitmaps compiled into the program, looked up by resource name.
#include "ui/embedded_pictures.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "platform/ascii_text.h"

namespace {

wxBitmap Decode(const EmbeddedPicture& picture) {
    // The PNG handler is registered by the first decode and reused afterwards, so callers need no
    // image setup of their own.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxMemoryInputStream stream(picture.data, picture.length);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    // Bytes that do not decode give an invalid bitmap rather than an error.
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

}  // namespace

wxBitmap ResourceBitmap(std::string_view name, int size) {
    for (size_t i = 0; i < kEmbeddedPictureCount; ++i) {
        const EmbeddedPicture& picture = kEmbeddedPictures[i];
        // The first entry in table order wins; with `size` 0 that is the first picture under the
        // name, whatever its size.
        if (EqualsIgnoringCase(picture.name, name) && (size == 0 || picture.size == size)) {
            return Decode(picture);
        }
    }
    return wxBitmap();
}

wxIcon ResourceIcon(std::string_view name, int size) {
    wxIcon icon;
    icon.CopyFromBitmap(ResourceBitmap(name, size));
    return icon;
}

wxIconBundle ResourceIcons(std::string_view name) {
    wxIconBundle icons;
    for (size_t i = 0; i < kEmbeddedPictureCount; ++i) {
        const EmbeddedPicture& picture = kEmbeddedPictures[i];
        // Every entry under the name is added, one icon per stored size.
        if (EqualsIgnoringCase(picture.name, name)) {
            wxIcon icon;
            icon.CopyFromBitmap(Decode(picture));
            icons.AddIcon(icon);
        }
    }
    return icons;
}
