// Transformed and lit vertices: lighting as the platform defines it, and fog. The scene is a
// quad at camera depth 5 filling the 90-degree view, facing the camera. Its four corners are
// symmetric about the view axis, so every corner gets the same lighting and the quad is one
// colour: the expected values below are the per-vertex formulas at a corner (5, 5, 5).
#include <cmath>

#include "tests/gl/gl_fixture.h"

namespace {

constexpr float kPi = 3.14159265f;

// Sets the camera at the origin looking along +z, with lighting on, no global ambient and no light
// enabled. The material's three parts differ, so a wrong term shows up in the colour: emissive
// gives red 0.1 on its own, and diffuse has a different value in each of red, green and blue.
class Lit : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        D3DMATRIX id = identity(), proj = perspective(kPi / 2, 1.0f, 1.0f, 100.0f);
        dev->SetTransform(D3DTS_WORLD, &id);
        dev->SetTransform(D3DTS_VIEW, &id);
        dev->SetTransform(D3DTS_PROJECTION, &proj);
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetRenderState(D3DRS_AMBIENT, 0);
        dev->SetVertexShader(kFvfLit);
        material = D3DMATERIAL8{};
        material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
        material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
        material.Emissive = {0.1f, 0.0f, 0.0f, 0.0f};
        dev->SetMaterial(&material);
    }
    // The normal points along -z, back at the camera. The default depth of 5 makes the corners at
    // x and y of 5 meet the edges of the view. It begins its own scene, so it must not be called
    // inside another.
    void quad(float z = 5.0f, D3DVECTOR n = {0, 0, -1}) {
        const LitVertex v[4] = {{-5, 5, z, n.x, n.y, n.z, 0, 0},
                                {5, 5, z, n.x, n.y, n.z, 1, 0},
                                {-5, -5, z, n.x, n.y, n.z, 0, 1},
                                {5, -5, z, n.x, n.y, n.z, 1, 1}};
        ASSERT_EQ(dev->BeginScene(), S_OK);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), S_OK);
        dev->EndScene();
    }
    // Uses index 0 each time, so a second call in a test replaces the first light and does not add
    // to it.
    void light(const D3DLIGHT8& l) {
        ASSERT_EQ(dev->SetLight(0, &l), S_OK);
        ASSERT_EQ(dev->LightEnable(0, TRUE), S_OK);
    }
    static D3DLIGHT8 pointAtEye(float range) {
        D3DLIGHT8 l{};
        l.Type = D3DLIGHT_POINT;
        l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        l.Range = range;
        // The constant and quadratic terms stay zero, so the attenuation is 1 / (0.1 * distance).
        // The position stays at the origin, where the eye is.
        l.Attenuation1 = 0.1f;
        return l;
    }
    D3DMATERIAL8 material{};
};

const float kCornerDistance = std::sqrt(75.0f);       // |(5, 5, 5)|
const float kCornerCos = 5.0f / std::sqrt(75.0f);     // N.L and the spot's rho at a corner

}  // namespace

TEST_F(Lit, DirectionalLightWithMaterialAndGlobalAmbient) {
    clear(0xFF000000);
    dev->SetRenderState(D3DRS_AMBIENT, 0x00404040);
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1.0f, 0.5f, 0.5f, 1.0f};
    l.Ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    l.Direction = {0.0f, 0.0f, 2.0f};  // normalised by the device: L = (0, 0, -1), N.L = 1
    light(l);
    quad();
    // 64 / 255 + 0.1 is about 0.351. Red is then 0.1 + 0.2 * 0.351 + 0.5 = 0.670, and green 0.070
    // + 0.125 = 0.195.
    const float ga = 64 / 255.0f + 0.1f;  // global ambient + light ambient
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.2f * ga + 0.5f * 1.0f, 0.2f * ga + 0.25f * 0.5f,
                           0.2f * ga + 1.0f * 0.5f, 1.0f));
}

TEST_F(Lit, PointLightAttenuatesWithDistanceAndStopsAtItsRange) {
    clear(0xFF000000);
    light(pointAtEye(100.0f));
    quad();
    const float k = 1.0f / (0.1f * kCornerDistance) * kCornerCos;  // attenuation x N.L = 2/3
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.5f * k, 0.25f * k, 1.0f * k, 1.0f));

    light(pointAtEye(8.0f));  // every corner is 8.66 away
    // No clear is needed between the two draws: depth testing is off, so the second quad covers
    // the first. Beyond the range the light adds nothing and the emissive red of 0.1 remains.
    quad();
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f, 0.0f, 0.0f, 1.0f));
}

