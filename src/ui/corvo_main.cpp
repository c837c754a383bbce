// The entry point of the tray program corvonest.
#include "ui/corvo_app.h"

wxIMPLEMENT_APP(CorvoApp);
