// Fragment program of the fixed-function pipeline: the texture stage cascade, the specular
// add, fog and the alpha test, in the platform's order.
#include <string>

#include "platform/d3d/gl/gl_api.h"
#include "platform/d3d/gl/gl_shaders.h"

namespace glb {

namespace {

// Builds the GLSL expression for one stage argument. Alpha replication is applied before the
// complement, and the swizzle comes last: texture with both flags in stage 1 gives "(vec4(1.0) -
// vec4((tex1).a)).rgb".
std::string argument(std::uint8_t a, int stage, bool alpha) {
    std::string v;
    switch (a & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: v = "diffuse"; break;
        case D3DTA_TEXTURE: v = "tex" + std::to_string(stage); break;
        case D3DTA_TFACTOR: v = "uP[0]"; break;
        case D3DTA_SPECULAR: v = "specular"; break;
        case D3DTA_TEMP: v = "vec4(0.0)"; break;
        default: v = "current"; break;
    }
    v = "(" + v + ")";
    if (a & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
    if (a & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
    return v + (alpha ? ".a" : ".rgb");
}

// Combines two argument() strings, which are self-contained and need no brackets. The result is
// not bracketed, so it must be used as a whole initialiser, as emitStage does. The mix() forms put
// a2 first, so a factor of 1 yields a1. ADDSMOOTH of 0.5 and 0.5 gives 0.5 + 0.5 - 0.25 = 0.75. An
// operation not listed passes current through.
std::string operation(std::uint8_t op, const std::string& a1, const std::string& a2, int stage, bool alpha) {
    const std::string t = "tex" + std::to_string(stage);
    const std::string one = alpha ? "1.0" : "vec3(1.0)";
    switch (op) {
        case D3DTOP_SELECTARG1: return a1;
        case D3DTOP_SELECTARG2: return a2;
        case D3DTOP_MODULATE: return a1 + " * " + a2;
        case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
        case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
        case D3DTOP_ADD: return a1 + " + " + a2;
        case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
        case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
        case D3DTOP_SUBTRACT: return a1 + " - " + a2;
        case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
        case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
        case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uP[0].a)";
        case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
        case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
        default: return alpha ? "current.a" : "current.rgb";
    }
}

// Emits one stage. Colour and alpha are both computed before current is assigned, so the alpha
// expression still sees the previous stage's result. The inner braces let each stage reuse the
// names c and a. Clamping per stage matters: MODULATE2X of 0.8 and 0.8 gives 1.28, which the next
// stage must read as 1.0.
void emitStage(std::string& s, const StageKey& st, int i) {
    const std::string n = std::to_string(i);
    s += "  vec4 tex" + n + " = ";
    // A stage without a texture reads opaque white, so modulating by it leaves the other argument
    // unchanged.
    s += st.hasTexture ? "texture(uTex" + n + ", vTex" + n + ");\n" : "vec4(1.0);\n";
    std::string c = operation(st.colorOp, argument(st.colorArg1, i, false), argument(st.colorArg2, i, false), i, false);
    // A disabled alpha operation keeps the incoming alpha while the colour operation still runs.
    std::string a = st.alphaOp == D3DTOP_DISABLE
                        ? std::string("current.a")
                        : operation(st.alphaOp, argument(st.alphaArg1, i, true), argument(st.alphaArg2, i, true), i, true);
    s += "  { vec3 c = " + c + ";\n    float a = " + a + ";\n";
    s += "    current = clamp(vec4(c, a), 0.0, 1.0); }\n";
}

// The returned text refers to shader variables a and ref, which the caller must have declared.
// Values not listed count as a test that passes.
const char* comparison(std::uint8_t func) {
    switch (func) {
        case D3DCMP_NEVER: return "false";
        case D3DCMP_LESS: return "a < ref";
        case D3DCMP_EQUAL: return "a == ref";
        case D3DCMP_LESSEQUAL: return "a <= ref";
        case D3DCMP_GREATER: return "a > ref";
        case D3DCMP_NOTEQUAL: return "a != ref";
        case D3DCMP_GREATEREQUAL: return "a >= ref";
        default: return "true";
    }
}

}  // namespace

// The inputs must match the outputs of the vertex program, including the flat qualifier, so both
// generators derive them from the same key. The stages read uP[0] as the texture factor; uP[1] is
// the fog colour, and uP[2] holds fog start, end, density and the alpha reference.
std::string fragmentShaderSource(const PipelineKey& k) {
    const char* q = k.flat ? "flat " : "";
    std::string s = api::kShaderHeader;
    s += std::string(q) + "in vec4 vDiffuse;\n" + q + "in vec4 vSpecular;\n";
    s += "in vec2 vTex0;\nin vec2 vTex1;\nin float vFog;\n"
         "uniform sampler2D uTex0;\nuniform sampler2D uTex1;\n"
         "uniform vec4 uP[" + std::to_string(uniforms::kPixelCount) + "];\n"
         "out vec4 fragColor;\n"
         "void main() {\n"
         "  vec4 diffuse = vDiffuse, specular = vSpecular, current = diffuse;\n";
    for (int i = 0; i < k.stageCount; ++i) emitStage(s, k.stages[i], i);
    // Added once after all stages, and to rgb only, so the alpha test sees the stages' own alpha.
    if (k.specular) s += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (k.fogMode) {
        // Here vFog is a distance; in the other branch it is already the factor. For linear fog
        // from 10 to 50, a distance of 20 gives (50 - 20) / 40 = 0.75. A zero span becomes a step
        // at the end distance instead of a division by zero.
        if (k.fogPerPixel) {
            s += "  float d = vFog, f;\n";
            if (k.fogMode == D3DFOG_LINEAR)
                s += "  float span = uP[2].y - uP[2].x;\n"
                     "  f = span != 0.0 ? (uP[2].y - d) / span : (d < uP[2].y ? 1.0 : 0.0);\n";
            else if (k.fogMode == D3DFOG_EXP) s += "  f = exp(-uP[2].z * d);\n";
            else s += "  f = exp(-(uP[2].z * d) * (uP[2].z * d));\n";
            s += "  f = clamp(f, 0.0, 1.0);\n";
        } else {
            s += "  float f = clamp(vFog, 0.0, 1.0);\n";
        }
        // A factor of 1 keeps the pixel's colour and 0 gives pure fog; alpha is left alone.
        s += "  current.rgb = mix(uP[1].rgb, current.rgb, f);\n";
    }
    // Zero means no test is emitted. Otherwise alpha 0.5 becomes floor(127.5 + 0.5) = 128, so
    // uP[2].w must be on the 0 to 255 scale for the comparison to make sense.
    if (k.alphaFunc) {
        // The platform compares the alpha as a byte with the reference.
        s += "  float a = floor(current.a * 255.0 + 0.5), ref = uP[2].w;\n";
        s += std::string("  if (!(") + comparison(k.alphaFunc) + ")) discard;\n";
    }
    s += "  fragColor = current;\n}\n";
    return s;
}

}  // namespace glb
