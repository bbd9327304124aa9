// The device's rules on both backends: every case runs on the null device and on the OpenGL
// one (under the offscreen video driver), so that a call one of them accepts the other accepts
// too. On the null device the broken rule is checked as well.
#include <cstring>
#include <functional>
#include <string>

#include "platform/d3d/device_state.h"
#include "tests/gl/gl_fixture.h"

namespace {

// One backend to run the rules on. The name becomes the ending of the test names; the factory
// makes the Direct3D object and also tells the fixture which backend it has.
struct Backend {
    const char* name;
    IDirect3D8* (*factory)();
};

// Opens a fresh 32 x 32 device of the parameter's backend for each test. Results are compared on
// both backends; the rule reports and the leak check exist on the null device only, so a test has
// to release all it creates for the null run to pass.
class DeviceRules : public ::testing::TestWithParam<Backend> {
protected:
    static constexpr UINT kSize = 32;
    DeviceOwner owner;
    IDirect3DDevice8* dev = nullptr;

    void SetUp() override {
        ASSERT_TRUE(owner.open(GetParam().factory, kSize, kSize));
        dev = owner.device;
        // Shared ownership keeps the diagnostics readable after the device is closed, which
        // TearDown relies on.
        if (isNull()) record = asNullDevice(dev)->diagnostics();
    }
    // The owner is closed before the record is read, because objects the device itself still holds
    // would otherwise count as alive.
    void TearDown() override {
        owner.close();
        if (isNull()) {
            EXPECT_TRUE(record->liveObjects().empty());
        }
    }
    // The factory's address identifies the backend, so no extra flag is needed in the parameter.
    bool isNull() const { return GetParam().factory == &createNullDirect3D8; }

