/*
 * Builds the built-in scan settings, rooting the log file and the output folder in the user's home
 * folder.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "scanner/settings/ScanSettings.h"

namespace {

// The user's home folder: $HOME, else the password database's entry.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset. With no password entry either, home is "" and the paths
    // become "/filmdeck.log" and "/nbx/".
    if (home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

ScanSettings scanSettingsInitial() {
    const std::string home = homeFolder();
    // The frames stay all zero and the descriptor texts stay empty from ScanSettings' own
    // initialisers.
    ScanSettings s;
    s.gain = {"44", "37", "33"};
    s.offset = {"-49", "-49", "-49"};
    s.shutter = {"600", "260", "150"};
    s.mode = "0";
    s.speed = "6";
    s.enlarge = "1.0";
    s.gamma = "2.2";
    s.scannerId = "/dev/sg0";
    s.logViewer = "xdg-open";
    s.logFile = home + "/filmdeck.log";
    s.directory = home + "/nbx/";
    s.prefix = "File_Prefix_";
    s.resolution = 500;
    s.medium = 0;
    s.infrared = 1;
    return s;
}

ScanSettings scanSettingsDefaults() {
    // Starts from scanSettingsInitial, so both share the home-based paths and the scan-mode texts.
    ScanSettings s = scanSettingsInitial();
    s.frames = {1, 1, 1, 1, 1, 1};
    s.resolution = 2000;
    s.description = "Velvia 40";
    return s;
}
