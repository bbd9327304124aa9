// The player. No arguments: the working directory is the show's folder. In the browser the
// page starts it in the folder of the show's files it fetched, in packed mode.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/demo/demo_app.h"
#include "app/demo/startup.h"
#include "platform/d3d/gl/gl_d3d.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/page.h"
#else
#include "app/studio/model_editor.h"
#include "app/studio/studio_view.h"
#include "framework/enum/setup_dialog_window.h"
#include "resources/data/data_access.h"
#endif

namespace {

#ifndef __EMSCRIPTEN__
int showSetupDialog(AppFramework& app) { return runSetupDialogWindow(app.enumeration()); }
#endif

}  // namespace

int main() {
    // The script's print and the reports reach a pipe or a file line by line, as a terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#ifdef __EMSCRIPTEN__
    // The page's loop outlives main: the application object lives on with the program.
    static DemoApp app;
    applyDemoIni(app, readDemoIni("demo.ini"));
    app.dataSettings.developmentMode = false;  // a page has no data/ folder to read
    app.showSetupDialog = false;
    app.heldShowTime = web::heldShowTime();
    app.timer().setClockSource(web::pageClock());
#else
    DemoApp app;
    enterShowFolder();
    applyDemoIni(app, readDemoIni("demo.ini"));
    // The studio belongs to development mode; a packed show keeps exactly its own keys.
    std::optional<StudioView> studio;
    std::optional<ModelEditor> editor;
    if (app.dataSettings.developmentMode) {
        studio.emplace();
        editor.emplace(app.show());
        studio->setEditor(&*editor);
        app.setStudio(&*studio);
    }
    applyReloadSetting(app, std::getenv("DEMO_RELOAD"));
    applySyncSetting(app, std::getenv("DEMO_SYNC"));
    app.setupDialogRunner = showSetupDialog;
#endif
    setDirect3DFactory(createGLDirect3D8);
    if (FAILED(app.create(GetModuleHandleA(nullptr)))) {
#ifdef __EMSCRIPTEN__
        web::showEnded(-1);
#endif
        return -1;
    }
    return app.run();
}
