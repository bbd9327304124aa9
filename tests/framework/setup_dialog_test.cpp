/*
 * Drives the set-up dialog through its own calls, with no window and no drawing. A dialog test
 * builds device records from a null Direct3D object, hands them to SetupDialog with init, sends
 * clicks, list choices and commands, and reads the answers from the model and endResult. Choices
 * stay in the dialog until kIdRunDemo writes them into the records, so the tests own the records
 * and keep them alive longer than the dialog. The end result is 0 while the dialog is open, 1
 * after running the demo and 2 after running away. The last test checks the mode text by itself.
 */
#include "framework/enum/setup_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/framework/null_adapters.h"

namespace {

// Two adapters; the first has a HAL that draws in a window and a REF that cannot.
std::unique_ptr<DeviceEnumerator> twoAdapters() {
    // The order counts: mode rows and currentMode are positions in this list, so 0 is 640 x 480 in
    // 16 bits, 1 the same size in 32 bits and 2 is 800 x 600.
    NullAdapterConfig first = plainAdapter({mode(640, 480, D3DFMT_R5G6B5),
                                            mode(640, 480, D3DFMT_X8R8G8B8),
                                            mode(800, 600, D3DFMT_X8R8G8B8)});
    first.description = "First card";
    // The position here is the device's index in the records: 0 for HAL, 1 for REF.
    first.deviceTypes = {NullDeviceTypeConfig{},
                         NullDeviceTypeConfig{D3DDEVTYPE_REF, 0, 0}};
    NullAdapterConfig second = plainAdapter({mode(1024, 768, D3DFMT_X8R8G8B8)});
    second.description = "Second card";
    // This object is released when the function returns, so the tests use the records after the
    // Direct3D object behind them has gone.
    NullD3D d3d({first, second});
    auto e = std::make_unique<DeviceEnumerator>();
    // The callback accepts every device, so none is filtered out. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_EQ(e->enumerateDevices(d3d.get(), {},
                                  [](D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }),
              S_OK);
    return e;
}

TEST(SetupDialog, InitShowsTheCurrentChoice) {
    auto app = twoAdapters();
    SetupDialog dialog;
    dialog.init(app.get());
    const SetupDialogModel& m = dialog.model();
    EXPECT_EQ(m.adapterList.items, (std::vector<std::string>{"First card", "Second card"}));
    EXPECT_EQ(m.adapterList.itemData, (std::vector<long>{0, 1}));
    EXPECT_EQ(m.adapterList.selection, 0);
    EXPECT_EQ(m.deviceList.items, (std::vector<std::string>{"HAL", "REF"}));
    EXPECT_EQ(m.deviceList.selection, 0);
    EXPECT_EQ(m.modeList.items,
              (std::vector<std::string>{"640 x 480 x 16", "640 x 480 x 32", "800 x 600 x 32"}));
    // The first choice is row 1, the 32-bit mode, although a 16-bit mode of the same size comes
    // before it.
    EXPECT_EQ(m.modeList.selection, 1);
    EXPECT_TRUE(m.windowedButton.enabled);
    EXPECT_TRUE(m.windowedButton.checked);
    EXPECT_FALSE(m.fullScreenButton.checked);
    EXPECT_FALSE(m.modeList.enabled);
    EXPECT_EQ(dialog.endResult(), 0);
}

TEST(SetupDialog, FullScreenEnablesModesAndRunDemoStoresTheChoice) {
    auto app = twoAdapters();
    SetupDialog dialog;
    dialog.init(app.get());
    dialog.clickRadio(kIdFullScreen);
    EXPECT_TRUE(dialog.model().modeList.enabled);
    EXPECT_TRUE(dialog.model().fullScreenButton.checked);
    dialog.chooseListItem(kIdModeList, 2);
    EXPECT_EQ(dialog.model().modeList.selection, 2);
    dialog.command(kIdRunDemo, 0);
    EXPECT_EQ(dialog.endResult(), 1);
    // Looked up after the command, because the choice reaches the records only then.
    const DeviceRecord& hal = app->adapters[0].devices[0];
    EXPECT_EQ(hal.currentMode, 2u);
    EXPECT_FALSE(hal.windowed);
}

// Where the dialog may choose the window's size, the mode list stays open for windowed use
// and its choice is stored with the windowed choice.
TEST(SetupDialog, WindowedModesAreChoosableWhereTheWindowSizeIs) {
    auto app = twoAdapters();
    app->chooseWindowSize = true;
    SetupDialog dialog;
    dialog.init(app.get());
    EXPECT_TRUE(dialog.model().windowedButton.checked);
    EXPECT_TRUE(dialog.model().modeList.enabled);
    dialog.chooseListItem(kIdModeList, 2);
    dialog.command(kIdRunDemo, 0);
    EXPECT_EQ(dialog.endResult(), 1);
    const DeviceRecord& hal = app->adapters[0].devices[0];
    EXPECT_EQ(hal.currentMode, 2u);
    EXPECT_TRUE(hal.windowed);
}