    // The call's result is `expected`; a refusal on the null device is reported as `rule`.
    void expectResult(HRESULT got, HRESULT expected, NullRule rule, const std::string& what) {
        // The result is checked on both backends. Only a refusal on the null device goes on to the
        // reports, where one new report of the expected rule is enough; a call expected to succeed
        // is judged by its result alone and leaves `seen` where it was.
        EXPECT_EQ(got, expected) << what;
        if (!isNull() || SUCCEEDED(expected)) return;
        bool reported = false;
        const auto& all = record->violations();
        for (std::size_t i = seen; i < all.size(); ++i) reported = reported || all[i].rule == rule;
        EXPECT_TRUE(reported) << what << ": expected rule " << d3d::ruleName(rule) << ", got\n"
                              << record->describeViolations();
        // Moves past all reports so far, so an earlier refusal for the same rule cannot satisfy
        // the next check.
        seen = all.size();
    }
    // The null device's reports; those before `seen` were looked at already.
    std::shared_ptr<const NullDiagnostics> record;
    // An index into record->violations(): reports from here on are new to the next expected
    // refusal.
    std::size_t seen = 0;
};

// The rule for a wrong argument. Rows that expect success also name it, but only to fill the
// place, as expectResult does not look at the rule then.
constexpr NullRule kArg = NullRule::InvalidArgument;

// One CreateTexture call with a single level, and the result both backends must give.
struct TextureCase {
    const char* name;
    UINT width, height;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expected;
};

// The rows go through the formats, then the pools, then the usages, and end with values out of
// range. Apart from the two size rows all are 8 x 8, so a refusal comes from usage, format or
// pool. Dynamic textures are refused even in the default pool, where a dynamic vertex buffer is
// accepted.
const TextureCase kTextureCases[] = {
    {"managedA8R8G8B8", 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, S_OK},
    {"managedX8R8G8B8", 8, 8, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, S_OK},
    {"managedR5G6B5", 8, 8, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, S_OK},
    {"managedX1R5G5B5", 8, 8, 0, D3DFMT_X1R5G5B5, D3DPOOL_MANAGED, S_OK},
    {"managedA1R5G5B5", 8, 8, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, S_OK},
    {"managedA4R4G4B4", 8, 8, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, S_OK},
    {"systemMemory", 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, S_OK},
    {"defaultPool", 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, S_OK},
    {"targetA8R8G8B8", 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, S_OK},
    {"targetX8R8G8B8", 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, S_OK},
    {"targetR5G6B5", 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, S_OK},
    {"targetA4R4G4B4", 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"managedTarget", 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"systemMemoryTarget", 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DERR_INVALIDCALL},
    {"dynamicTarget", 8, 8, D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
     D3DERR_INVALIDCALL},
    {"dynamicDefault", 8, 8, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"dynamicManaged", 8, 8, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"depthUsage", 8, 8, D3DUSAGE_DEPTHSTENCIL, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"depthFormat", 8, 8, 0, D3DFMT_D16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"r8g8b8", 8, 8, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"unknownFormat", 8, 8, 0, D3DFORMAT(12345), D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"unknownPool", 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL(7), D3DERR_INVALIDCALL},
    {"zeroWidth", 0, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"huge", 1u << 20, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
};

TEST_P(DeviceRules, TexturesOfTheFormatTablesPoolsAndUsages) {
    for (const TextureCase& c : kTextureCases) {
        // Starts as a non-null address that is no texture and is never used as one. Only a call
        // that writes null on refusal passes the check below; starting from null would hide a
        // pointer left untouched.
        IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(&owner);
        expectResult(dev->CreateTexture(c.width, c.height, 1, c.usage, c.format, c.pool, &t), c.expected, kArg,
                     c.name);
        if (FAILED(c.expected)) {
            EXPECT_EQ(t, nullptr) << c.name;
            continue;
        }
        // Stops the test here, since the next lines call through the pointer.
        ASSERT_NE(t, nullptr) << c.name;
        // The description must give back the format, pool and usage as requested, with no
        // substitution by the backend.
        D3DSURFACE_DESC d{};
        EXPECT_EQ(t->GetLevelDesc(0, &d), S_OK);
        EXPECT_EQ(d.Format, c.format) << c.name;
        EXPECT_EQ(d.Pool, c.pool) << c.name;
        EXPECT_EQ(d.Usage, c.usage) << c.name;
        t->Release();
    }
}

// Managed and system memory textures can be locked; default pool textures, render targets and the
// back buffer cannot. The lockable ones then go through the whole lock and unlock sequence.
TEST_P(DeviceRules, OnlyTexturesWithMemoryOfTheirOwnLock) {
    struct Case {
        const char* name;
        DWORD usage;
        D3DPOOL pool;
        HRESULT expected;
    };
    const Case cases[] = {
        {"managed", 0, D3DPOOL_MANAGED, S_OK},
        {"systemMemory", 0, D3DPOOL_SYSTEMMEM, S_OK},
        {"defaultPool", 0, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {"renderTarget", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        IDirect3DTexture8* t = nullptr;
        // Zero levels asks for the full chain down to one texel: 8, 4, 2 and 1, which makes the
        // four levels expected below.
        ASSERT_EQ(dev->CreateTexture(8, 8, 0, c.usage, D3DFMT_A8R8G8B8, c.pool, &t), S_OK) << c.name;
        EXPECT_EQ(t->GetLevelCount(), 4u) << c.name;
        D3DLOCKED_RECT lr{};
        expectResult(t->LockRect(0, &lr, nullptr, 0), c.expected, NullRule::LockNotAllowed, c.name);
        if (SUCCEEDED(c.expected)) {
            // Eight texels of four bytes make 32 bytes a row; level 1 is four texels wide, hence
            // 16 further down.
            EXPECT_EQ(lr.Pitch, 32) << c.name;
            // Right and bottom are exclusive. `inside` ends at 4, 4, exactly the corner of the 4 x
            // 4 level 1, while `outside` reaches column 9 of the 8 in level 0.
            const RECT inside{2, 2, 4, 4}, outside{2, 2, 9, 4};
            // The refused second lock leaves the first in place, so the unlock that follows still
            // succeeds, and the one after it has nothing left to unlock.
            expectResult(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL, NullRule::LockWhileLocked, c.name);
            EXPECT_EQ(t->UnlockRect(0), S_OK);
            expectResult(t->UnlockRect(0), D3DERR_INVALIDCALL, NullRule::UnlockWithoutLock, c.name);
            expectResult(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL, kArg, c.name);
            ASSERT_EQ(t->LockRect(1, &lr, &inside, 0), S_OK) << c.name;
            EXPECT_EQ(lr.Pitch, 16) << c.name;
            EXPECT_EQ(t->UnlockRect(1), S_OK);
        }
        t->Release();
    }
    // The back buffer is a surface with no texture around it, and it falls under the same rule.
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DLOCKED_RECT lr{};
    expectResult(back->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL, NullRule::LockNotAllowed, "back buffer");
    back->Release();
}

TEST_P(DeviceRules, SystemMemoryTexturesAreNotSetOnAStage) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &t), S_OK);
    expectResult(dev->SetTexture(0, t), D3DERR_INVALIDCALL, kArg, "system memory");
    // Again a non-null start: GetTexture has to write null, which shows that the refused texture
    // was not bound.
    IDirect3DBaseTexture8* bound = reinterpret_cast<IDirect3DBaseTexture8*>(&owner);
    EXPECT_EQ(dev->GetTexture(0, &bound), S_OK);
    EXPECT_EQ(bound, nullptr);
    t->Release();
}

TEST_P(DeviceRules, BuffersAndDepthSurfaces) {
    struct Case {
        const char* name;
        std::function<HRESULT(IDirect3DResource8**)> create;
        HRESULT expected;
    };
    // A local copy, because the lambdas capture the device by value and a member cannot be
    // captured by name.
    IDirect3DDevice8* d = dev;
    // Builds a deferred creation: the arguments are kept in the returned function, and the buffer
    // is made only when the loop calls it.
    auto vb = [d](UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
        // Handing the buffer out as its resource base lets vertex and index buffers share one
        // table and one Release.
        return [=](IDirect3DResource8** out) {
            IDirect3DVertexBuffer8* b = nullptr;
            const HRESULT hr = d->CreateVertexBuffer(length, usage, fvf, pool, &b);
            *out = b;
            return hr;
        };
    };
    auto ib = [d](UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
        return [=](IDirect3DResource8** out) {
            IDirect3DIndexBuffer8* b = nullptr;
            const HRESULT hr = d->CreateIndexBuffer(length, usage, format, pool, &b);
            *out = b;
            return hr;
        };
    };
    // Each refused row differs from an accepted one in a single respect, such as a zero length or
    // a usage. Dynamic goes with the default pool: the same 64 bytes are refused when dynamic and
    // managed.
    const Case cases[] = {
        {"managedVertices", vb(64, D3DUSAGE_WRITEONLY, kFvfTL, D3DPOOL_MANAGED), S_OK},
        {"dynamicDefaultVertices", vb(64, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT), S_OK},
        {"systemMemoryVertices", vb(64, 0, 0, D3DPOOL_SYSTEMMEM), S_OK},
        {"emptyVertices", vb(0, 0, 0, D3DPOOL_MANAGED), D3DERR_INVALIDCALL},
        {"dynamicManagedVertices", vb(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED), D3DERR_INVALIDCALL},
        {"targetVertices", vb(64, D3DUSAGE_RENDERTARGET, 0, D3DPOOL_MANAGED), D3DERR_INVALIDCALL},
        {"blendWeightVertices", vb(64, 0, 0x006, D3DPOOL_MANAGED), D3DERR_INVALIDCALL},
        {"index16", ib(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED), S_OK},
        {"index32SystemMemory", ib(64, 0, D3DFMT_INDEX32, D3DPOOL_SYSTEMMEM), S_OK},
        {"colourIndices", ib(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), D3DERR_INVALIDCALL},
        {"dynamicManagedIndices", ib(64, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_MANAGED), D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        IDirect3DResource8* r = nullptr;
        expectResult(c.create(&r), c.expected, kArg, c.name);
        // A buffer comes out exactly when the call succeeds.
        EXPECT_EQ(r != nullptr, SUCCEEDED(c.expected)) << c.name;
        if (r) r->Release();
    }
    for (D3DFORMAT f : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_A8R8G8B8}) {
        IDirect3DSurface8* s = nullptr;
        // The expectation comes from the shared format table and not from a list here, so a change
        // of that table changes what this loop demands of both backends. A8R8G8B8 is among them as
        // a colour format.
        const bool table = d3d::formatAllows(f, d3d::kUseDepth);
        expectResult(dev->CreateDepthStencilSurface(8, 8, f, D3DMULTISAMPLE_NONE, &s),
                     table ? S_OK : D3DERR_INVALIDCALL, kArg, "depth format " + std::to_string(f));
        safeRelease(s);
    }
    IDirect3DSurface8* s = nullptr;
    // D16 with the sample type 2 instead of none: the format alone does not decide.
    expectResult(dev->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_TYPE(2), &s), D3DERR_INVALIDCALL,
                 kArg, "multisampled depth");
}

