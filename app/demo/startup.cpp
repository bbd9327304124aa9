#include "app/demo/startup.h"

#include "app/demo/demo_app.h"
#include "resources/data/data_access.h"

void applyDemoIni(DemoApp& app, const DemoIniSettings& settings) {
    if (settings.packedMode()) DataSource::setDevelopmentMode(false);
    if (settings.showSetupDialog()) app.showSetupDialog = true;
    if (settings.zb24bit == 1) app.minDepthBits = 24;
}
