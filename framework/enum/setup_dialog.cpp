/*
 * Runs the set-up dialog's logic on a model of its controls, apart from any drawing. init copies
 * the current choice out of the enumeration's records into selected_, and fillControls rebuilds
 * the controls from it. A click changes the model and calls command, which carries the change into
 * selected_ and refills the controls. The records themselves are written only when the user runs
 * the demo with a changed choice, so init must come first and leaving by "run away" alters
 * nothing.
 */
#include "framework/enum/setup_dialog.h"

#include <cstdio>

// The depth shown is either 32 or 16: a 640 by 480 mode in D3DFMT_R8G8B8 reads "640 x 480 x 32",
// and a format outside the three tested reads 16.
std::string modeText(const ModeRecord& mode) {
    const bool bits32 = mode.format == D3DFMT_X8R8G8B8 || mode.format == D3DFMT_A8R8G8B8 ||
                        mode.format == D3DFMT_R8G8B8;
    char text[64];
    std::snprintf(text, sizeof text, "%ld x %ld x %ld", static_cast<long>(mode.width),
                  static_cast<long>(mode.height), bits32 ? 32L : 16L);
    return text;
}

void SetupDialog::init(DeviceEnumerator* app) {
    app_ = app;
    endResult_ = 0;
    const AdapterRecord& adapter = app->adapters[app->currentAdapter];
    const DeviceRecord& device = adapter.devices[adapter.currentDevice];
    // Kept unchanged, so that command can tell whether there is anything to store.
    initial_ = {app->currentAdapter, adapter.currentDevice, device.currentMode, device.windowed};
    selected_ = initial_;
    fillControls();
}

// Mode and windowed use belong to a device, so they change with it; the old mode index could lie
// beyond the new device's list. selected_.adapter must already be the right one.
void SetupDialog::selectDevice(DWORD device) {
    selected_.device = device;
    const DeviceRecord& d = app_->adapters[selected_.adapter].devices[device];
    selected_.mode = d.currentMode;
    selected_.windowed = d.windowed;
}

bool SetupDialog::command(int id, int notification) {
    // Commands before init or after the dialog has ended are refused, so the first result stands.
    if (!app_ || endResult_ != 0) return false;
    // Taken before the id is examined, so that "run demo" stores the latest radio state. Choosing
    // another adapter or device below replaces it with that device's own.
    selected_.windowed = model_.windowedButton.checked;
    if (id == kIdRunDemo) {
        if (!(selected_ == initial_)) storeSelection();
        endResult_ = 1;
        return true;
    }
    if (id == kIdRunAway) {
        endResult_ = 2;
        return true;
    }
    if (notification == kComboSelEndOk) {
        // A selection outside the records (no entry chosen) changes nothing.
        if (id == kIdAdapterList) {
            const int index = model_.adapterList.selection;
            if (index >= 0 && static_cast<DWORD>(index) < app_->adapterCount) {
                selected_.adapter = static_cast<DWORD>(index);
                selectDevice(app_->adapters[selected_.adapter].currentDevice);
            }
        } else if (id == kIdDeviceList) {
            const int index = model_.deviceList.selection;
            if (index >= 0 &&
                static_cast<DWORD>(index) < app_->adapters[selected_.adapter].deviceCount)
                selectDevice(static_cast<DWORD>(index));
        } else if (id == kIdModeList) {
            const int index = model_.modeList.selection;
            const DeviceRecord& d = app_->adapters[selected_.adapter].devices[selected_.device];
            if (index >= 0 && static_cast<DWORD>(index) < d.modeCount)
                selected_.mode = static_cast<DWORD>(index);
        }
    }
    // Runs even when an index was rejected, which puts the list back on the last valid entry.
    // Radio clicks also rely on it to enable or disable the mode list.
    fillControls();
    return true;
}

// Indices are stored at each level, from adapter down to mode. The enumeration's own windowed flag
// is left for AppFramework::create to copy from the device record.
void SetupDialog::storeSelection() {
    app_->currentAdapter = selected_.adapter;
    AdapterRecord& adapter = app_->adapters[selected_.adapter];
    adapter.currentDevice = selected_.device;
    DeviceRecord& device = adapter.devices[selected_.device];
    device.currentMode = selected_.mode;
    device.windowed = selected_.windowed;
}

// Entries are added in record order, so a list position equals a record index; command depends on
// this when it uses a selection directly.
void SetupDialog::fillControls() {
    model_.adapterList.reset();
    model_.deviceList.reset();
    model_.modeList.reset();
    for (DWORD a = 0; a < app_->adapterCount; ++a) {
        model_.adapterList.items.emplace_back(app_->adapters[a].identifier.Description);
        model_.adapterList.itemData.push_back(static_cast<long>(a));
    }
    model_.adapterList.selection = static_cast<int>(selected_.adapter);

    const AdapterRecord& adapter = app_->adapters[selected_.adapter];
    for (DWORD d = 0; d < adapter.deviceCount; ++d) {
        model_.deviceList.items.emplace_back(adapter.devices[d].name);
        model_.deviceList.itemData.push_back(static_cast<long>(d));
    }
    model_.deviceList.selection = static_cast<int>(selected_.device);

    const DeviceRecord& device = adapter.devices[selected_.device];
    for (DWORD m = 0; m < device.modeCount; ++m) {
        model_.modeList.items.push_back(modeText(device.modes[m]));
        model_.modeList.itemData.push_back(static_cast<long>(m));
    }
    model_.modeList.selection = static_cast<int>(selected_.mode);

    model_.windowedButton.enabled = device.canWindow;
    model_.windowedButton.checked = selected_.windowed;
    model_.fullScreenButton.checked = !selected_.windowed;
    // In windowed use a mode matters only when it may also set the window's size.
    model_.modeList.enabled = !selected_.windowed || app_->chooseWindowSize;
}

// Both buttons must be updated before command runs, since it reads the windowed button alone:
// choosing full screen takes effect through off.checked.
void SetupDialog::clickRadio(int id) {
    RadioButtonModel& on = id == kIdWindowed ? model_.windowedButton : model_.fullScreenButton;
    RadioButtonModel& off = id == kIdWindowed ? model_.fullScreenButton : model_.windowedButton;
    if (!on.enabled) return;
    on.checked = true;
    off.checked = false;
    command(id, kButtonClicked);
}

void SetupDialog::chooseListItem(int listId, int index) {
    ComboBoxModel& list = listId == kIdAdapterList  ? model_.adapterList
                          : listId == kIdDeviceList ? model_.deviceList
                                                    : model_.modeList;
    // Acts like the real control: a disabled list or a missing entry cannot be chosen, and command
    // is not called.
    if (!list.enabled || index < 0 || static_cast<size_t>(index) >= list.items.size()) return;
    list.selection = index;
    command(listId, kComboSelEndOk);
}