// Checks the range arithmetic of Lock on a buffer of 64 bytes, where a size of 0 stands for the
// rest of the buffer from the offset.
TEST_P(DeviceRules, BufferLockRanges) {
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), S_OK);
    struct Case {
        const char* name;
        UINT offset, size;
        HRESULT expected;
    };
    // From offset 10 the rest is 54 bytes, and offset 64 leaves an empty but valid range. 60 + 5 =
    // 65 is one byte too many. 8 + 0xFFFFFFF8 is 0 in 32 bits, so a check that merely adds the two
    // and compares with 64 would let it through.
    const Case cases[] = {
        {"whole", 0, 0, S_OK},        {"restFromOffset", 10, 0, S_OK}, {"emptyAtEnd", 64, 0, S_OK},
        {"pastEnd", 60, 5, D3DERR_INVALIDCALL}, {"offsetPastEnd", 65, 0, D3DERR_INVALIDCALL},
        {"wrapsAround", 8, 0xFFFFFFF8u, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        BYTE* p = nullptr;
        expectResult(vb->Lock(c.offset, c.size, &p, 0), c.expected, kArg, c.name);
        if (SUCCEEDED(c.expected)) {
            // While one lock is held another is refused, even for the whole buffer; the unlock
            // then ends the first, so the next row starts unlocked.
            expectResult(vb->Lock(0, 0, &p, 0), D3DERR_INVALIDCALL, NullRule::LockWhileLocked, c.name);
            EXPECT_EQ(vb->Unlock(), S_OK);
        }
    }
    // Each accepted lock was undone in the loop, so none is open here.
    expectResult(vb->Unlock(), D3DERR_INVALIDCALL, NullRule::UnlockWithoutLock, "unlock");
    vb->Release();
}

