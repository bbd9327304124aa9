// The numbers of the fixed-function pipeline, packed into the shader's uniform arrays
// (vec4 units, see pipeline_key.h): derived matrices, lights in camera space, fog values.
#pragma once
#include "platform/d3d/pipeline_key.h"

namespace pipeline {

void packTransforms(const D3DDeviceState& s, float out[uniforms::kTransformCount * 4]);
void packLighting(const D3DDeviceState& s, float out[uniforms::kLightingCount * 4]);
void packPixel(const D3DDeviceState& s, float out[uniforms::kPixelCount * 4]);

// Row-vector matrix helpers with the platform's conventions.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b);
// Inverse transpose of the upper 3x3 (zero if singular), for normals.
void normalMatrix(const D3DMATRIX& m, float out[3][3]);

}  // namespace pipeline
