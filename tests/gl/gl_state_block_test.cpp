// State blocks restore exactly what they recorded. The state cases run on both devices; the
// pixel case on the OpenGL device only.
#include "tests/gl/gl_fixture.h"

namespace {

// A device implementation to run the cases on, with a name for the test and the function that
// creates it.
struct Backend {
    const char* name;
    IDirect3D8* (*factory)();
};

class StateBlocks : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.open(GetParam().factory, 64, 64));
        // This pointer is borrowed: the owner closes the device, so the fixture never releases it.
        dev = owner.device;
        ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &glyphs), S_OK);
    }
    void TearDown() override {
        // The texture is released while the device that made it still exists.
        safeRelease(glyphs);
        owner.close();
    }
    // The overlay's drawing settings, recorded twice as it records them.
    DWORD record() {
        // From here to EndStateBlock the calls go into the block and leave the device as it is.
        // EXPECT is used because a failing ASSERT returns without a value, which a function
        // returning DWORD cannot do.
        EXPECT_EQ(dev->BeginStateBlock(), S_OK);
        dev->SetTexture(0, glyphs);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetRenderState(D3DRS_ALPHAREF, 8);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        DWORD token = 0;
        EXPECT_EQ(dev->EndStateBlock(&token), S_OK);
        // The caller owns the token and has to delete the block.
        return token;
    }
    DeviceOwner owner;
    IDirect3DDevice8* dev = nullptr;
    IDirect3DTexture8* glyphs = nullptr;
};

// Returns the value directly so that it can be used inside an expectation. It starts at 0 so that
// a call that fails gives a defined result.
DWORD renderState(IDirect3DDevice8* d, D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    d->GetRenderState(s, &v);
    return v;
}
DWORD stageState(IDirect3DDevice8* d, DWORD stage, D3DTEXTURESTAGESTATETYPE s) {
    DWORD v = 0;
    d->GetTextureStageState(stage, s, &v);
    return v;
}

}  // namespace

TEST_P(StateBlocks, RecordingChangesNothingAndApplyRestoresTheCapturedStates) {
    // The caller's states before drawing text.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The states set here differ from those in record(), so each one shows whether it was changed
    // and later put back.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);  // not recorded: must survive untouched
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);

    // Both blocks start with the same drawing settings. The first becomes a copy of the caller's
    // states only when it is captured below.
    const DWORD saved = record(), drawing = record();
    ASSERT_NE(saved, drawing);
    EXPECT_EQ(renderState(dev, D3DRS_ALPHABLENDENABLE), FALSE) << "recording does not set states";
    IDirect3DBaseTexture8* t = nullptr;
    // The recorded SetTexture must not have bound the glyphs either.
    dev->GetTexture(0, &t);
    EXPECT_EQ(t, nullptr);

    // Capturing replaces the values in the block with the device's current ones, but only for the
    // states it recorded. It has to come before the drawing block is applied, or it would save the
    // drawing settings.
    ASSERT_EQ(dev->CaptureStateBlock(saved), S_OK);
    ASSERT_EQ(dev->ApplyStateBlock(drawing), S_OK);
    EXPECT_EQ(renderState(dev, D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(renderState(dev, D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(stageState(dev, 1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    dev->GetTexture(0, &t);
    EXPECT_EQ(t, glyphs);
    // GetTexture adds a reference for the caller, which has to be given back each time a texture
    // is returned.
    safeRelease(t);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);  // changed while "drawing", not recorded

    ASSERT_EQ(dev->ApplyStateBlock(saved), S_OK);
    EXPECT_EQ(renderState(dev, D3DRS_ALPHABLENDENABLE), FALSE);
    EXPECT_EQ(renderState(dev, D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    // The test never set this state itself, so ZERO is the default the device started with,
    // captured like the rest.
    EXPECT_EQ(renderState(dev, D3DRS_DESTBLEND), DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(renderState(dev, D3DRS_ZENABLE), TRUE);
    EXPECT_EQ(stageState(dev, 0, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(stageState(dev, 1, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
    EXPECT_EQ(renderState(dev, D3DRS_FOGENABLE), FALSE) << "states outside the block are left alone";
    dev->GetTexture(0, &t);
    // An empty texture slot is a captured value too, so restoring it unbinds the glyphs.
    EXPECT_EQ(t, nullptr);

    EXPECT_EQ(dev->DeleteStateBlock(saved), S_OK);
    EXPECT_EQ(dev->DeleteStateBlock(drawing), S_OK);
    // A deleted token is refused and not quietly ignored, and 0 is not a valid token either.
    EXPECT_EQ(dev->ApplyStateBlock(saved), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DeleteStateBlock(0), D3DERR_INVALIDCALL);
    DWORD token = 0;
    EXPECT_EQ(dev->EndStateBlock(&token), D3DERR_INVALIDCALL) << "not recording";
}

// Both devices have to meet the same expectations, so the null device can replace the OpenGL one
// where only state matters.
INSTANTIATE_TEST_SUITE_P(Devices, StateBlocks,
                         ::testing::Values(Backend{"gl", &createGLDirect3D8}, Backend{"null", &createNullDirect3D8}),
                         [](const auto& info) { return std::string(info.param.name); });

using StateBlockPixels = GLTest;

TEST_F(StateBlockPixels, DrawingAfterRestoreLooksAsBefore) {
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With both factors at ONE the colours add up: 0x20 + 0x40 = 0x60 in each colour channel,
    // while alpha stays at its limit of 0xFF.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    clear(0xFF202020);
    rect(0, 0, 8, 8, 0xFF404040);
    const DWORD before = pixel(4, 4);

    ASSERT_EQ(dev->BeginStateBlock(), S_OK);
    // These values only name the states to record. If the capture below did not replace them,
    // applying the block would turn blending off and the last rectangle would show 0x404040.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    DWORD saved = 0;
    ASSERT_EQ(dev->EndStateBlock(&saved), S_OK);
    ASSERT_EQ(dev->CaptureStateBlock(saved), S_OK);
    // The device leaves the captured state and draws with it, so the restored blending has to
    // reach GL again before the next draw.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    rect(0, 0, 8, 8, 0xFF000000);  // something drawn with other states in between
    ASSERT_EQ(dev->ApplyStateBlock(saved), S_OK);

    // The same clear and rectangle as at the start, now relying on the restored states alone.
    clear(0xFF202020);
    rect(0, 0, 8, 8, 0xFF404040);
    EXPECT_EQ(pixel(4, 4), before);
    // Comparing the two pictures alone would pass if both were wrong in the same way, so the sum
    // is checked as well.
    EXPECT_TRUE(colourNear(before, 0xFF606060, 1));
    dev->DeleteStateBlock(saved);
}