struct SpotCase {
    const char* name;
    float thetaDeg, phiDeg;
    float factor;  // spot factor at a corner, from rho = 0.57735
};

class Spot : public Lit, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(Spot, ConeFactorFollowsThetaAndPhi) {
    const SpotCase& c = GetParam();
    clear(0xFF000000);
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_SPOT;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    l.Range = 100.0f;
    // A constant attenuation of 1 takes distance out of the result, so the cone factor and N.L
    // alone decide the brightness.
    l.Attenuation0 = 1.0f;
    l.Falloff = 1.0f;
    // Theta and Phi are full cone angles in radians. The device compares rho with the cosines of
    // their halves.
    l.Theta = c.thetaDeg * kPi / 180.0f;
    l.Phi = c.phiDeg * kPi / 180.0f;
    light(l);
    quad();
    const float k = c.factor * kCornerCos;
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.5f * k, 0.25f * k, 1.0f * k, 1.0f));
}

// A corner lies 54.7 degrees off the axis. Half of 120 is 60 degrees, so the first case is inside
// the inner cone; half of 90 is 45, so the second is outside the outer one. The third falls
// between 30 and 70 degrees and gets 0.2353 / 0.5240 = 0.449.
INSTANTIATE_TEST_SUITE_P(
    Cone, Spot,
    ::testing::Values(SpotCase{"insideInnerCone", 120.0f, 150.0f, 1.0f},
                      SpotCase{"outsideOuterCone", 60.0f, 90.0f, 0.0f},
                      // ((0.57735 - cos 70) / (cos 30 - cos 70)) ^ 1
                      SpotCase{"betweenCones", 60.0f, 140.0f, (0.57735f - 0.34202f) / (0.86603f - 0.34202f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lit, LocalViewerSpecularIsAddedOnlyWhenEnabled) {
    // Diffuse, ambient and emissive are zero, so whatever colour appears must be specular.
    material.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    material.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material.Specular = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Power = 10.0f;
    dev->SetMaterial(&material);
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    light(l);
    clear(0xFF000000);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    quad();
    // H = normalise(normalise(-V) + L) at (5, 5, 5): normalise((-0.577, -0.577, -1.577)).
    const float hz = 1.57735f / std::sqrt(0.57735f * 0.57735f * 2 + 1.57735f * 1.57735f);
    // hz is about 0.888, and its tenth power about 0.305, so red is expected near 78 of 255. The x
    // and y parts enter as squares, which is why the four corners agree.
    const float s = std::pow(hz, 10.0f);
    EXPECT_TRUE(colourNear(pixel(32, 32), 1.0f * s, 0.5f * s, 0.25f * s, 1.0f));
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    quad();
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(Lit, NormalsScaledByTheWorldAreRenormalisedOnlyWhenAsked) {
    D3DMATRIX world = identity();
    world.m[2][2] = 2.0f;  // the quad at z 2.5 lands at 5; normals shrink to half length
    dev->SetTransform(D3DTS_WORLD, &world);
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    light(l);
    clear(0xFF000000);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    quad(2.5f);
    // The halved normal makes N.L 0.5, so red is 0.1 + 0.25 = 0.35. With normalising on, N.L is 1
    // again and red rises to 0.6.
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.5f * 0.5f, 0.25f * 0.5f, 1.0f * 0.5f, 1.0f));
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    quad(2.5f);
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.5f, 0.25f, 1.0f, 1.0f));
}

TEST_F(Lit, WithoutLightsOnlyEmissiveAndAmbientRemain) {
    clear(0xFF000000);
    // Red is full, green 128 / 255 and blue zero. Each is scaled by the material's ambient of 0.2,
    // giving (0.2, 0.1, 0), and emissive adds 0.1 to red.
    dev->SetRenderState(D3DRS_AMBIENT, 0x00FF8000);
    quad();
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.2f, 0.2f * 128 / 255.0f, 0.0f, 1.0f));
}

struct FogCase {
    const char* name;
    DWORD tableMode, vertexMode, range;
    float f;  // fog factor: colour = f * colour + (1 - f) * fog colour
};

class Fog : public Lit, public ::testing::WithParamInterface<FogCase> {};

