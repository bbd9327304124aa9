// GLSL 3.30 programs of the fixed-function pipeline, generated for a pipeline key. Uniform
// arrays: uT (transforms), uL (lighting), uP (pixel), laid out as pipeline_key.h says.
#pragma once
#include <string>

#include "platform/d3d/pipeline_key.h"

namespace glb {

using pipeline::kMaxLights;
using pipeline::kStages;
using pipeline::PipelineKey;
using pipeline::PipelineKeyHash;
using pipeline::StageKey;
using pipeline::TexSource;
namespace uniforms = pipeline::uniforms;

std::string vertexShaderSource(const PipelineKey& key);
std::string fragmentShaderSource(const PipelineKey& key);

}  // namespace glb
