// The set-up dialog drawn by ImGui without a window: where its controls land, and what
// Enter and Esc do while a drop-down list is open.
#include "framework/enum/setup_dialog_draw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/framework/null_adapters.h"

namespace {

class SetupDialogDraw : public ::testing::Test {
protected:
    void SetUp() override {
        NullD3D d3d({NullAdapterConfig{}});
        records_.enumerateDevices(d3d.get(), {}, [](D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; });
        dialog_.init(&records_);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kSetupDialogWidth, kSetupDialogHeight);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        SetupDialogView::applyStyle();
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // One frame with the mouse at `mouse`, the left button as given.
    std::vector<PlacedControl> frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MousePos = mouse;
        ImGui::GetIO().MouseDown[0] = down;
        ImGui::NewFrame();
        std::vector<PlacedControl> placed;
        view_.draw(ImTextureID{}, &placed);
        ImGui::Render();
        return placed;
    }
    static const PlacedControl& find(const std::vector<PlacedControl>& placed, int id) {
        for (const PlacedControl& c : placed)
            if (c.id == id) return c;
        ADD_FAILURE() << "control " << id << " not drawn";
        return placed.front();
    }
    bool listOpen() const {
        return ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    }
    // Clicks the middle of the adapter list, which opens it.
    void openAList() {
        const PlacedControl list = find(frame(), kIdAdapterList);
        const ImVec2 middle((list.min.x + list.max.x) / 2, (list.min.y + list.max.y) / 2);
        frame(middle, false);
        frame(middle, true);
        frame(middle, false);
        ASSERT_TRUE(listOpen());
    }

    DeviceEnumerator records_;
    SetupDialog dialog_;
    SetupDialogView view_{dialog_};
};

std::string text(const PlacedControl& c) {
    return std::to_string(c.id) + " at (" + std::to_string(c.min.x) + ", " + std::to_string(c.min.y) +
           ")-(" + std::to_string(c.max.x) + ", " + std::to_string(c.max.y) + ")";
}

bool inside(const PlacedControl& c, ImVec2 min, ImVec2 max) {
    return c.min.x >= min.x && c.min.y >= min.y && c.max.x <= max.x && c.max.y <= max.y;
}

// Every control with its whole label inside the window, the mode buttons inside their
// group box, and no two controls on top of each other.
TEST_F(SetupDialogDraw, EveryControlAndLabelFitsWithoutOverlap) {
    const std::vector<PlacedControl> placed = frame();
    ASSERT_EQ(placed.size(), 8u);
    const PlacedControl& modeGroup = find(placed, 0);
    for (const PlacedControl& c : placed) {
        EXPECT_TRUE(inside(c, ImVec2(0, 0), ImVec2(kSetupDialogWidth, kSetupDialogHeight))) << text(c);
        if (c.id == kIdWindowed || c.id == kIdFullScreen) {
            EXPECT_TRUE(inside(c, modeGroup.min, modeGroup.max)) << text(c) << " in " << text(modeGroup);
        }
    }
    for (const PlacedControl& a : placed)
        for (const PlacedControl& b : placed) {
            if (&a == &b || a.id == 0 || b.id == 0) continue;
            const bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
            EXPECT_TRUE(apart) << text(a) << " overlaps " << text(b);
        }
}

TEST_F(SetupDialogDraw, EnterOrEscWithAListOpenClosesOnlyTheList) {
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "Esc");
        ASSERT_NO_FATAL_FAILURE(openAList());
        if (enter) view_.enter();
        else view_.escape();
        EXPECT_EQ(dialog_.endResult(), 0);
        frame();
        EXPECT_FALSE(listOpen());
        EXPECT_EQ(dialog_.endResult(), 0);
    }
    // With the list closed the keys answer the dialog again.
    view_.enter();
    EXPECT_EQ(dialog_.endResult(), 1);
}

TEST_F(SetupDialogDraw, EscWithoutAListRunsAway) {
    frame();
    view_.escape();
    EXPECT_EQ(dialog_.endResult(), 2);
}

}  // namespace
