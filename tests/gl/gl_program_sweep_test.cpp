// Every combination of program-shaping states gives a program that compiles and draws,
// including values outside the platform's ranges. A fixed-seed sample of the combinations.
#include <random>

#include "tests/gl/gl_fixture.h"

using ProgramSweep = GLTest;

TEST_F(ProgramSweep, RandomStateCombinationsAllDraw) {
    // The standard fixes this generator's sequence, so combination n is the same in every run.
    // Adding or removing a single rng() call below changes all the combinations after it.
    std::mt19937 rng(1234);
    // Takes exactly one number from the generator per call and returns a copy, because the list
    // lives only until the end of the calling expression.
    auto pick = [&](std::initializer_list<DWORD> values) { return *(values.begin() + rng() % values.size()); };
    const DWORD ops[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0xFFFFFFFF};
    const DWORD args[] = {0, 1, 2, 3, 4, 5, 0x12, 0x22, 0x32, 0x0F, 0xFFFFFFFF};
    IDirect3DTexture8* tex = nullptr;
    // A level count of 0 asks for the full chain, here 4x4, 2x2 and 1x1, so the mip filters picked
    // below have smaller levels to work with.
    ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), S_OK);
    D3DMATRIX proj = perspective(1.0f, 1.0f, 1.0f, 50.0f);
    // Some of the vertex formats picked below hold untransformed positions, which go through this
    // projection.
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_SPOT;
    light.Range = 10;
    // A constant attenuation of 1 keeps the attenuation divisor from being zero.
    light.Attenuation0 = 1;
    // All eight slots hold the same light, so only the enable flags set in each round make the
    // lighting differ.
    for (DWORD i = 0; i < 8; ++i) dev->SetLight(i, &light);
    // Capturing has to start before the first draw, since messages written earlier would not be in
    // the text searched at the end.
    testing::internal::CaptureStderr();
    ASSERT_EQ(dev->BeginScene(), S_OK);
    // Each round sets every state below again, so a combination does not depend on what the round
    // before it left in those states.
    for (int n = 0; n < 60; ++n) {
        for (DWORD s = 0; s < 2; ++s) {
            // Both stages may get the same texture, and a stage may have none while its arguments
            // still ask for one.
            dev->SetTexture(s, rng() % 2 ? tex : nullptr);
            for (auto t : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) dev->SetTextureStageState(s, t, ops[rng() % std::size(ops)]);
            for (auto t : {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
                dev->SetTextureStageState(s, t, args[rng() % std::size(args)]);
            dev->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, pick({0, 1, 0x10000, 0x20000, 0x30000, 0x40000}));
            dev->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, pick({0, 1, 2, 3, 4, 5, 0x102, 0x103, 0x104}));
            dev->SetTextureStageState(s, D3DTSS_MIPFILTER, pick({0, 1, 2, 3, 7}));
        }
        dev->SetRenderState(D3DRS_LIGHTING, rng() % 2);
        dev->SetRenderState(D3DRS_SPECULARENABLE, rng() % 2);
        dev->SetRenderState(D3DRS_LOCALVIEWER, rng() % 2);
        dev->SetRenderState(D3DRS_NORMALIZENORMALS, rng() % 2);
        dev->SetRenderState(D3DRS_COLORVERTEX, rng() % 2);
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, pick({0, 1, 2, 9}));
        dev->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, pick({0, 1, 2}));
        dev->SetRenderState(D3DRS_SHADEMODE, pick({1, 2, 3}));
        dev->SetRenderState(D3DRS_FOGENABLE, rng() % 2);
        dev->SetRenderState(D3DRS_FOGTABLEMODE, pick({0, 1, 2, 3, 9}));
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, pick({0, 1, 2, 3}));
        dev->SetRenderState(D3DRS_RANGEFOGENABLE, rng() % 2);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, rng() % 2);
        dev->SetRenderState(D3DRS_ALPHAFUNC, pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 99}));
        dev->SetRenderState(D3DRS_SRCBLEND, pick({0, 1, 5, 11, 12, 13, 77}));
        dev->SetRenderState(D3DRS_DESTBLEND, pick({0, 2, 6, 12, 77}));
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, rng() % 2);
        dev->SetRenderState(D3DRS_CULLMODE, pick({0, 1, 2, 3, 4}));
        dev->SetRenderState(D3DRS_FILLMODE, pick({1, 2, 3, 0}));
        for (DWORD l = 0; l < 8; ++l) dev->LightEnable(l, rng() % 2);
        // The format varies from round to round while the vertex data below keeps one fixed
        // layout.
        const DWORD fvf = pick({0x112, 0x144, 0x1C4, 0x142, 0x002, 0x152, 0x1D2, 0x004});
        ASSERT_EQ(dev->SetVertexShader(fvf), S_OK);
        // Each vertex has 16 floats, 64 bytes, which is the stride passed to the draw. That leaves
        // room after the fields a format reads, and what is not set below stays zero.
        float v[3 * 16] = {};
        for (int k = 0; k < 3; ++k) {
            v[k * 16 + 0] = float(k * 20);
            // The three positions are (0, 0, 0.5), (20, 20, 1.5) and (40, 0, 2.5), so the triangle
            // has an area in screen and in world coordinates alike.
            v[k * 16 + 1] = float((k % 2) * 20);
            v[k * 16 + 2] = 0.5f + float(k);
            // Pretransformed formats read this float as rhw. For the others it is the first value
            // after the position.
            v[k * 16 + 3] = 1.0f;
        }
        // The message gives the round and the format, enough to find the combination again because
        // the sequence is fixed.
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 64), S_OK) << "combination " << n << " fvf " << fvf;
    }
    dev->EndScene();
    const std::string errors = testing::internal::GetCapturedStderr();
    // The return values and the text are checked separately, so a draw that returns S_OK but
    // leaves a matching message still fails. The cut at 2000 characters keeps a long log readable.
    EXPECT_EQ(errors.find("does not"), std::string::npos) << errors.substr(0, 2000);
    // Both stages may still hold the texture from the last round, so they let go of it before the
    // test gives up its own reference.
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    tex->Release();
}