TEST_P(DeviceRules, SceneBrackets) {
    // A scene mistake packed into one call, which returns the result of the step that must fail.
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        NullRule rule;
    };
    IDirect3DDevice8* d = dev;
    const Case cases[] = {
        {"end without begin", [d] { return d->EndScene(); }, NullRule::EndSceneWithoutBegin},
        {"nested begin",
         [d] {
             // The cases share one device, so each closes the scene it opened and returns the
             // result saved before that; otherwise the next case would start inside a scene.
             d->BeginScene();
             const HRESULT hr = d->BeginScene();
             d->EndScene();
             return hr;
         },
         NullRule::NestedBeginScene},
        {"present in scene",
         [d] {
             d->BeginScene();
             const HRESULT hr = d->Present(nullptr, nullptr, nullptr, nullptr);
             d->EndScene();
             return hr;
         },
         NullRule::PresentInsideScene},
        {"reset in scene",
         [this, d] {
             d->BeginScene();
             // A copy, since Reset takes the parameters by a non-const pointer and owner.params
             // has to stay as it was opened.
             D3DPRESENT_PARAMETERS p = owner.params;
             const HRESULT hr = d->Reset(&p);
             d->EndScene();
             return hr;
         },
         kArg},
    };
    for (const Case& c : cases) expectResult(c.call(), D3DERR_INVALIDCALL, c.rule, c.name);
    // A reset refused for being inside a scene must not put the device in the state that waits for
    // a reset, unlike the failed reset in the next test.
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK) << "refused calls leave the device working";
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

