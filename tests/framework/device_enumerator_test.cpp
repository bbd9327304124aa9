/*
 * Runs the device enumerator over fake adapters and checks the records it builds and the result
 * code it returns. A test describes its cards as NullAdapterConfig values, and enumerate() puts
 * them behind a temporary Direct3D object, runs one enumeration and hands back the enumerator with
 * its HRESULT. The Direct3D object is already released when the checks run, so they read only what
 * the enumerator stored. Where a rule has several outcomes, a table of cases loops through the
 * same steps, with a fresh adapter for each case.
 */
#include "framework/enum/device_enumerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/app/app_errors.h"
#include "tests/framework/null_adapters.h"

namespace {

HRESULT acceptAll(D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
// The demo's rule: everything but a pure device.
HRESULT rejectPure(D3DCAPS8*, DWORD behavior, D3DFORMAT) {
    // D3DCREATE_PUREDEVICE is one bit (0x10) beside the vertex processing flags, so 0x50 is
    // refused here while 0x40 passes.
    return (behavior & D3DCREATE_PUREDEVICE) ? E_FAIL : S_OK;
}

// Keeps the result code beside the records, because several tests expect a failure and still look
// at what was recorded.
struct Enumerated {
    DeviceEnumerator e;
    HRESULT hr;
};

// The enumerator is large; keep results off the test's stack.
std::unique_ptr<Enumerated> enumerate(std::vector<NullAdapterConfig> adapters,
                                      EnumSettings settings = {},
                                      ConfirmDeviceFn confirm = acceptAll) {
    // Lives until this function returns; the callers must not need Direct3D afterwards.
    NullD3D d3d(std::move(adapters));
    auto r = std::make_unique<Enumerated>();
    r->hr = r->e.enumerateDevices(d3d.get(), settings, confirm);
    return r;
}

// Writes the modes in stored order as width x height / format number, so one string comparison
// checks contents, order and count together. X8R8G8B8 is 22 and R5G6B5 is 23: a single 640 by 480
// mode in 32 bits gives "640x480/22". A device without modes gives an empty string.
std::string modeList(const DeviceRecord& d) {
    std::string s;
    for (DWORD m = 0; m < d.modeCount; ++m) {
        if (!s.empty()) s += ' ';
        s += std::to_string(d.modes[m].width) + 'x' + std::to_string(d.modes[m].height) + '/' +
             std::to_string(d.modes[m].format);
    }
    return s;
}

// Of the nine modes offered, three are too small and one repeats another at a different refresh
// rate, which leaves five. 640x400 is kept while 640x399 and 639x480 are not, which pins both
// limits. R5G6B5 (23) comes before X8R8G8B8 (22), and sizes rise within each format.
TEST(DeviceEnumerator, CollectsDistinctLargeModesSortedByFormatThenSize) {
    auto r = enumerate({plainAdapter({
        mode(800, 600, D3DFMT_X8R8G8B8), mode(640, 480, D3DFMT_X8R8G8B8, 60),
        mode(640, 480, D3DFMT_X8R8G8B8, 85),  // same mode, other refresh rate
        mode(320, 240, D3DFMT_X8R8G8B8),      // too small
        mode(640, 399, D3DFMT_R5G6B5),        // too low
        mode(639, 480, D3DFMT_R5G6B5),        // too narrow
        mode(1024, 768, D3DFMT_R5G6B5), mode(640, 400, D3DFMT_R5G6B5),
        mode(640, 480, D3DFMT_R5G6B5),
    })});
    ASSERT_EQ(r->hr, S_OK);
    const DeviceRecord& hal = r->e.adapters[0].devices[0];
    EXPECT_EQ(modeList(hal), "640x400/23 640x480/23 1024x768/23 640x480/22 800x600/22");
}

struct DefaultModeCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    DWORD expectedWidth, expectedHeight;
    D3DFORMAT expectedFormat;
};

// "First" and "last" refer to the sorted list, not to the order offered. In "both depths" the
// sorted list is 640x480/23, 640x480/22, 800x600/22, and the second entry wins. In "no 640x480"
// the smaller 800x600 sorts to the front and is taken, although it was offered second.
TEST(DeviceEnumerator, DefaultModeIsFirst32Bit640x480ElseLast640x480ElseFirst) {
    const DefaultModeCase cases[] = {
        {"both depths", {mode(640, 480, D3DFMT_R5G6B5), mode(640, 480, D3DFMT_X8R8G8B8),
                         mode(800, 600, D3DFMT_X8R8G8B8)}, 640, 480, D3DFMT_X8R8G8B8},
        {"only 16-bit", {mode(800, 600, D3DFMT_X8R8G8B8), mode(640, 480, D3DFMT_R5G6B5)},
         640, 480, D3DFMT_R5G6B5},
        {"no 640x480", {mode(1024, 768, D3DFMT_X8R8G8B8), mode(800, 600, D3DFMT_X8R8G8B8)},
         800, 600, D3DFMT_X8R8G8B8},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure message, since the checks share the same lines for all
        // cases.
        SCOPED_TRACE(c.name);
        auto r = enumerate({plainAdapter(c.modes)});
        ASSERT_EQ(r->hr, S_OK);
        const ModeRecord& m = r->e.currentModeRecord();
        EXPECT_EQ(m.width, c.expectedWidth);
        EXPECT_EQ(m.height, c.expectedHeight);
        EXPECT_EQ(m.format, c.expectedFormat);
    }
}

// The expected values are Direct3D creation flags: 0x20 software, 0x40 hardware and 0x80 mixed
// vertex processing; 0x50 is hardware plus the pure device bit.
struct BehaviorCase {
    const char* name;
    DWORD devCaps;
    ConfirmDeviceFn confirm;
    DWORD expected;
};

// A refusal moves on to another flag set instead of giving up. With the demo rule 0x50 is refused
// and 0x40 taken; when 0x40 is refused too, 0x80 can still win. The pure capability counts only
// together with hardware T&L: alone it ends at 0x20.
TEST(DeviceEnumerator, BehaviorIsFirstFlagSetTheApplicationConfirms) {
    const DWORD hwtl = D3DDEVCAPS_HWTRANSFORMANDLIGHT, pure = D3DDEVCAPS_PUREDEVICE;
    const BehaviorCase cases[] = {
        {"pure-capable, all accepted", hwtl | pure, acceptAll, 0x50},
        {"pure-capable, demo rule", hwtl | pure, rejectPure, 0x40},
        {"hardware T&L only", hwtl, acceptAll, 0x40},
        {"pure bit without T&L", pure, acceptAll, 0x20},
        {"no hardware T&L", 0, acceptAll, 0x20},
        {"only mixed accepted", hwtl,
         [](D3DCAPS8*, DWORD b, D3DFORMAT) { return b == 0x80 ? S_OK : E_FAIL; }, 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NullAdapterConfig a = plainAdapter({mode(640, 480, D3DFMT_X8R8G8B8)});
        a.deviceTypes[0].devCaps = c.devCaps;
        auto r = enumerate({a}, {}, c.confirm);
        ASSERT_EQ(r->hr, S_OK);
        EXPECT_EQ(r->e.currentModeRecord().behavior, c.expected);
    }
}

TEST(DeviceEnumerator, FormatNothingConfirmsContributesNoModes) {
    // Software processing refused for 16-bit formats: only the 32-bit modes remain.
    auto r = enumerate({plainAdapter({mode(640, 480, D3DFMT_R5G6B5),
                                      mode(640, 480, D3DFMT_X8R8G8B8)})},
                       {}, [](D3DCAPS8*, DWORD, D3DFORMAT f) {
                           // Looks only at the format, so no choice of behavior can rescue R5G6B5.
                           return f == D3DFMT_R5G6B5 ? E_FAIL : S_OK;
                       });
    ASSERT_EQ(r->hr, S_OK);
    EXPECT_EQ(modeList(r->e.currentDeviceRecord()), "640x480/22");
}

struct DepthCase {
    const char* name;
    DWORD minDepth, minStencil;
    std::vector<D3DFORMAT> offered;
    D3DFORMAT expected;  // unknown: no format, so no usable device
};

// The order of preference is the enumerator's own, not that of `offered`: the first case lists D16
// last and still gets it, and D24X8 beats a D24S8 listed before it. Both minimums must hold, so a
// stencil of 4 passes over D16 and D32, and a stencil of 9 is more than the 8 bits of D24S8.
TEST(DeviceEnumerator, DepthFormatIsFirstEligibleCandidateTheDeviceAccepts) {
    const DepthCase cases[] = {
        {"16 bits, all offered", 16, 0,
         {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16}, D3DFMT_D16},
        {"24 bits skips D16", 24, 0, {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32}, D3DFMT_D24S8},
        {"24 bits prefers D24X8", 24, 0, {D3DFMT_D24S8, D3DFMT_D24X8}, D3DFMT_D24X8},
        {"stencil 1 takes D15S1", 15, 1, {D3DFMT_D16, D3DFMT_D15S1}, D3DFMT_D15S1},
        {"stencil 4 needs a stencil format", 16, 4, {D3DFMT_D16, D3DFMT_D32, D3DFMT_D24X4S4},
         D3DFMT_D24X4S4},
        {"32 bits only D32", 32, 0, {D3DFMT_D24S8, D3DFMT_D32}, D3DFMT_D32},
        {"24 bits, card has only D16", 24, 0, {D3DFMT_D16}, D3DFMT_UNKNOWN},
        {"stencil 9 never fits", 16, 9, {D3DFMT_D24S8}, D3DFMT_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NullAdapterConfig a = plainAdapter({mode(640, 480, D3DFMT_X8R8G8B8)});
        a.depthFormats = c.offered;
        // The leading true asks for a depth buffer; without it the two minimums would not be put
        // to the test.
        auto r = enumerate({a}, {true, c.minDepth, c.minStencil});
        if (c.expected == D3DFMT_UNKNOWN) {
            EXPECT_EQ(r->hr, AppError::kNoUsableDevice);
            // A device left without modes is not recorded, and neither is an adapter left without
            // devices.
            EXPECT_EQ(r->e.adapterCount, 0u);
        } else {
            ASSERT_EQ(r->hr, S_OK);
            EXPECT_EQ(r->e.currentModeRecord().depthStencilFormat, c.expected);
        }
    }
}

TEST(DeviceEnumerator, WithoutDepthBufferModesCarryNoDepthFormat) {
    NullAdapterConfig a = plainAdapter({mode(640, 480, D3DFMT_X8R8G8B8)});
    // The card offers no depth format at all, so success shows that none is required when the
    // settings don't ask for a depth buffer.
    a.depthFormats = {};
    auto r = enumerate({a});
    ASSERT_EQ(r->hr, S_OK);
    EXPECT_EQ(r->e.currentModeRecord().depthStencilFormat, D3DFMT_UNKNOWN);
}

TEST(DeviceEnumerator, WindowedNeedsDesktopFormatAndWindowCaps) {
    NullAdapterConfig noWindowCaps = plainAdapter({mode(640, 480, D3DFMT_X8R8G8B8)});
    // Clears D3DCAPS2_CANRENDERWINDOWED, leaving the modes and the desktop format as they were.
    noWindowCaps.deviceTypes[0].caps2 = 0;
    auto r = enumerate({noWindowCaps});
    EXPECT_EQ(r->hr, AppError::kNoWindowCapableDevice);
    EXPECT_EQ(r->e.adapterCount, 1u);  // full-screen modes exist all the same
    EXPECT_FALSE(r->e.adapters[0].devices[0].canWindow);

    // A desktop at a format the device refuses: the other format's modes stay usable for
    // full screen, but nothing can draw in a window.
    NullAdapterConfig oddDesktop = plainAdapter({mode(640, 480, D3DFMT_R5G6B5)});
    oddDesktop.desktopMode.Format = D3DFMT_X1R5G5B5;
    r = enumerate({oddDesktop});
    EXPECT_EQ(r->hr, AppError::kNoWindowCapableDevice);
    EXPECT_EQ(r->e.adapters[0].devices[0].modeCount, 1u);
}

TEST(DeviceEnumerator, ReferenceDeviceTakenWhenHardwareCannotWindow) {
    NullAdapterConfig a = plainAdapter({mode(640, 480, D3DFMT_X8R8G8B8)});
    // HAL fails only on the window capability, so it is still recorded at index 0 and the choice
    // has to step past it to REF at index 1.
    a.deviceTypes = {NullDeviceTypeConfig{D3DDEVTYPE_HAL, 0, 0},
                     NullDeviceTypeConfig{D3DDEVTYPE_REF, 0, D3DCAPS2_CANRENDERWINDOWED}};
    auto r = enumerate({a});
    ASSERT_EQ(r->hr, S_OK);
    const AdapterRecord& rec = r->e.adapters[0];
    ASSERT_EQ(rec.deviceCount, 2u);
    EXPECT_STREQ(rec.devices[0].name, "HAL");
    EXPECT_STREQ(rec.devices[1].name, "REF");
    EXPECT_EQ(rec.currentDevice, 1u);
    EXPECT_TRUE(r->e.windowed);
}

// The index in the records and the Direct3D ordinal part ways once an adapter is skipped. The tiny
// card is ordinal 0 and gets no record; the second card sits at index 0 but keeps ordinal 1, the
// number Direct3D needs to open the right card. currentAdapter is an index, hence 0.
TEST(DeviceEnumerator, SkippedAdapterKeepsLaterAdaptersOrdinal) {
    NullAdapterConfig unusable = plainAdapter({mode(320, 200, D3DFMT_X8R8G8B8)});
    unusable.description = "tiny";
    NullAdapterConfig usable = plainAdapter({mode(640, 480, D3DFMT_X8R8G8B8)});
    usable.description = "second";
    auto r = enumerate({unusable, usable});
    ASSERT_EQ(r->hr, S_OK);
    ASSERT_EQ(r->e.adapterCount, 1u);
    EXPECT_STREQ(r->e.adapters[0].identifier.Description, "second");
    EXPECT_EQ(r->e.adapters[0].ordinal, 1u);
    EXPECT_EQ(r->e.currentAdapter, 0u);
}

TEST(DeviceEnumerator, NoAdapterWithModesIsNoUsableDevice) {
    auto r = enumerate({plainAdapter({mode(320, 240, D3DFMT_X8R8G8B8)})});
    EXPECT_EQ(r->hr, AppError::kNoUsableDevice);
    // No adapters at all gives the same error as adapters without a usable mode.
    r = enumerate({});
    EXPECT_EQ(r->hr, AppError::kNoUsableDevice);
}

TEST(DeviceEnumerator, ListsStopAtTheirCapacity) {
    std::vector<D3DDISPLAYMODE> many;
    // Widths run from 640 to 1672 in steps of 8, so no two modes are duplicates and only the
    // capacity can shorten the list.
    for (UINT i = 0; i < 130; ++i) many.push_back(mode(640 + 8 * i, 480, D3DFMT_X8R8G8B8));
    std::vector<NullAdapterConfig> adapters(12, plainAdapter(many));
    auto r = enumerate(adapters);
    ASSERT_EQ(r->hr, S_OK);
    EXPECT_EQ(r->e.adapterCount, kMaxAdapters);
    // Nothing was skipped here, so index and ordinal agree.
    EXPECT_EQ(r->e.adapters[9].ordinal, 9u);
    EXPECT_EQ(r->e.adapters[0].devices[0].modeCount, kMaxCollectedModes);

    // More formats than the working list holds: the extra formats' modes are dropped.
    std::vector<D3DDISPLAYMODE> formats{mode(640, 480, D3DFMT_X8R8G8B8)};
    // Thirty made-up format numbers join the real one, each with a single mode. The mode count at
    // the end therefore equals the number of formats kept.
    for (DWORD f = 100; f < 130; ++f) formats.push_back(mode(640, 480, static_cast<D3DFORMAT>(f)));
    NullAdapterConfig a = plainAdapter(formats);
    for (DWORD f = 100; f < 130; ++f) a.displayFormats.push_back(static_cast<D3DFORMAT>(f));
    r = enumerate({a});
    ASSERT_EQ(r->hr, S_OK);
    EXPECT_EQ(r->e.adapters[0].devices[0].modeCount, kMaxCollectedFormats);
}

}  // namespace
