/*
 * Turns the start-up settings, from demo.ini and from two text values, into fields of the
 * application, and settles the working folder that relative paths start from. Each function stores
 * what it decides in DemoApp or in the process's working folder and keeps no state of its own.
 * applySyncSetting belongs after applyDemoIni, because it tests the development mode that a packed
 * setting turns off.
 */
#include "app/demo/startup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/demo/demo_app.h"
#include "app/demo/program_folder.h"

void applyDemoIni(DemoApp& app, const DemoIniSettings& settings) {
    // These tests only move the application away from the values it already has: a packed or setup
    // other than 1 leaves its field untouched.
    if (settings.packedMode()) app.dataSettings.developmentMode = false;
    if (settings.showSetupDialog()) app.showSetupDialog = true;
    if (settings.zb24bit == 1) app.minDepthBits = 24;
    app.rowsPerBeat = settings.rowsPerBeat();
    if (settings.knownTempo()) {
        app.tempoBpm = settings.bpm;
        app.tempoBeatOffset = settings.beatOffset;
    }
    // Development mode: the window's size, and the set-up dialog may choose it too.
    if (!settings.packedMode()) {
        app.chooseWindowSize = true;
        if (settings.windowSize()) {
            app.creationWidth = DWORD(settings.windowWidth);
            app.creationHeight = DWORD(settings.windowHeight);
        }
    }
}

void enterShowFolder() {
    std::error_code ec;
    const std::filesystem::path working = std::filesystem::current_path(ec);
    if (ec) return;
    const std::filesystem::path program = programFolder();
    const std::filesystem::path folder = showFolder(working, program);
    // When either step fails, the show goes on from the folder it was started in.
    if (folder != working) {
        std::filesystem::current_path(folder, ec);
        if (ec) std::fprintf(stderr, "%s: %s\n", folder.string().c_str(), ec.message().c_str());
    }
}

void applyReloadSetting(DemoApp& app, const char* value) {
    app.keepTimeOnReload = value && std::strcmp(value, "keep-time") == 0;
}

void applySyncSetting(DemoApp& app, const char* value) {
    if (value && *value && app.dataSettings.developmentMode) app.syncAddress = value;
}
