// What the tray program needs of the desktop beyond what the toolkit offers.
#pragma once

#include <cstdint>
#include <functional>

class wxMenu;
class wxMenuItem;

// Calls `opening` every time the sub-menu of `item` is about to be shown, before it is laid
// out, so that it can be filled just then. `item` must already be part of a menu; the call
// lives as long as the item. GUI thread.
void CallWhenSubMenuOpens(wxMenuItem& item, std::function<void()> opening);

// Shows the bitmap of `item`, which is already part of a menu, whatever the desktop says about
// pictures in menus: the web links menu tells folders from links by them. GUI thread.
void AlwaysShowBitmap(wxMenuItem& item);

// Gives the items added to `menu` after it was shown their bitmaps. GUI thread.
void SetUpBitmapsOfAddedItems(wxMenu& menu);

// The window the desktop marks as active, or 0 when it cannot tell (no window manager that
// names it). GUI thread.
uint64_t ActiveDesktopWindow();

// Starts the toolkit on X11 (XWayland under Wayland) unless the user chose a backend himself:
// the tray icon and the browser-running check need X11. Call before the toolkit starts.
void PreferX11Toolkit();
