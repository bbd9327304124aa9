// The dialog's own window: keys and closing end it with the dialog's results.
#include "framework/enum/setup_dialog_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "framework/enum/setup_picture.h"
#include "platform/win/win_sdl.h"
#include "tests/framework/null_adapters.h"

namespace {

std::unique_ptr<DeviceEnumerator> records() {
    NullD3D d3d({NullAdapterConfig{}});
    auto e = std::make_unique<DeviceEnumerator>();
    e->enumerateDevices(d3d.get(), {}, [](D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; });
    return e;
}

void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

TEST(SetupDialogWindow, WithoutADisplayItIsNotConfirmed) {
    ASSERT_TRUE(winEnsureVideo());
    auto e = records();
    unsetenv("DEMO_SETUP_DIALOG_OFFSCREEN");
    pushKey(SDLK_RETURN);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runSetupDialogWindow(*e), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("needs a display"), std::string::npos);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(SetupDialogWindow, EnterRunsTheDemoEscapeAndClosingRunAway) {
    ASSERT_TRUE(winEnsureVideo());
    // The test drives the window itself, so it may open on the offscreen driver.
    setenv("DEMO_SETUP_DIALOG_OFFSCREEN", "1", 1);
    auto e = records();
    pushKey(SDLK_RETURN);
    EXPECT_EQ(runSetupDialogWindow(*e), 1);
    pushKey(SDLK_ESCAPE);
    EXPECT_EQ(runSetupDialogWindow(*e), 2);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(runSetupDialogWindow(*e), 2);
}

TEST(SetupPicture, IsOursAndNotBlank) {
    std::vector<std::uint8_t> a(kSetupPictureBytes), b(kSetupPictureBytes);
    makeSetupPicture(a.data());
    makeSetupPicture(b.data());
    EXPECT_EQ(a, b);
    // Sky above, dark ridge below, a bright sun: the rows differ a lot.
    const std::uint8_t* top = &a[(10 * kSetupPictureWidth + 10) * 3];
    const std::uint8_t* bottom = &a[(295 * kSetupPictureWidth + 10) * 3];
    EXPECT_GT(top[2] + top[0], bottom[2] + bottom[0] + 40);
    const int sun = (108 * kSetupPictureWidth + 272) * 3;
    EXPECT_EQ(a[sun], 255);
}

}  // namespace
