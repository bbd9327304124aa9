/*
 * Turns the start-up settings into fields of the application and the mode of the data source.
 */
#include "app/demo/startup.h"

#include <cstring>

#include "app/demo/demo_app.h"
#include "resources/data/data_access.h"

void applyDemoIni(DemoApp& app, const DemoIniSettings& settings) {
    if (settings.packedMode()) DataSource::setDevelopmentMode(false);
    if (settings.showSetupDialog()) app.showSetupDialog = true;
    if (settings.zb24bit == 1) app.minDepthBits = 24;
}

void applyReloadSetting(DemoApp& app, const char* value) {
    // The null test must come first, since strcmp needs two real strings.
    app.keepTimeOnReload = value && std::strcmp(value, "keep-time") == 0;
}