// Two refusals with different effects: during a recording the device stays usable, but with a
// default pool object alive it is left waiting until a reset succeeds.
TEST_P(DeviceRules, ResetWaitsForDefaultPoolObjectsAndTheEndOfARecording) {
    D3DPRESENT_PARAMETERS p = owner.params;
    ASSERT_EQ(dev->BeginStateBlock(), S_OK);
    expectResult(dev->Reset(&p), D3DERR_INVALIDCALL, NullRule::StateBlockMisuse, "recording");
    DWORD token = 0;
    ASSERT_EQ(dev->EndStateBlock(&token), S_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK) << "refused before anything was reset";

    // A render target lives in the default pool, so its mere existence blocks the reset until it
    // is released.
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), S_OK);
    expectResult(dev->Reset(&p), D3DERR_INVALIDCALL, NullRule::ResetWithDefaultPoolObjects, "target alive");
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << "a failed reset waits for another";
    target->Release();
    // Filled afresh because the failed call had access to the structure.
    p = owner.params;
    EXPECT_EQ(dev->Reset(&p), S_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK);
    // The token was made before both resets of this part, so applying it shows that the block
    // lived through them.
    EXPECT_EQ(dev->ApplyStateBlock(token), S_OK) << "state blocks survive a reset";
    EXPECT_EQ(dev->DeleteStateBlock(token), S_OK);
}

TEST_P(DeviceRules, StateBlockMisuse) {
    DWORD token = 0;
    expectResult(dev->EndStateBlock(&token), D3DERR_INVALIDCALL, NullRule::StateBlockMisuse, "end without begin");
    // No recording has ended successfully yet, so no token has been handed out and 1 is unknown.
    expectResult(dev->ApplyStateBlock(1), D3DERR_INVALIDCALL, NullRule::StateBlockMisuse, "unknown token");
    ASSERT_EQ(dev->BeginStateBlock(), S_OK);
    expectResult(dev->BeginStateBlock(), D3DERR_INVALIDCALL, NullRule::StateBlockMisuse, "nested begin");
    // Set while recording, this goes into the block only; the device keeps lighting at its default
    // of TRUE until the block is applied further down.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(dev->EndStateBlock(&token), S_OK);
    DWORD lighting = 0;
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(TRUE)) << "recorded, not applied";
    // A second, empty recording is opened just to try applying the first block inside it. It has
    // to be ended before the same token can be applied with success.
    ASSERT_EQ(dev->BeginStateBlock(), S_OK);
    expectResult(dev->ApplyStateBlock(token), D3DERR_INVALIDCALL, NullRule::StateBlockMisuse, "apply in recording");
    DWORD other = 0;
    ASSERT_EQ(dev->EndStateBlock(&other), S_OK);
    EXPECT_EQ(dev->ApplyStateBlock(token), S_OK);
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(FALSE));
    EXPECT_EQ(dev->DeleteStateBlock(token), S_OK);
    // The first delete ends the token's life, so using it again is misuse and not a harmless
    // repeat.
    expectResult(dev->DeleteStateBlock(token), D3DERR_INVALIDCALL, NullRule::StateBlockMisuse, "deleted twice");
    EXPECT_EQ(dev->DeleteStateBlock(other), S_OK);
}

