// Start-up of the player: demo.ini's settings applied to the application before create.
#pragma once
#include "app/ini/demo_ini.h"

class DemoApp;

// packed 1 leaves development mode; setup 1 asks for the set-up dialog; zb24bit 1 raises
// the depth-buffer minimum to 24 bits.
void applyDemoIni(DemoApp& app, const DemoIniSettings& settings);