TEST_P(Fog, LinearFogAtDepthFive) {
    const FogCase& c = GetParam();
    clear(0xFF000000);
    dev->SetRenderState(D3DRS_AMBIENT, 0x00FFFFFF);  // quad colour: emissive + ambient = (0.3, 0.2, 0.2)
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
    // Render states carry a DWORD, so the float's bits are passed unchanged. A plain conversion
    // would send the integer 2, which read as a float is almost zero.
    dev->SetRenderState(D3DRS_FOGSTART, floatBits(2.0f));
    dev->SetRenderState(D3DRS_FOGEND, floatBits(8.0f));
    dev->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode);
    dev->SetRenderState(D3DRS_RANGEFOGENABLE, c.range);
    quad();
    // With a factor of 0.5 the colour is (0.15, 0.1, 0.6): the fog is pure blue, so its share goes
    // to blue alone. Alpha stays 1 although the fog colour's alpha is 0.
    EXPECT_TRUE(colourNear(pixel(32, 32), c.f * 0.3f, c.f * 0.2f, c.f * 0.2f + (1 - c.f), 1.0f));
}

// The linear factor is (end - distance) / (end - start). Depth 5 gives 3 / 6 = 0.5, while range
// 8.66 gives about -0.11, which is clamped to 0 and leaves pure fog colour.
INSTANTIATE_TEST_SUITE_P(
    Modes, Fog,
    ::testing::Values(FogCase{"tablePerPixelDepth", D3DFOG_LINEAR, D3DFOG_NONE, FALSE, (8.0f - 5.0f) / 6.0f},
                      // Table fog is per pixel on depth: the range state changes nothing.
                      FogCase{"tableIgnoresRange", D3DFOG_LINEAR, D3DFOG_NONE, TRUE, (8.0f - 5.0f) / 6.0f},
                      FogCase{"vertexDepth", D3DFOG_NONE, D3DFOG_LINEAR, FALSE, (8.0f - 5.0f) / 6.0f},
                      // Per-vertex range fog: every corner is 8.66 from the eye, past the end.
                      FogCase{"vertexRange", D3DFOG_NONE, D3DFOG_LINEAR, TRUE, 0.0f},
                      FogCase{"noModeNoFog", D3DFOG_NONE, D3DFOG_NONE, FALSE, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lit, EnabledLightsAddUpWhateverTheirIndices) {
    clear(0xFF000000);
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Direction = {0.0f, 0.0f, 1.0f};
    l.Diffuse = {0.25f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetLight(2, &l), S_OK);
    // The same struct is refilled for the next light. The sum expected below holds because
    // SetLight took the earlier values when it was called.
    l.Diffuse = {0.5f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetLight(9, &l), S_OK);
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_EQ(dev->SetLight(4, &l), S_OK);  // set but never enabled
    dev->LightEnable(2, TRUE);
    dev->LightEnable(9, TRUE);
    quad();
    // Lights 2 and 9 add up to 0.75 red, so red is 0.1 + 0.375 = 0.475. White light 4 would show
    // in green and blue if it counted. With light 9 off, red falls to 0.225.
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.5f * 0.75f, 0.0f, 0.0f, 1.0f));
    dev->LightEnable(9, FALSE);
    quad();
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.5f * 0.25f, 0.0f, 0.0f, 1.0f));
}

TEST_F(Lit, VertexColourStandsInForTheMaterialWhenTheSourceSaysSo) {
    // The fields follow the order that the vertex format fixes: position, normal, diffuse. quad()
    // sends LitVertex, which has no colour, so this test draws for itself.
    struct ColouredVertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse;
    };
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Direction = {0.0f, 0.0f, 1.0f};
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light(l);
    const D3DCOLOR c = 0x8000FF00;
    const ColouredVertex v[4] = {{-5, 5, 5, 0, 0, -1, c}, {5, 5, 5, 0, 0, -1, c}, {-5, -5, 5, 0, 0, -1, c},
                                 {5, -5, 5, 0, 0, -1, c}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, 1);  // colour 1: the vertex diffuse
    clear(0xFF000000);
    ASSERT_EQ(dev->BeginScene(), S_OK);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColouredVertex));
    dev->EndScene();
    // The vertex colour replaces the diffuse material alone: green and the alpha of 0x80 come from
    // the vertex, while the red 0.1 is still the material's emissive.
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f, 1.0f, 0.0f, 128 / 255.0f));
    dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);  // the material again
    ASSERT_EQ(dev->BeginScene(), S_OK);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColouredVertex));
    dev->EndScene();
    EXPECT_TRUE(colourNear(pixel(32, 32), 0.1f + 0.5f, 0.25f, 1.0f, 1.0f));
}
