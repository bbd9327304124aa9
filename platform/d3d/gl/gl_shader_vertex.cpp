// Vertex program of the fixed-function pipeline: transformation (or screen pixels for
// pre-transformed vertices), per-vertex lighting in camera space, texture-coordinate
// generation and transforms, and the fog distance.
#include <string>

#include "platform/d3d/gl/gl_api.h"
#include "platform/d3d/gl/gl_shaders.h"

namespace glb {

namespace {

// Picks a vertex colour for source 1 or 2; for other values it returns the material uniform's
// name, so the choice costs nothing in the shader.
const char* materialColour(std::uint8_t source, const char* material) {
    if (source == 1) return "aDiffuse";
    if (source == 2) return "aSpecular";
    return material;
}

// Emits the light loop and writes vDiffuse and vSpecular. It reads V and N, so they must already
// be in camera space. uL[0] to uL[3] are the material's diffuse, ambient, specular and emissive
// colours, uL[4] is the global ambient and uL[5].x the specular power.
void emitLighting(std::string& s, const PipelineKey& k) {
    s += "  vec4 md = ";
    s += materialColour(k.diffuseSource, "uL[0]");
    s += ";\n  vec4 ma = ";
    s += materialColour(k.ambientSource, "uL[1]");
    s += ";\n  vec4 ms = ";
    s += materialColour(k.specularSource, "uL[2]");
    s += ";\n  vec4 me = ";
    s += materialColour(k.emissiveSource, "uL[3]");
    // Each light takes seven vectors from uL[6] on, so light 1 starts at uL[13]. The type is a
    // float, compared half way between whole values: above 2.5 is directional, above 1.5 a spot,
    // the rest point lights. A vertex out of range skips the light entirely, ambient included.
    // Between the cone cosines a spot fades: with cp 0.5, ct 0.9, rho 0.7 and falloff 1, k is
    // scaled by 0.2 / 0.4 = 0.5.
    s += ";\n"
         "  vec3 amb = uL[4].rgb, dif = vec3(0.0), spe = vec3(0.0);\n"
         "  for (int i = 0; i < LIGHTS; ++i) {\n"
         "    int b = 6 + 7 * i;\n"
         "    float type = uL[b + 3].w;\n"
         "    vec3 L; float k = 1.0;\n"
         "    if (type > 2.5) {\n"
         "      L = -uL[b + 4].xyz;\n"
         "    } else {\n"
         "      vec3 D = uL[b + 3].xyz - V;\n"
         "      float d = length(D);\n"
         "      if (d > uL[b + 4].w) continue;\n"
         "      L = d > 0.0 ? D / d : vec3(0.0);\n"
         "      vec3 at = uL[b + 5].xyz;\n"
         "      float den = at.x + at.y * d + at.z * d * d;\n"
         "      k = den > 0.0 ? 1.0 / den : 1.0;\n"
         "      if (type > 1.5) {\n"
         "        float rho = dot(-L, uL[b + 4].xyz);\n"
         "        float ct = uL[b + 6].x, cp = uL[b + 6].y;\n"
         "        if (rho <= cp) k = 0.0;\n"
         "        else if (rho <= ct) k *= pow((rho - cp) / max(ct - cp, 1e-6), uL[b + 5].w);\n"
         "      }\n"
         "    }\n"
         "    amb += k * uL[b + 2].rgb;\n"
         "    float nl = max(dot(N, L), 0.0);\n"
         "    dif += k * nl * uL[b].rgb;\n";
    // A local viewer uses the direction from the vertex to the eye; otherwise the eye direction is
    // a constant -z, as the camera looks along +z. The test on nh keeps pow() away from a zero
    // base, which GLSL leaves undefined for a zero power.
    if (k.specular) {
        s += k.localViewer ? "    vec3 H = normalize(normalize(-V) + L);\n"
                           : "    vec3 H = normalize(vec3(0.0, 0.0, -1.0) + L);\n";
        s += "    float nh = max(dot(N, H), 0.0);\n"
             "    if (nh > 0.0) spe += k * pow(nh, uL[5].x) * uL[b + 1].rgb;\n";
    }
    // Alpha comes from the chosen diffuse and specular sources; lights change only rgb.
    s += "  }\n"
         "  vDiffuse = vec4(clamp(me.rgb + ma.rgb * amb + md.rgb * dif, 0.0, 1.0), md.a);\n"
         "  vSpecular = vec4(clamp(ms.rgb * spe, 0.0, 1.0), ms.a);\n";
}

// Writes the stage's vTex output on every path, because the fragment program declares it either
// way.
void emitTexCoord(std::string& s, const PipelineKey& k, int stage) {
    const StageKey& st = k.stages[stage];
    const std::string n = std::to_string(stage);
    if (!st.hasTexture) {
        s += "  vTex" + n + " = vec2(0.0);\n";
        return;
    }
    s += "  vec4 tc" + n + " = ";
    switch (st.texSource) {
        case TexSource::Vertex: s += "vec4(aTex0, 0.0, 1.0);\n"; break;
        case TexSource::Zero: s += "vec4(0.0, 0.0, 0.0, 1.0);\n"; break;
        case TexSource::CameraNormal: s += "vec4(N, 1.0);\n"; break;
        case TexSource::CameraPosition: s += "vec4(V, 1.0);\n"; break;
        case TexSource::Reflection: s += "vec4(reflect(normalize(V), N), 1.0);\n"; break;
    }
    // mat4() takes its arguments as columns, so the four uT vectors act as the rows of a
    // row-vector matrix. A vertex coordinate enters as (u, v, 0, 1), so its offset comes from the
    // fourth vector.
    if (st.transformCount > 0) {
        const int m = stage == 0 ? uniforms::kTexture0 : uniforms::kTexture1;
        auto row = [&](int r) { return "uT[" + std::to_string(m + r) + "]"; };
        s += "  tc" + n + " = mat4(" + row(0) + ", " + row(1) + ", " + row(2) + ", " + row(3) + ") * tc" + n + ";\n";
        if (st.projected) {
            // Indexed by transformCount, which must not exceed 4: a count of 3 divides by z, so
            // (2, 4, 2) becomes (1, 2).
            const char* comp[] = {"x", "x", "y", "z", "w"};
            s += "  tc" + n + ".xy /= tc" + n + "." + comp[st.transformCount] + ";\n";
        }
    }
    s += "  vTex" + n + " = tc" + n + ".xy;\n";
}

// Tells whether lighting or a textured stage will read N; if not, the normal transform is left out
// and N stays zero.
bool needsNormal(const PipelineKey& k) {
    if (k.lighting) return true;
    for (int i = 0; i < k.stageCount; ++i) {
        TexSource t = k.stages[i].texSource;
        if (k.stages[i].hasTexture && (t == TexSource::CameraNormal || t == TexSource::Reflection)) return true;
    }
    return false;
}

// Assigns s rather than appending, so it must run before the other emitters. uP is also declared
// by the fragment program, and the two sizes must agree for the program to link.
void emitHeader(std::string& s, const PipelineKey& k) {
    const char* q = k.flat ? "flat " : "";
    s = api::kShaderHeader;
    s += "#define LIGHTS " + std::to_string(int(k.lightCount)) + "\n";
    s += "layout(location = 0) in vec4 aPos;\n"
         "layout(location = 1) in vec3 aNormal;\n" + std::string(api::kVertexColorInputs) +
         "layout(location = 4) in vec2 aTex0;\n"
         "uniform vec4 uT[" + std::to_string(uniforms::kTransformCount) + "];\n"
         "uniform vec4 uL[" + std::to_string(uniforms::kLightingCount) + "];\n"
         "uniform vec4 uP[" + std::to_string(uniforms::kPixelCount) + "];\n";
    s += std::string(q) + "out vec4 vDiffuse;\n" + q + "out vec4 vSpecular;\n";
    s += "out vec2 vTex0;\nout vec2 vTex1;\nout float vFog;\n";
}

// Decides what vFog carries, which must agree with how fragmentShaderSource reads it: a raw depth
// for per-pixel fog, otherwise a finished factor.
void emitFog(std::string& s, const PipelineKey& k) {
    if (!k.fogMode) {
        s += "  vFog = 1.0;\n";
        return;
    }
    if (k.fogPerPixel) {
        s += "  vFog = eyeDepth;\n";  // the factor is computed per pixel from this depth
        return;
    }
    // Range fog measures the true distance to the eye: V = (3, 0, 4) gives 5, where plain depth
    // gives 4.
    s += k.fogRange ? "  float fd = length(V);\n" : "  float fd = eyeDepth;\n";
    if (k.fogMode == D3DFOG_LINEAR)
        s += "  float span = uP[2].y - uP[2].x;\n"
             "  vFog = clamp(span != 0.0 ? (uP[2].y - fd) / span : (fd < uP[2].y ? 1.0 : 0.0), 0.0, 1.0);\n";
    else if (k.fogMode == D3DFOG_EXP)
        s += "  vFog = clamp(exp(-uP[2].z * fd), 0.0, 1.0);\n";
    else
        s += "  vFog = clamp(exp(-(uP[2].z * fd) * (uP[2].z * fd)), 0.0, 1.0);\n";
}

}  // namespace

// The order of the emitters matters: V, N and eyeDepth are set first because lighting, texture
// coordinates and fog read them.
std::string vertexShaderSource(const PipelineKey& k) {
    std::string s;
    emitHeader(s, k);
    s += "void main() {\n  vec4 clip; vec3 V = vec3(0.0); vec3 N = vec3(0.0); float eyeDepth;\n";
    // uT[19] holds the viewport's x, y, width and height, and uT[20].zw its depth range. In a 640
    // wide viewport at 0, x = 320 gives ndc 0. An rhw of 0.5 gives w = 2, which also serves as the
    // fog depth; an rhw of zero or less falls back to w = 1.
    if (k.pretransformed) {
        // Screen pixels back to the platform's clip space; w = 1/rhw keeps interpolation
        // perspective-correct.
        s += "  float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;\n"
             "  vec2 ndc = vec2((aPos.x - uT[19].x) / uT[19].z * 2.0 - 1.0,\n"
             "                  1.0 - (aPos.y - uT[19].y) / uT[19].w * 2.0);\n"
             "  float range = uT[20].w - uT[20].z;\n"
             "  float z = range != 0.0 ? (aPos.z - uT[20].z) / range : aPos.z;\n"
             "  clip = vec4(ndc * w, z * w, w);\n"
             "  eyeDepth = w;\n";
    } else {
        s += "  vec4 p = vec4(aPos.xyz, 1.0);\n"
             "  clip = mat4(uT[0], uT[1], uT[2], uT[3]) * p;\n"
             "  V = (mat4(uT[4], uT[5], uT[6], uT[7]) * p).xyz;\n"
             "  eyeDepth = V.z;\n";
        // Normals have their own matrix in uT[8] to uT[10]. The length test keeps a zero normal
        // from being divided by zero.
        if (needsNormal(k) && k.hasNormal) {
            s += "  N = mat3(uT[8].xyz, uT[9].xyz, uT[10].xyz) * aNormal;\n";
            if (k.normalize) s += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
        }
    }
    if (k.lighting) emitLighting(s, k);
    else s += "  vDiffuse = aDiffuse;\n  vSpecular = aSpecular;\n";
    // Stages beyond stageCount still get a value, since both outputs are declared whatever the key
    // says.
    for (int i = 0; i < kStages; ++i) {
        if (i < k.stageCount) emitTexCoord(s, k, i);
        else s += "  vTex" + std::to_string(i) + " = vec2(0.0);\n";
    }
    emitFog(s, k);
    // Pixel centres: the platform puts them on integer coordinates, GL half a pixel further;
    // and every render target is stored top row first, so y is flipped.
    s += "  gl_Position = vec4(clip.x + clip.w * uT[20].x, -clip.y + clip.w * uT[20].y, ";
    // Without clip control GL expects depth from -w to w, so the platform's 0 to w is stretched: z
    // = 0 becomes -w and z = w stays w. The pixel offset above is multiplied by w so that it
    // survives the perspective divide unchanged.
    s += k.clipControl ? "clip.z" : "2.0 * clip.z - clip.w";
    s += ", clip.w);\n}\n";
    return s;
}

}  // namespace glb
