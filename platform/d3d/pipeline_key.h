// The fixed-function pipeline as a backend sees it: a key that captures every state that
// changes a generated program's code (vertex layout, lighting switches, stage operations,
// fog and alpha-test modes), and the layout of the uniform arrays that carry the values
// that only change numbers (matrices, colours, fog distances, the alpha reference).
// Backend-neutral: a backend generates its programs from the key and fills the arrays
// with uniform_pack.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/d3d/device_state.h"

namespace pipeline {

constexpr int kStages = 2;  // texture stages the pipeline computes
constexpr int kMaxLights = 8;

// Texture-coordinate sources of a stage.
enum class TexSource : std::uint8_t { Vertex, Zero, CameraNormal, CameraPosition, Reflection };

struct StageKey {
    std::uint8_t colorOp, colorArg1, colorArg2;
    std::uint8_t alphaOp, alphaArg1, alphaArg2;
    TexSource texSource;
    std::uint8_t transformCount;  // 0: coordinates used as they are; 1..4: through the texture matrix
    std::uint8_t projected;
    std::uint8_t hasTexture;
    std::uint8_t pad[2];
};

struct PipelineKey {
    std::uint8_t pretransformed, hasNormal, hasDiffuse, hasSpecular, hasTexCoord;
    std::uint8_t lighting, lightCount, specular, normalize, localViewer;
    std::uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;  // 0 material, 1 diffuse, 2 specular
    std::uint8_t flat;
    std::uint8_t fogMode;      // D3DFOG_*
    std::uint8_t fogPerPixel;  // table fog: per pixel on eye depth; else per vertex
    std::uint8_t fogRange;     // per-vertex fog on the distance to the eye
    std::uint8_t alphaFunc;    // 0: no alpha test, else D3DCMP_*
    std::uint8_t stageCount;   // stages before the first disabled one
    std::uint8_t clipControl;  // depth 0..1 given by GL; else remapped in the shader
    std::uint8_t pad[3];
    StageKey stages[kStages];

    bool operator==(const PipelineKey& o) const;
};
static_assert(sizeof(PipelineKey) % 4 == 0, "keys are hashed as whole words");

struct PipelineKeyHash {
    std::size_t operator()(const PipelineKey& k) const;
};

// The key for drawing vertices of format `fvf` with `state`; `textureBound` says which
// stages have a texture.
PipelineKey buildPipelineKey(const D3DDeviceState& state, DWORD fvf, const bool textureBound[kStages],
                             bool clipControl);

// Sizes and slots of the uniform arrays, in vec4s.
namespace uniforms {
constexpr int kTransformCount = 21;
constexpr int kWvp = 0, kWorldView = 4, kNormal = 8, kTexture0 = 11, kTexture1 = 15, kViewport = 19,
              kViewportExtra = 20;
constexpr int kLightingCount = 6 + 7 * kMaxLights;
constexpr int kMatDiffuse = 0, kMatAmbient = 1, kMatSpecular = 2, kMatEmissive = 3, kAmbient = 4, kPower = 5,
              kLights = 6, kLightStride = 7;
constexpr int kPixelCount = 3;
constexpr int kTextureFactor = 0, kFogColor = 1, kFogParams = 2;
}  // namespace uniforms

}  // namespace pipeline
