// The splash window shown at start-up.
#pragma once

class wxBitmap;
class wxWindow;

// Shows `picture` centred on the screen, with the version written at (450, 30), for three
// seconds; it closes by itself and start-up does not wait for it. `parent` is the
// configuration frame.
void ShowSplash(const wxBitmap& picture, wxWindow* parent);
