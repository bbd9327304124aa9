// States, state blocks, locks and the call record of the null device.
#include <cstring>

#include "tests/d3d/null_fixture.h"

// Checks what the null device remembers: states, lights, state blocks, the memory behind locks and
// the list of calls made. Values go in through the device's own methods and are mostly read back
// through control, which also shows things the test cannot ask the device for, such as the
// recorded calls. State blocks follow a fixed order: begin, set the states to record, end to get a
// token, then apply or capture by that token until it is deleted. As in the fixture's other tests,
// unaccepted violations fail the teardown unless expectClean is cleared.
TEST_F(NullDeviceTest, DefaultsAreThePlatformsAndStatesStayUntilSetAgain) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // Render states carry floats as their bit pattern in a DWORD, so the fog end of 0x3F800000 is
    // 1.0f. The loop prints the state's number, as a bare value would not tell which entry failed.
    const Case defaults[] = {
        {D3DRS_ZENABLE, TRUE},  // an automatic depth buffer was asked for
        {D3DRS_CULLMODE, D3DCULL_CCW},         {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},       {D3DRS_LIGHTING, TRUE},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},     {D3DRS_FOGEND, 0x3F800000},
    };
    for (const auto& c : defaults) EXPECT_EQ(control->renderState(c.state), c.value) << c.state;
    EXPECT_EQ(control->stageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    // Stage 0 modulates and stage 1 is off. The coordinate index of a stage defaults to the
    // stage's own number, hence 1 here and not 0.
    EXPECT_EQ(control->stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(control->stageState(1, D3DTSS_TEXCOORDINDEX), 1u);
    // The corner element is 1 in an identity matrix and 0 in one that was merely zeroed.
    EXPECT_EQ(control->transform(D3DTS_WORLD).m[3][3], 1.0f);

    device->SetRenderState(D3DRS_FOGCOLOR, 0x00112233);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // An empty scene lies between setting and reading, to show that neither its begin nor its end
    // resets states.
    device->BeginScene();
    device->EndScene();
    DWORD value = 0;
    device->GetRenderState(D3DRS_FOGCOLOR, &value);
    EXPECT_EQ(value, 0x00112233u);
    device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);

    // Three refused calls follow whose violations are not accepted, so the clean check is switched
    // off.
    expectClean = false;
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), D3DERR_INVALIDCALL);
    // Stages run from 0 to 7, so 8 is the first index out of range.
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    const D3DMATRIX view = control->transform(D3DTS_VIEW);
    // 257 is the world matrix after D3DTS_WORLD (256), used for vertex blending; the null device
    // refuses it.
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(257), &view),
              D3DERR_INVALIDCALL);
}

