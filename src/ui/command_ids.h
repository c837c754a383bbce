// The identifiers of the tray's commands and of the configuration frame's controls and timers.
#pragma once

// Commands of the tray icon's menus; the frame answers the same numbers.
constexpr int kAboutCommand = 10001;
constexpr int kConfigurationCommand = 10002;
constexpr int kSynchronizeCommand = 10003;  // also the Book Sets page's "Synchronize" button
constexpr int kHelpCommand = 10004;         // also the frame's "Help" button
constexpr int kExitCommand = 10005;
constexpr int kShowWebLinksCommand = 10006;  // posted by the click timer to the icon itself
constexpr int kHomeCommand = 10008;

// Controls, timers and requests of the configuration frame.
constexpr int kSaveButton = 0;
constexpr int kCancelButton = 1;
constexpr int kNewsLink = 2;
constexpr int kAddBrowserLink = 7;
constexpr int kRemoveBrowserLink = 8;
constexpr int kRestoreBackupLink = 9;
constexpr int kEditProxyLink = 10;
constexpr int kEditBooksetButton = 11;
constexpr int kImportButton = 12;
constexpr int kExportButton = 13;
constexpr int kViewLogButton = 15;
constexpr int kPurgeLogButton = 16;
constexpr int kSyncAnimationTimer = 17;
constexpr int kNewsRequest = 18;
constexpr int kNewsPollTimer = 19;
