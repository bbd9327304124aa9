// Start-up of the player: demo.ini's settings applied to the application before create.
#pragma once
#include "app/ini/demo_ini.h"

class DemoApp;

// Makes the show folder (see showFolder) the working folder: the player's own folder when
// it was started elsewhere beside its demo.ini. Before demo.ini is read.
void enterShowFolder();

// packed 1 leaves development mode (the application's data settings); setup 1 asks for the set-up dialog; zb24bit 1 raises
// the depth-buffer minimum to 24 bits.
void applyDemoIni(DemoApp& app, const DemoIniSettings& settings);
// The environment's DEMO_RELOAD (null when unset): "keep-time" makes an edit reload the show
// at once, going on at its show time; anything else leaves reloads to Space, Space.
void applyReloadSetting(DemoApp& app, const char* value);
// The environment's DEMO_SYNC (null when unset): in development mode, "HOST:PORT" of a sync
// editor the player takes keys from.
void applySyncSetting(DemoApp& app, const char* value);