TEST(SetupDialog, AnotherDeviceBringsItsOwnModeAndWindowedChoice) {
    auto app = twoAdapters();
    SetupDialog dialog;
    dialog.init(app.get());
    dialog.chooseListItem(kIdDeviceList, 1);  // REF cannot draw in a window
    // One reference serves the whole test: model() gives the same object, so the later
    // expectations see each change.
    const SetupDialogModel& m = dialog.model();
    EXPECT_EQ(m.deviceList.selection, 1);
    EXPECT_FALSE(m.windowedButton.enabled);
    EXPECT_FALSE(m.windowedButton.checked);
    EXPECT_TRUE(m.fullScreenButton.checked);
    EXPECT_TRUE(m.modeList.enabled);
    EXPECT_EQ(m.modeList.selection, 1);  // REF's own default mode

    dialog.clickRadio(kIdWindowed);  // disabled: no effect
    EXPECT_TRUE(m.fullScreenButton.checked);

    // The HAL gets its windowed choice back, since the visit to REF changed nothing in the HAL's
    // own settings.
    dialog.chooseListItem(kIdDeviceList, 0);
    EXPECT_TRUE(m.windowedButton.checked);
    EXPECT_FALSE(m.modeList.enabled);
}

TEST(SetupDialog, AnotherAdapterBringsItsCurrentDevice) {
    auto app = twoAdapters();
    SetupDialog dialog;
    dialog.init(app.get());
    dialog.chooseListItem(kIdAdapterList, 1);
    EXPECT_EQ(dialog.model().deviceList.items, (std::vector<std::string>{"HAL"}));
    EXPECT_EQ(dialog.model().modeList.items, (std::vector<std::string>{"1024 x 768 x 32"}));
    dialog.command(kIdRunDemo, 0);
    EXPECT_EQ(app->currentAdapter, 1u);
    EXPECT_EQ(app->adapters[1].currentDevice, 0u);
    EXPECT_TRUE(app->adapters[1].devices[0].windowed);
}

TEST(SetupDialog, RunDemoWithoutChangeWritesNothing) {
    auto app = twoAdapters();
    SetupDialog dialog;
    dialog.init(app.get());
    // Moved behind the dialog's back: an unchanged choice must not write its copy back.
    app->adapters[0].devices[0].currentMode = 0;
    // Mode 0 and full screen both differ from what init read, mode 1 and windowed, so a write-back
    // would show below.
    app->adapters[0].devices[0].windowed = false;
    dialog.command(kIdRunDemo, 0);
    EXPECT_EQ(dialog.endResult(), 1);
    EXPECT_EQ(app->adapters[0].devices[0].currentMode, 0u);
    EXPECT_FALSE(app->adapters[0].devices[0].windowed);
}

TEST(SetupDialog, RunAwayEndsWithTwoAndStoresNothing) {
    auto app = twoAdapters();
    SetupDialog dialog;
    dialog.init(app.get());
    // A pending change, so that running away has something to drop.
    dialog.chooseListItem(kIdAdapterList, 1);
    dialog.command(kIdRunAway, 0);
    EXPECT_EQ(dialog.endResult(), 2);
    EXPECT_EQ(app->currentAdapter, 0u);
    // Once ended, later commands are not acted on.
    EXPECT_FALSE(dialog.command(kIdRunDemo, 0));
    EXPECT_EQ(dialog.endResult(), 2);
}

TEST(SetupDialog, ListChoicesOutsideTheRecordsAreIgnored) {
    auto app = twoAdapters();
    SetupDialog dialog;
    dialog.init(app.get());
    // Full screen enables the mode list first, so row 7 is refused for its range (there are rows 0
    // to 2) and not because the list is disabled.
    dialog.clickRadio(kIdFullScreen);
    dialog.chooseListItem(kIdModeList, 7);
    dialog.chooseListItem(kIdAdapterList, -1);
    EXPECT_EQ(dialog.model().modeList.selection, 1);
    EXPECT_EQ(dialog.model().adapterList.selection, 0);
}

TEST(SetupDialog, ModeTextShowsColourDepth) {
    const struct {
        D3DFORMAT format;
        const char* text;
    } cases[] = {{D3DFMT_X8R8G8B8, "640 x 480 x 32"}, {D3DFMT_A8R8G8B8, "640 x 480 x 32"},
                 {D3DFMT_R8G8B8, "640 x 480 x 32"},   {D3DFMT_R5G6B5, "640 x 480 x 16"},
                 {D3DFMT_X1R5G5B5, "640 x 480 x 16"}, {D3DFMT_A1R5G5B5, "640 x 480 x 16"}};
    // The text gives 16 or 32 and not the exact bits of the format: R8G8B8 holds 24 bits but reads
    // 32, and X1R5G5B5 reads 16.
    for (const auto& c : cases)
        EXPECT_EQ(modeText({640, 480, c.format, 0, D3DFMT_UNKNOWN}), c.text) << c.format;
}

}  // namespace