TEST_P(DeviceRules, StateArgumentsOutsideTheirRanges) {
    // All zero, so its type is 0, while the light types of Direct3D begin at 1.
    D3DLIGHT8 light{};
    // `outside` spans 28 to 36 on a target 32 wide. `wraps` starts at 0xFFFFFFF0 with width 0x20,
    // which adds up to 16 in 32 bits and would seem to fit if the sum were not guarded against
    // overflow.
    const D3DVIEWPORT8 outside{kSize - 4, 0, 8, 8, 0, 1}, wraps{0xFFFFFFF0u, 0, 0x20, 8, 0, 1};
    IDirect3DDevice8* d = dev;
    // Calls that must fail for their arguments alone. There are eight texture stages, so 8 is the
    // first bad number, and likewise D3D_LIGHT_SLOTS is the first bad light index. The functions
    // capture by reference and run while the locals above still live.
    const struct {
        const char* name;
        std::function<HRESULT()> call;
    } cases[] = {
        {"render state", [&] { return d->SetRenderState(D3DRENDERSTATETYPE(4000), 1); }},
        {"stage", [&] { return d->SetTextureStageState(8, D3DTSS_COLOROP, 1); }},
        {"stage state", [&] { return d->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(99), 1); }},
        {"texture stage", [&] { return d->SetTexture(8, nullptr); }},
        {"transform", [&] { return d->SetTransform(D3DTRANSFORMSTATETYPE(1), nullptr); }},
        {"material", [&] { return d->SetMaterial(nullptr); }},
        {"light type 0", [&] { return d->SetLight(0, &light); }},
        {"light index", [&] { return d->LightEnable(D3D_LIGHT_SLOTS, TRUE); }},
        {"viewport outside", [&] { return d->SetViewport(&outside); }},
        {"viewport wrapping", [&] { return d->SetViewport(&wraps); }},
        {"blend weights", [&] { return d->SetVertexShader(0x006); }},
        {"two texture sets", [&] { return d->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX2); }},
        {"pretransformed normal", [&] { return d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_NORMAL); }},
        {"clear flags", [&] { return d->Clear(0, nullptr, 0x10, 0, 1.0f, 0); }},
        {"clear rects", [&] { return d->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }},
        {"read back at another size",
         [&] {
             // Four pixels match the 2 x 2 asked for, so the buffer is large enough and the
             // refusal is about the size differing from the 32 x 32 back buffer.
             DWORD pixels[4];
             return d->ReadBackBuffer(pixels, 2, 2);
         }},
    };
    for (const auto& c : cases) expectResult(c.call(), D3DERR_INVALIDCALL, kArg, c.name);
}

// Adds what a draw needs one piece at a time: scene, stream, indices. Each missing piece is thus
// the only reason for its refusal, and the table afterwards varies the ranges with everything
// bound.
TEST_P(DeviceRules, DrawsOutsideTheirBuffersOrBrackets) {
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kFvfTL, D3DPOOL_MANAGED, &vb), S_OK);
    // Six 16-bit indices of two bytes each: two triangles, the first of them valid.
    ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), S_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), S_OK);
    const WORD indices[6] = {0, 1, 2, 2, 1, 4};  // 4 is past the four vertices
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    // Set before the first draw, so that the vertex format is not what the refusals below are
    // about.
    dev->SetVertexShader(kFvfTL);
    expectResult(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL, NullRule::DrawOutsideScene,
                 "outside a scene");
    ASSERT_EQ(dev->BeginScene(), S_OK);
    expectResult(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL, NullRule::DrawWithoutStream,
                 "no stream");
    dev->SetStreamSource(0, vb, sizeof(TLVertex));
    // The stream is bound by now, so only the indices are missing; the null device reports this
    // under the same rule as a missing stream.
    expectResult(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL,
                 NullRule::DrawWithoutStream, "no indices");
    dev->SetIndices(ib, 0);
    struct Case {
        const char* name;
        std::function<HRESULT()> draw;
        HRESULT expected;
        NullRule rule;
    };
    IDirect3DDevice8* d = dev;
    // Indexed draws take the lowest index, the vertex count, the first index and the number of
    // triangles. A list from vertex 2 needs 2 + 3 = 5 of 4 vertices. From index 3 one triangle
    // reads 2, 1, 4, outside the declared 0 to 2; two triangles would need 3 + 6 = 9 of 6 indices.
    // The accepted strip and first triangle show that the bindings themselves are in order.
    const Case cases[] = {
        {"strip of four", [d] { return d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }, S_OK, kArg},
        {"list past the end", [d] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1); }, D3DERR_INVALIDCALL,
         NullRule::DrawOutOfBounds},
        {"unknown primitive", [d] { return d->DrawPrimitive(D3DPRIMITIVETYPE(0), 0, 1); }, D3DERR_INVALIDCALL, kArg},
        {"no primitives", [d] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0); }, D3DERR_INVALIDCALL, kArg},
        {"first triangle", [d] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1); }, S_OK, kArg},
        {"index 4 of 4 vertices", [d] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 5, 0, 2); },
         D3DERR_INVALIDCALL, NullRule::DrawOutOfBounds},
        {"index outside numVertices", [d] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 1); },
         D3DERR_INVALIDCALL, NullRule::DrawOutOfBounds},
        {"index below minIndex", [d] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 3, 0, 1); },
         D3DERR_INVALIDCALL, NullRule::DrawOutOfBounds},
        {"indices past the buffer", [d] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2); },
         D3DERR_INVALIDCALL, NullRule::DrawOutOfBounds},
        {"base vertex past the stream",
         [d, ib] {
             // With base vertex 1 the indices 0, 1, 2 reach vertices 1 to 3, which exist. The
             // declared range of four vertices reaches 1 to 4, however, and that range is what
             // gets the draw refused.
             d->SetIndices(ib, 1);
             const HRESULT hr = d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1);
             // Later rows use the same binding, so the base goes back to 0 before the result is
             // returned.
             d->SetIndices(ib, 0);
             return hr;
         },
         D3DERR_INVALIDCALL, NullRule::DrawOutOfBounds},
        {"stream stride below the format",
         [d, vb] {
             // Eight bytes are too few for one vertex of the current format; the right stride is
             // put back afterwards for the rows that follow.
             d->SetStreamSource(0, vb, 8);
             const HRESULT hr = d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
             d->SetStreamSource(0, vb, sizeof(TLVertex));
             return hr;
         },
         D3DERR_INVALIDCALL, kArg},
        {"stride below the format", [d] { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, &d, 8); },
         D3DERR_INVALIDCALL, kArg},
        {"no user vertices", [d] { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 32); },
         D3DERR_INVALIDCALL, kArg},
    };
    for (const Case& c : cases) expectResult(c.draw(), c.expected, c.rule, c.name);
    // The scene is still open and the bindings are complete, so the recording is the only thing
    // that can stop this draw.
    ASSERT_EQ(dev->BeginStateBlock(), S_OK);
    expectResult(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL, NullRule::StateBlockMisuse,
                 "while recording");
    DWORD token = 0;
    dev->EndStateBlock(&token);
    dev->DeleteStateBlock(token);
    dev->EndScene();
    // Unbinding makes the device let go of both buffers before the test drops its own references.
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