TEST_F(NullDeviceTest, LightsAndMaterialAreKept) {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_SPOT;
    light.Range = 50.0f;
    light.Theta = 0.5f;
    // The refused query must leave the struct untouched: the same variable is sent to SetLight
    // next and is expected to come back as a spot light.
    EXPECT_EQ(device->GetLight(3, &light), D3DERR_INVALIDCALL);  // never set
    ASSERT_EQ(device->SetLight(3, &light), S_OK);
    ASSERT_EQ(device->LightEnable(3, TRUE), S_OK);
    // Enabling a light that was never set creates it with default values, a directional light
    // pointing along +z.
    ASSERT_EQ(device->LightEnable(5, TRUE), S_OK);  // never set: the default light
    D3DLIGHT8 read{};
    ASSERT_EQ(device->GetLight(3, &read), S_OK);
    EXPECT_EQ(read.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(read.Range, 50.0f);
    EXPECT_TRUE(control->lightEnabled(3));
    EXPECT_EQ(control->light(5).Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(control->light(5).Direction.z, 1.0f);
    // Lights are kept by index and not as a count: 3 and 5 are on while 4, between them, stays
    // off.
    EXPECT_FALSE(control->lightEnabled(4));

    D3DMATERIAL8 material{};
    material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Power = 8.0f;
    device->SetMaterial(&material);
    EXPECT_EQ(control->material().Diffuse.g, 0.25f);
    EXPECT_EQ(control->material().Power, 8.0f);
}

// Records three states into a block and follows them through recording, applying and deletion,
// with other states alongside that must not move.
TEST_F(NullDeviceTest, StateBlockRecordsWithoutApplyingAndRestoresExactlyItsStates) {
    IDirect3DTexture8* glyphs = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &glyphs),
              S_OK);
    // Starts from the opposite of the value recorded below, so that a recording that leaked
    // through to the device would show as TRUE.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);

    DWORD drawing = 0;
    ASSERT_EQ(device->BeginStateBlock(), S_OK);
    device->SetTexture(0, glyphs);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    ASSERT_EQ(device->EndStateBlock(&drawing), S_OK);
    EXPECT_NE(drawing, 0u);
    // Recording changed nothing on the device.
    EXPECT_EQ(control->renderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(control->texture(0), nullptr);

    // Set after the recording ended, so it is not part of the block and applying the block must
    // leave it TRUE.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    ASSERT_EQ(device->ApplyStateBlock(drawing), S_OK);
    EXPECT_EQ(control->renderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(control->texture(0), glyphs);
    // States outside the block are left alone.
    EXPECT_EQ(control->renderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(control->renderState(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));

    // The block holds the texture: releasing every other reference keeps it usable.
    device->SetTexture(0, nullptr);
    // Gives back the test's own reference. Stage 0 is already empty, so the block alone keeps the
    // texture alive and the pointer valid for the comparison below.
    glyphs->Release();
    ASSERT_EQ(device->ApplyStateBlock(drawing), S_OK);
    EXPECT_EQ(control->texture(0), glyphs);
    // Applying the block bound the texture again. Unbinding it leaves the block's reference as the
    // last one, and deleting the block then destroys the texture.
    device->SetTexture(0, nullptr);
    EXPECT_EQ(device->DeleteStateBlock(drawing), S_OK);
    // What remains is the fixture's own set: the Direct3D object, the device, and its back and
    // depth buffers.
    EXPECT_EQ(liveObjects().size(), 4u);  // the texture went with the block
}

// A recorded block fixes which states are saved, and a capture replaces their values. The cull
// mode goes NONE when recorded, CW when captured, CCW when overwritten, and CW again when applied.
TEST_F(NullDeviceTest, CaptureRefreshesOnlyTheRecordedStates) {
    DWORD saved = 0;
    device->BeginStateBlock();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    D3DMATRIX m = control->transform(D3DTS_WORLD);
    device->SetTransform(D3DTS_TEXTURE1, &m);
    device->EndStateBlock(&saved);

    // The caller's state before drawing: captured, then overwritten, then restored.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // Changes one element, so the captured matrix differs from the recorded one, where it was 0.
    m.m[3][0] = 0.5f;
    device->SetTransform(D3DTS_TEXTURE1, &m);
    // Not part of the block. It is FALSE at the capture and TRUE before the apply, so a capture
    // that took every state would bring FALSE back.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    ASSERT_EQ(device->CaptureStateBlock(saved), S_OK);

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The view matrix has not been set in this test, so it still is the identity.
    const D3DMATRIX identity = control->transform(D3DTS_VIEW);
    device->SetTransform(D3DTS_TEXTURE1, &identity);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    ASSERT_EQ(device->ApplyStateBlock(saved), S_OK);
    EXPECT_EQ(control->renderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(control->stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(control->transform(D3DTS_TEXTURE1).m[3][0], 0.5f);
    EXPECT_EQ(control->renderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));  // not recorded
    EXPECT_EQ(device->DeleteStateBlock(saved), S_OK);
}

// Five kinds of misuse, each refused and each counted once: ending without a begin, applying an
// unknown token, beginning twice, and deleting or capturing a token already deleted.
TEST_F(NullDeviceTest, StateBlockMisuseIsRefused) {
    expectClean = false;
    DWORD token = 0;
    EXPECT_EQ(device->EndStateBlock(&token), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->ApplyStateBlock(42), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginStateBlock(), S_OK);
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
    // The refused second begin left the first recording open, so this end succeeds. A block that
    // recorded nothing is valid and gets a token too.
    ASSERT_EQ(device->EndStateBlock(&token), S_OK);
    ASSERT_EQ(device->DeleteStateBlock(token), S_OK);
    EXPECT_EQ(device->DeleteStateBlock(token), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CaptureStateBlock(token), D3DERR_INVALIDCALL);
    EXPECT_EQ(violations(NullRule::StateBlockMisuse), 5);
}

TEST_F(NullDeviceTest, TextureLocksGiveEveryMipLevelItsOwnMemory) {
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks for the full chain. The longer side halves from 64 to 1 in seven
    // levels, while the height reaches 1 at level 4 and stays there.
    ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              S_OK);
    ASSERT_EQ(texture->GetLevelCount(), 7u);  // 64x16 down to 1x1
    const UINT widths[7] = {64, 32, 16, 8, 4, 2, 1}, heights[7] = {16, 8, 4, 2, 1, 1, 1};
    for (UINT level = 0; level < 7; ++level) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
        EXPECT_EQ(desc.Width, widths[level]);
        EXPECT_EQ(desc.Height, heights[level]);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), S_OK);
        // Rows are packed without padding: four bytes per pixel, 256 for level 0 and 4 for level
        // 6.
        EXPECT_EQ(locked.Pitch, static_cast<INT>(widths[level] * 4));
        // Each level gets its own byte value, and all are filled before any is read. If two levels
        // shared memory, the later fill would spoil the earlier one.
        std::memset(locked.pBits, 0x10 + level, static_cast<size_t>(locked.Pitch) * heights[level]);
        texture->UnlockRect(level);
    }
    for (UINT level = 0; level < 7; ++level) {
        D3DLOCKED_RECT locked{};
        texture->LockRect(level, &locked, nullptr, 0);
        const BYTE* bytes = static_cast<const BYTE*>(locked.pBits);
        // The last byte is the one a following level would overwrite first: for level 0 that is
        // index 256 * 16 - 1 = 4095.
        EXPECT_EQ(bytes[locked.Pitch * heights[level] - 1], 0x10 + level);
        texture->UnlockRect(level);
    }
    // A sub-rectangle starts at its own top-left pixel.
    D3DLOCKED_RECT whole{}, part{};
    // Locked only to learn the address of the first pixel. The comparison below happens after the
    // unlock and relies on the memory staying in place between locks.
    texture->LockRect(0, &whole, nullptr, 0);
    texture->UnlockRect(0);
    const RECT rect{3, 2, 10, 5};
    ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), S_OK);
    // Two rows down at 256 bytes each and three pixels across at 4 bytes each: 512 + 12 = 524.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 2 * 256 + 12);
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(NullDeviceTest, LockMisuseIsRefused) {
    expectClean = false;
    IDirect3DTexture8* texture = nullptr;
    IDirect3DTexture8* target = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              S_OK);
    ASSERT_EQ(device->CreateVertexBuffer(100, 0, 0, D3DPOOL_MANAGED, &vb), S_OK);
    D3DLOCKED_RECT locked{};
    BYTE* data = nullptr;
    const RECT outside{4, 4, 9, 8};
    // Holds results, not functions: the calls run while the table is built. A braced list is
    // evaluated from left to right, so the order of the rows is the order of the calls.
    struct Case {
        const char* name;
        HRESULT hr;
        NullRule rule;
    };
    // These two locks are valid and stay open, which is what makes the first two rows of the table
    // fail.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    ASSERT_EQ(vb->Lock(10, 20, &data, 0), S_OK);
    // The comma expressions first make a valid unlock and keep the result of the second call. They
    // also free the object, so the rows on the rectangle and the range fail on their arguments and
    // not on an open lock. The rectangle ends at column 9 of 8, and the range at 90 + 11 = 101 of
    // 100 bytes.
    const Case cases[] = {
        {"texture locked twice", texture->LockRect(0, &locked, nullptr, 0), NullRule::LockWhileLocked},
        {"buffer locked twice", vb->Lock(0, 0, &data, 0), NullRule::LockWhileLocked},
        {"render target", target->LockRect(0, &locked, nullptr, 0), NullRule::LockNotAllowed},
        {"missing level", texture->LockRect(1, &locked, nullptr, 0), NullRule::InvalidArgument},
        {"unlock twice", (texture->UnlockRect(0), texture->UnlockRect(0)), NullRule::UnlockWithoutLock},
        {"rect outside", texture->LockRect(0, &locked, &outside, 0), NullRule::InvalidArgument},
        {"range past end", (vb->Unlock(), vb->Lock(90, 11, &data, 0)), NullRule::InvalidArgument},
    };
    // One violation per row, in table order. The loop pairs both lists by index, so a differing
    // count must stop the test here.
    ASSERT_EQ(newViolations().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].hr, D3DERR_INVALIDCALL);
        EXPECT_EQ(newViolations()[i].rule, cases[i].rule);
    }
    // 90 + 10 = 100 just fits. It also shows that the refused lock before it did not leave the
    // buffer locked.
    ASSERT_EQ(vb->Lock(90, 10, &data, 0), S_OK);  // exactly to the end
    vb->Unlock();
    texture->Release();
    target->Release();
    vb->Release();
}

