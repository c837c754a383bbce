// The table of browser types: how each kind is named, offered and found on this system.
#pragma once

#include <string>
#include <vector>

#include "bookmarks/browser_type.h"
#include "platform/installed_programs.h"

// One kind as the program presents and finds it. Texts are untranslated; an empty text means the
// kind has none.
struct BrowserTypeInfo {
    BrowserType type = BrowserType::None;
    // Shown in the Browsers page and the wizard's summary, and a new browser's default name.
    const char* displayName = "";
    // The add-browser wizard's choice.
    const char* wizardLabel = "";
    // corvonest-cli's word for registering a browser of the kind ("add").
    const char* browserWord = "";
    // corvonest-cli's word for a file of the kind to import from or export to.
    const char* fileWord = "";
    // The source name of an import or export run of the kind, before " Import" or " Export".
    const char* transferName = "";
    // Where its program files are installed; empty for the kinds that are not looked for.
    ProgramSearch programs = {};
};

// The kinds with a name, in the order the add-browser wizard lists them.
const std::vector<BrowserTypeInfo>& BrowserTypes();

// The row of `type`; null for the kinds without one (None, Remote, numbers outside the list).
const BrowserTypeInfo* FindBrowserType(BrowserType type);

// The name shown for `type`: "Internet Explorer", "Mozilla", "Opera", "Netscape 6",
// "Netscape 7", "Firefox", "Chromium" or "Firefox (places)"; "Unknown" for every kind without a
// display name.
std::string BrowserTypeDisplayName(BrowserType type);

// The add-browser wizard's label for `type` ("Mozilla (1.2 or newer)", "Opera (7 or newer)",
// ...); empty for the kinds the wizard does not list.
std::string BrowserTypeWizardLabel(BrowserType type);
