// State that does not change costs no GL call: setting the same values again, re-applying a
// state block, switching between two programs' worth of state only when it differs.
#include "tests/gl/gl_fixture.h"

namespace {

// Keeps one quad and one texture ready and a scene open, so that a test can count the GL calls of
// its state changes and draws without those of the setup.
class Redundancy : public GLTest {
protected:
    void SetUp() override {
        // The base class comes first because the calls after it need its device.
        GLTest::SetUp();
        ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kFvfTL, D3DPOOL_MANAGED, &vb), S_OK);
        BYTE* p = nullptr;
        vb->Lock(0, 0, &p, 0);
        const TLVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {8, 0, 0.5f, 1, 0xFFFF0000, 0, 1, 0},
                               {0, 8, 0.5f, 1, 0xFFFF0000, 0, 0, 1}, {8, 8, 0.5f, 1, 0xFFFF0000, 0, 1, 1}};
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), S_OK);
        // The stream is bound once here and not in imageStates, so the counted steps never touch
        // it.
        dev->SetStreamSource(0, vb, sizeof(TLVertex));
        // Opening the scene here keeps whatever it costs out of the counts, since each test resets
        // them later.
        ASSERT_EQ(dev->BeginScene(), S_OK);
    }
    void TearDown() override {
        // The scene ends and the bindings are cleared before the resources are released, and the
        // base class goes last because all of this still needs the device.
        dev->EndScene();
        dev->SetStreamSource(0, nullptr, 0);
        dev->SetTexture(0, nullptr);
        safeRelease(vb);
        safeRelease(tex);
        GLTest::TearDown();
    }
    // The typical per-draw settings of an image layer.
    void imageStates(DWORD srcBlend) {
        dev->SetTexture(0, tex);
        dev->SetTexture(1, nullptr);
        dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // The source factor is the only value that depends on the argument. Two calls with the
        // same argument therefore ask for exactly the same state.
        dev->SetRenderState(D3DRS_SRCBLEND, srcBlend);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        // The matrix is built anew with equal contents on each call, so the tests also cover
        // setting a transform that has not changed.
        D3DMATRIX id = identity();
        dev->SetTransform(D3DTS_WORLD, &id);
        dev->SetVertexShader(kFvfTL);
    }
    template <class Step>
    std::uint64_t callsOf(Step step) {
        // The counters are reset before the step but not after it, so a test can still read the
        // step's other counters once this returns.
        glDeviceResetStats(dev);
        step();
        GLDeviceStats s{};
        glDeviceStats(dev, &s);
        return s.glCalls;
    }
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DTexture8* tex = nullptr;
};

}  // namespace

TEST_F(Redundancy, RepeatingTheSameStatesCostsOnlyTheDrawCall) {
    imageStates(D3DBLEND_SRCALPHA);
    // The first draw brings GL up to date with these states. Without it the repeated step would be
    // charged for the initial setup.
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    auto again = [&] {
        imageStates(D3DBLEND_SRCALPHA);
        dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    };
    // The one call left is the draw itself, so the state calls before it must add nothing.
    EXPECT_EQ(callsOf(again), 1u);
}

TEST_F(Redundancy, ReapplyingAStateBlockCostsNothing) {
    imageStates(D3DBLEND_SRCALPHA);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    dev->EndScene();
    ASSERT_EQ(dev->BeginStateBlock(), S_OK);
    imageStates(D3DBLEND_SRCALPHA);
    DWORD block = 0;
    ASSERT_EQ(dev->EndStateBlock(&block), S_OK);
    ASSERT_EQ(dev->BeginScene(), S_OK);
    // The reset comes after the block is recorded and the scene reopened, so only the two
    // applications and the draw are counted.
    glDeviceResetStats(dev);
    // The block holds the values already in force from the first draw. Applying it twice also
    // shows that the second time is no dearer than the first.
    dev->ApplyStateBlock(block);
    dev->ApplyStateBlock(block);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    GLDeviceStats s{};
    glDeviceStats(dev, &s);
    EXPECT_EQ(s.glCalls, 1u);
    dev->DeleteStateBlock(block);
}

TEST_F(Redundancy, ChangingOneFactorSendsOnlyTheBlendFunction) {
    imageStates(D3DBLEND_SRCALPHA);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    auto other = [&] {
        // Only the source factor differs from the first draw. OpenGL takes both factors in one
        // call, which makes 1 + 1 = 2 with the draw.
        imageStates(D3DBLEND_ONE);
        dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    };
    EXPECT_EQ(callsOf(other), 2u) << "glBlendFunc and the draw";
    GLDeviceStats s{};
    // These numbers still belong to the step above, because callsOf leaves the counters standing.
    glDeviceStats(dev, &s);
    EXPECT_EQ(s.programsBuilt, 0u) << "blend factors are not part of the program";
}

TEST_F(Redundancy, SwitchingBackToAKnownCombinationReusesItsProgram) {
    imageStates(D3DBLEND_SRCALPHA);
    // The two draws before the reset build the programs for MODULATE and ADD, so the loop has
    // nothing new to build.
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    glDeviceResetStats(dev);
    for (int i = 0; i < 3; ++i) {
        // The last draw before the loop used ADD, so even this first change counts as a switch.
        // Three rounds of two changes give 6 switches and 6 draws.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
        dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    GLDeviceStats s{};
    glDeviceStats(dev, &s);
    EXPECT_EQ(s.programsBuilt, 0u);
    EXPECT_EQ(s.programSwitches, 6u);
    EXPECT_EQ(s.draws, 6u);
}
