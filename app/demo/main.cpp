// The player. No arguments: the working directory is the show's folder.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/demo/demo_app.h"
#include "app/demo/startup.h"
#include "app/studio/model_editor.h"
#include "app/studio/studio_view.h"
#include "framework/enum/setup_dialog_window.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "resources/data/data_access.h"

namespace {

int showSetupDialog(AppFramework& app) { return runSetupDialogWindow(app.enumeration()); }

}  // namespace

int main() {
    // The script's print and the reports reach a pipe or a file line by line, as a terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    setDirect3DFactory(createGLDirect3D8);
    app.setupDialogRunner = showSetupDialog;
    if (FAILED(app.create(GetModuleHandleA(nullptr)))) return -1;
    return app.run();
}