// Checks which surfaces can be paired as target and depth buffer, and what a pairing does to the
// viewport and to Clear.
TEST_P(DeviceRules, RenderTargetsAndTheirDepthBuffers) {
    IDirect3DTexture8* texture = nullptr;
    IDirect3DTexture8* plain = nullptr;
    IDirect3DSurface8 *target = nullptr, *level = nullptr, *small = nullptr, *big = nullptr;
    // The target is larger than the 32 x 32 back buffer, so a viewport that follows it is visible
    // as a change from 32 to 64, and a depth buffer of the back buffer's size is too small for it.
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture), S_OK);
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain), S_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &small), S_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, &big), S_OK);
    // The surface comes with a reference of its own, which is released apart from the texture's at
    // the end.
    texture->GetSurfaceLevel(0, &target);
    plain->GetSurfaceLevel(0, &level);
    expectResult(dev->SetRenderTarget(target, small), D3DERR_INVALIDCALL, NullRule::DepthSmallerThanTarget,
                 "depth smaller");
    expectResult(dev->SetRenderTarget(level, nullptr), D3DERR_INVALIDCALL, kArg, "not a render target");
    expectResult(dev->SetRenderTarget(target, target), D3DERR_INVALIDCALL, kArg, "colour as depth");
    ASSERT_EQ(dev->BeginStateBlock(), S_OK);
    // Target and depth fit each other here, as the same call succeeds once the recording has
    // ended; only the recording is in the way.
    expectResult(dev->SetRenderTarget(target, big), D3DERR_INVALIDCALL, NullRule::StateBlockMisuse, "recording");
    DWORD token = 0;
    dev->EndStateBlock(&token);
    dev->DeleteStateBlock(token);
    ASSERT_EQ(dev->SetRenderTarget(target, big), S_OK);
    D3DVIEWPORT8 vp{};
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u) << "the viewport follows the target";
    expectResult(dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL, kArg, "D16 has no stencil");
    // The same clear without the stencil flag passes, so the refusal before it concerned the
    // stencil and not the depth buffer as such.
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
    IDirect3DSurface8* now = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(&now), S_OK);
    EXPECT_EQ(now, target);
    // GetRenderTarget adds a reference, which has to be given back even though the test holds the
    // same surface already.
    now->Release();
    // A null depth surface is allowed and takes the depth buffer away, so clearing depth is
    // refused next although the target is unchanged.
    ASSERT_EQ(dev->SetRenderTarget(target, nullptr), S_OK);
    expectResult(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL, kArg, "no depth bound");
    // Not null at first, so that the call has to clear it when it finds no depth surface.
    IDirect3DSurface8* depth = reinterpret_cast<IDirect3DSurface8*>(&owner);
    EXPECT_EQ(dev->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    EXPECT_EQ(depth, nullptr);
    // The target is still set on the device at this point; the leak check in TearDown comes after
    // the device is closed.
    for (IDirect3DSurface8* s : {target, level, small, big}) s->Release();
    texture->Release();
    plain->Release();
}

