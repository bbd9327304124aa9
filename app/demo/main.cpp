// The player. No arguments: the working directory is the show's folder.
#include <cstdio>
#include <cstdlib>

#include "app/demo/demo_app.h"
#include "app/demo/startup.h"
#include "framework/enum/setup_dialog_window.h"
#include "platform/d3d/gl/gl_d3d.h"

namespace {

int showSetupDialog(AppFramework& app) { return runSetupDialogWindow(app.enumeration()); }

}  // namespace

int main() {
    // The script's print and the reports reach a pipe or a file line by line, as a terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    DemoApp app;
    enterShowFolder();
    applyDemoIni(app, readDemoIni("demo.ini"));
    applyReloadSetting(app, std::getenv("DEMO_RELOAD"));
    applySyncSetting(app, std::getenv("DEMO_SYNC"));
    setDirect3DFactory(createGLDirect3D8);
    app.setupDialogRunner = showSetupDialog;
    if (FAILED(app.create(GetModuleHandleA(nullptr)))) return -1;
    return app.run();
}
