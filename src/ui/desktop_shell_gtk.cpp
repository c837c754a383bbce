// What the tray program needs of the desktop beyond what the toolkit offers: GTK and X11.
#include "ui/desktop_shell.h"

#include <cstdlib>

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/menuitem.h>

namespace {

void OnSubMenuItemActivated(GtkMenuItem*, gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
}

void ForgetSubMenuCall(gpointer data, GClosure*) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void CallWhenSubMenuOpens(wxMenuItem& item, std::function<void()> opening) {
    // GTK activates an item with a sub-menu just before it pops the sub-menu up; filling it
    // any later would leave the sub-menu sized for what it held before.
    GtkWidget* widget = item.GetMenuItem();
    if (widget == nullptr) {
        return;
    }
    g_signal_connect_data(widget, "activate", G_CALLBACK(OnSubMenuItemActivated),
                          new std::function<void()>(std::move(opening)), ForgetSubMenuCall,
                          GConnectFlags(0));
}

void AlwaysShowBitmap(wxMenuItem& item) {
    GtkWidget* widget = item.GetMenuItem();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (widget != nullptr && GTK_IS_IMAGE_MENU_ITEM(widget)) {
        gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget), TRUE);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void SetUpBitmapsOfAddedItems(wxMenu& menu) {
    // The toolkit makes the pictures of a menu's items when it shows the menu, not later.
    menu.SetupBitmaps(menu.GetWindow());
}

uint64_t ActiveDesktopWindow() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return 0;
    }
    Display* xDisplay = GDK_DISPLAY_XDISPLAY(display);
    const Atom activeWindow = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int status =
        XGetWindowProperty(xDisplay, DefaultRootWindow(xDisplay), activeWindow, 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &remaining, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    uint64_t window = 0;
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        window = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return window;
}

void PreferX11Toolkit() {
    setenv("GDK_BACKEND", "x11", 0);
}
