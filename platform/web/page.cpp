/*
 * Thin calls from C++ into the page's script object, Module.demoPage, which must exist before any
 * of them is made. The page's clock is wrapped as a ClockSource, so timing code can use it like
 * any other.
 */
#include "platform/web/page.h"

#include <emscripten.h>

#include "framework/timer/frame_timer.h"

// The page's side of these is platform/web/index.html (Module.demoPage).
EM_JS(void, demoPageShowMessage, (const char* caption, const char* text), {
    Module.demoPage.showMessage(UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(void, demoPageShowEnded, (int code), { Module.demoPage.showEnded(code); });
EM_JS(double, demoPageHeldShowTime, (), { return Module.demoPage.heldShowTime(); });
EM_JS(double, demoPageClockSeconds, (), { return Module.demoPage.clockSeconds(); });

namespace web {

namespace {

class PageClock final : public ClockSource {
public:
    bool counterFrequency(std::int64_t* ticksPerSecond) override {
        *ticksPerSecond = 1000000000;
        // Counter ticks are nanoseconds: 2.5 seconds on the page's clock become 2500000000.
        return true;
    }
    std::int64_t counter() override { return static_cast<std::int64_t>(demoPageClockSeconds() * 1e9); }
    // Derived from counter(), so both readings follow one clock; the 32 bits wrap after about 49.7
    // days.
    std::uint32_t milliseconds() override { return static_cast<std::uint32_t>(counter() / 1000000); }
};

}  // namespace

void showMessage(const char* caption, const char* text) { demoPageShowMessage(caption, text); }
void showEnded(int code) { demoPageShowEnded(code); }
float heldShowTime() { return static_cast<float>(demoPageHeldShowTime()); }

ClockSource& pageClock() {
    // Built at the first call and shared by all callers, so the reference stays good.
    static PageClock clock;
    return clock;
}

}  // namespace web
