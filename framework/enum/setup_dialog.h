// The set-up dialog as plain logic: a model of its controls and the dialog procedure's
// rules. A host (the ImGui window, or a test) shows the model, turns user actions into the
// commands the controls would send, and stops once `endResult` is set.
#pragma once
#include <string>
#include <vector>

#include "framework/enum/device_enumerator.h"

// Control ids and command codes of dialog 101.
constexpr int kIdRunDemo = 1;
constexpr int kIdRunAway = 2;
constexpr int kIdModeList = 1000;
constexpr int kIdDeviceList = 1001;
constexpr int kIdFullScreen = 1003;
constexpr int kIdWindowed = 1004;
constexpr int kIdAdapterList = 1005;
constexpr int kComboSelEndOk = 9;  // the notification a list sends when a choice is made
constexpr int kButtonClicked = 0;

constexpr const char* kSetupDialogCaption = "Korvid";
constexpr int kSetupPictureWidth = 400;
constexpr int kSetupPictureHeight = 300;

struct ComboBoxModel {
    std::vector<std::string> items;
    std::vector<long> itemData;
    int selection = -1;
    bool enabled = true;

    void reset() {
        items.clear();
        itemData.clear();
        selection = -1;
    }
};

struct RadioButtonModel {
    const char* text;
    bool checked = false;
    bool enabled = true;
};

struct SetupDialogModel {
    ComboBoxModel adapterList, deviceList, modeList;
    RadioButtonModel windowedButton{"Windowed"}, fullScreenButton{"Full Screen"};
    static constexpr const char* adapterGroup = "display adapter";
    static constexpr const char* deviceGroup = "device type";
    static constexpr const char* modeGroup = "video mode";
    static constexpr const char* runDemoText = "run demo";
    static constexpr const char* runAwayText = "run away";
};

class SetupDialog {
public:
    // WM_INITDIALOG: take the current choice of `app` and fill the controls.
    void init(DeviceEnumerator* app);
    // WM_COMMAND with the control id and notification code. True when handled.
    bool command(int id, int notification);

    // An automatic radio button: checks the clicked one, unchecks its partner, then
    // sends its click command as the control would.
    void clickRadio(int id);
    // A list choice: sets the selection, then sends the list's notification.
    void chooseListItem(int listId, int index);

    const SetupDialogModel& model() const { return model_; }
    int endResult() const { return endResult_; }  // 0 while the dialog is open

private:
    struct Choice {
        DWORD adapter = 0, device = 0, mode = 0;
        bool windowed = false;
        bool operator==(const Choice&) const = default;
    };
    void fillControls();
    void selectDevice(DWORD device);
    void storeSelection();

    DeviceEnumerator* app_ = nullptr;
    Choice initial_, selected_;
    SetupDialogModel model_;
    int endResult_ = 0;
};

// Text of a mode in the mode list: width x height x 32 or 16.
std::string modeText(const ModeRecord& mode);