TEST_P(DeviceRules, CreationNeedsOneVertexProcessingMode) {
    D3DPRESENT_PARAMETERS p = owner.params;
    IDirect3DDevice8* other = nullptr;
    // No mode at all, two modes at once, and a pure device with software processing. Pure needs
    // the hardware mode, as the accepted creation below shows.
    const DWORD refused[] = {0, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING,
                             D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    for (DWORD flags : refused) {
        EXPECT_EQ(owner.d3d->CreateDevice(0, D3DDEVTYPE_HAL, owner.window, flags, &p, &other), D3DERR_INVALIDCALL)
            << flags;
        EXPECT_EQ(other, nullptr);
    }
    // The fixture's device is still open on the same window, so this also requires a second device
    // beside it to be accepted.
    ASSERT_EQ(owner.d3d->CreateDevice(0, D3DDEVTYPE_HAL, owner.window,
                                      D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &other),
              S_OK);
    other->Release();
}

TEST_P(DeviceRules, DisplayModeIsTheDesktopsOrTheListedFullScreenMode) {
    D3DDISPLAYMODE mode{}, desktop{}, listed{};
    ASSERT_EQ(dev->GetDisplayMode(&mode), S_OK);
    ASSERT_EQ(owner.d3d->GetAdapterDisplayMode(0, &desktop), S_OK);
    // The structure is four fields of four bytes with no padding, so comparing the bytes compares
    // size, rate and format together.
    EXPECT_EQ(std::memcmp(&mode, &desktop, sizeof mode), 0) << "windowed: the desktop's mode";
    // Mode 0 is read next, so an empty list has to stop the test here.
    ASSERT_GT(owner.d3d->GetAdapterModeCount(0), 0u);
    ASSERT_EQ(owner.d3d->EnumAdapterModes(0, 0, &listed), S_OK);
    // Only the fields that differ in full screen are replaced; the size and format come from a
    // listed mode.
    D3DPRESENT_PARAMETERS full = owner.params;
    full.Windowed = FALSE;
    full.BackBufferWidth = listed.Width;
    full.BackBufferHeight = listed.Height;
    full.BackBufferFormat = listed.Format;
    // Zero leaves the rate to the device, and the mode read back must then give the listed mode's
    // real rate, not this zero.
    full.FullScreen_RefreshRateInHz = 0;
    ASSERT_EQ(dev->Reset(&full), S_OK);
    ASSERT_EQ(dev->GetDisplayMode(&mode), S_OK);
    EXPECT_EQ(mode.Width, listed.Width);
    EXPECT_EQ(mode.Format, listed.Format);
    EXPECT_EQ(mode.RefreshRate, listed.RefreshRate) << "the rate of the mode the device runs at";
    // Returns to the windowed parameters the device was opened with, which also checks the way
    // back from full screen.
    D3DPRESENT_PARAMETERS back = owner.params;
    EXPECT_EQ(dev->Reset(&back), S_OK);
}

// Runs each test above once for each backend, with the backend's name as the ending of the test's
// name, so a failure shows at once which of the two departs from the rule.
INSTANTIATE_TEST_SUITE_P(Backends, DeviceRules,
                         ::testing::Values(Backend{"null", &createNullDirect3D8}, Backend{"gl", &createGLDirect3D8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
