// The set-up dialog in a desktop window of its own, drawn with Dear ImGui over the dialog's
// control model. Enter is "run demo"; Esc and closing the window are "run away".
#pragma once
#include "framework/enum/device_enumerator.h"

// Runs the dialog modally over the records and returns 1 ("run demo") or 2 ("run away").
// Where no window can be opened it says why on standard error and returns 2.
int runSetupDialogWindow(DeviceEnumerator& records);
