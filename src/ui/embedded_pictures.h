// The icons and bitmaps compiled into the program, looked up by resource name.
#pragma once

#include <cstddef>
#include <string_view>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>

// One picture: PNG bytes under a resource name; `size` is the width of a square icon, 0 for a
// picture of its own shape.
struct EmbeddedPicture {
    const char* name;
    int size;
    const unsigned char* data;
    size_t length;
};

// Every picture, generated from resources/ at build time.
extern const EmbeddedPicture kEmbeddedPictures[];
extern const size_t kEmbeddedPictureCount;

// The picture `name` (letter case ignored) of `size` pixels, or its only picture when `size`
// is 0. An invalid bitmap when there is none. GUI thread.
wxBitmap ResourceBitmap(std::string_view name, int size = 0);

// The same as an icon.
wxIcon ResourceIcon(std::string_view name, int size);

// Every size of the icon `name`, for windows that pick their own.
wxIconBundle ResourceIcons(std::string_view name);
