#include "app/demo/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/demo/demo_app.h"
#include "resources/data/data_access.h"

void applyDemoIni(DemoApp& app, const DemoIniSettings& settings) {
    if (settings.packedMode()) DataSource::setDevelopmentMode(false);
    if (settings.showSetupDialog()) app.showSetupDialog = true;
    if (settings.zb24bit == 1) app.minDepthBits = 24;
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
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const std::filesystem::path folder = showFolder(working, ec ? std::filesystem::path() : program);
    if (folder != working && chdir(folder.c_str()) != 0)
        std::perror(folder.c_str());
}

void applyReloadSetting(DemoApp& app, const char* value) {
    app.keepTimeOnReload = value && std::strcmp(value, "keep-time") == 0;
}