TEST_F(NullDeviceTest, CallRecordKeepsNamesAndArgumentsWithinItsCapacity) {
    // Starts the record afresh, so that index 0 is the first call below.
    control->clearCalls();
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 0.5f, 0);
    DWORD value = 0;
    device->GetRenderState(D3DRS_SRCBLEND, &value);  // queries are not recorded
    device->BeginScene();
    device->EndScene();
    // A reference to the live record: it is used again after each later clearCalls() and shows the
    // new calls.
    const auto& calls = control->calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[0].is("SetRenderState"));
    EXPECT_EQ(calls[0].arg(0), static_cast<DWORD>(D3DRS_SRCBLEND));
    EXPECT_EQ(calls[0].arg(1), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_TRUE(calls[1].is("Clear"));
    // Recorded arguments are not numbered like the parameters: the rectangle pointer has no place,
    // so the colour is argument 2 and the depth argument 3.
    EXPECT_EQ(calls[1].arg(2), 0xFF00FF00u);
    EXPECT_EQ(calls[1].argFloat(3), 0.5f);
    EXPECT_EQ(control->findCall("EndScene"), 3);
    EXPECT_EQ(control->findCall("Present"), -1);
    EXPECT_EQ(control->callMatrix(calls[0]), nullptr);

    // Values passed by pointer are copied at the call: each world matrix of a sequence.
    control->clearCalls();
    D3DMATRIX world = control->transform(D3DTS_WORLD);
    // The same variable is passed twice with different contents. A record that kept only the
    // pointer would show 2 for both calls.
    for (float x : {1.0f, 2.0f}) {
        world.m[3][0] = x;
        device->SetTransform(D3DTS_WORLD, &world);
    }
    D3DMATERIAL8 material{};
    material.Power = 5.0f;
    device->SetMaterial(&material);
    ASSERT_EQ(calls.size(), 3u);
    ASSERT_NE(control->callMatrix(calls[0]), nullptr);
    EXPECT_EQ(control->callMatrix(calls[0])->m[3][0], 1.0f);
    EXPECT_EQ(control->callMatrix(calls[1])->m[3][0], 2.0f);
    // The payload getters answer null for a call of another kind, so a material call has no light.
    EXPECT_EQ(control->callLight(calls[2]), nullptr);
    ASSERT_NE(control->callMaterial(calls[2]), nullptr);
    EXPECT_EQ(control->callMaterial(calls[2])->Power, 5.0f);

    // A frame of 1000 draws fits in the reserved record without growing it.
    struct Vertex {
        float x, y, z, rhw;
    } tri[3] = {};
    control->clearCalls();
    // Taken after the clear: address and capacity must be the same at the end, which proves that
    // the record did not reallocate during the frame.
    const NullCall* storage = calls.data();
    const size_t capacity = calls.capacity();
    device->SetVertexShader(D3DFVF_XYZRHW);
    device->BeginScene();
    for (int i = 0; i < 1000; ++i) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof tri[0]);
    }
    device->EndScene();
    // Two calls in each of 1000 rounds, plus SetVertexShader, BeginScene and EndScene: 2003.
    EXPECT_EQ(calls.size(), 2003u);
    EXPECT_EQ(calls.data(), storage);
    EXPECT_EQ(calls.capacity(), capacity);

    control->setCallCapacity(4);
    control->clearCalls();
    // The values 0 to 9 serve as serial numbers. With room for four, calls 0 to 3 are kept and the
    // other six are only counted as dropped.
    for (int i = 0; i < 10; ++i) device->SetRenderState(D3DRS_ZENABLE, i);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(control->droppedCalls(), 6u);
    EXPECT_EQ(calls[3].arg(1), 3u);  // the oldest calls are kept
}
