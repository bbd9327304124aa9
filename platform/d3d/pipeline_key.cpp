/*
 * Boils device state and a vertex format down to a small block of bytes that can serve as a lookup
 * key. buildPipelineKey reads the vertex layout first, because the lighting, fog and stage
 * decisions depend on it, then calls stageKey for each stage until one is disabled. Settings that
 * cannot matter in the current combination are left at or reset to zero, so that states differing
 * only in them share a key. Equality and hashing work on the raw bytes, which is why every byte
 * has to be set predictably.
 */
#include <cstring>

#include "platform/d3d/pipeline_key.h"

namespace pipeline {

namespace {

// The position field is compared as a whole: formats with blend weights share bits with
// D3DFVF_XYZRHW, so testing that one bit would mistake them for pre-transformed vertices.
constexpr DWORD kPositionMask = 0x00E;
constexpr DWORD kTexCountMask = 0xF00;

// A colour source counts only if the vertex carries that colour. With state value 1 and no diffuse
// in the format the result is 0, the material, so a program never asks for a missing attribute.
std::uint8_t materialSource(const D3DDeviceState& s, D3DRENDERSTATETYPE state, bool hasDiffuse, bool hasSpecular) {
    if (!s.renderStates[D3DRS_COLORVERTEX]) return 0;
    DWORD v = s.renderStates[state];
    if (v == 1 && hasDiffuse) return 1;
    if (v == 2 && hasSpecular) return 2;
    return 0;
}

// Stage arguments keep their selector and the two modifiers; anything else reads as current.
std::uint8_t arg(DWORD v) {
    DWORD sel = v & D3DTA_SELECTMASK;
    if (sel > D3DTA_TEMP) sel = D3DTA_CURRENT;
    return std::uint8_t(sel | (v & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)));
}

// An operation outside the known range turns into D3DTOP_DISABLE; as a colour operation it
// therefore also ends the stage list in buildPipelineKey.
std::uint8_t op(DWORD v) { return v >= D3DTOP_DISABLE && v <= D3DTOP_BLENDCURRENTALPHA ? std::uint8_t(v) : std::uint8_t(D3DTOP_DISABLE); }

// Expects a key whose unread arguments are already zeroed. Zero selects the diffuse colour, not
// the texture, so a cleared argument does not count as a read. The two texture-alpha blends sample
// even if neither argument names the texture.
bool usesTexture(const StageKey& k) {
    auto reads = [](std::uint8_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    bool blendOnTexture = k.colorOp == D3DTOP_BLENDTEXTUREALPHA || k.colorOp == D3DTOP_BLENDTEXTUREALPHAPM ||
                          k.alphaOp == D3DTOP_BLENDTEXTUREALPHA || k.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM;
    bool alphaOn = k.alphaOp != D3DTOP_DISABLE;
    return reads(k.colorArg1) || reads(k.colorArg2) || blendOnTexture ||
           (alphaOn && (reads(k.alphaArg1) || reads(k.alphaArg2)));
}

StageKey stageKey(const D3DDeviceState& s, int stage, bool hasTexCoord, bool textureBound, bool pretransformed) {
    const DWORD* ss = s.stageStates[stage];
    StageKey k{};
    k.colorOp = op(ss[D3DTSS_COLOROP]);
    k.colorArg1 = arg(ss[D3DTSS_COLORARG1]);
    k.colorArg2 = arg(ss[D3DTSS_COLORARG2]);
    k.alphaOp = op(ss[D3DTSS_ALPHAOP]);
    k.alphaArg1 = arg(ss[D3DTSS_ALPHAARG1]);
    k.alphaArg2 = arg(ss[D3DTSS_ALPHAARG2]);
    // A disabled alpha operation reads no arguments, so leftovers in them must not split otherwise
    // equal keys.
    if (k.alphaOp == D3DTOP_DISABLE) k.alphaArg1 = k.alphaArg2 = 0;
    // Only the arguments an operation reads belong in the key.
    if (k.colorOp == D3DTOP_SELECTARG1) k.colorArg2 = 0;
    if (k.colorOp == D3DTOP_SELECTARG2) k.colorArg1 = 0;
    if (k.alphaOp == D3DTOP_SELECTARG1) k.alphaArg2 = 0;
    if (k.alphaOp == D3DTOP_SELECTARG2) k.alphaArg1 = 0;
    // Must follow the clearing above: with D3DTOP_SELECTARG1, a texture left in argument 2 would
    // otherwise count as sampled.
    k.hasTexture = textureBound && usesTexture(k);
    if (!k.hasTexture) return k;  // no sampling: coordinates do not matter

    DWORD index = ss[D3DTSS_TEXCOORDINDEX];
    // The high half of the index selects generated coordinates, the low half a vertex coordinate
    // set. Only set 0 is supported: index 1, or index 0 on a vertex without coordinates, gives
    // TexSource::Zero.
    switch (index & 0xFFFF0000u) {
        case D3DTSS_TCI_CAMERASPACENORMAL: k.texSource = TexSource::CameraNormal; break;
        case D3DTSS_TCI_CAMERASPACEPOSITION: k.texSource = TexSource::CameraPosition; break;
        case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: k.texSource = TexSource::Reflection; break;
        default: k.texSource = ((index & 0xFFFF) == 0 && hasTexCoord) ? TexSource::Vertex : TexSource::Zero; break;
    }
    // Camera-space coordinates need camera space: pre-transformed vertices have none.
    if (pretransformed && k.texSource != TexSource::Vertex && k.texSource != TexSource::Zero)
        k.texSource = TexSource::Zero;
    DWORD ttff = ss[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte is the coordinate count and D3DTTFF_PROJECTED is a flag above it: 0x103 gives
    // count 3 and projected. Counts over 4 are treated as no transform.
    k.transformCount = std::uint8_t((ttff & 0xFF) <= 4 ? ttff & 0xFF : 0);
    // Projection divides by the last coordinate, so it needs at least two.
    k.projected = (ttff & D3DTTFF_PROJECTED) && k.transformCount > 1;
    return k;
}

}  // namespace

PipelineKey buildPipelineKey(const D3DDeviceState& s, DWORD fvf, const bool textureBound[kStages], bool clipControl) {
    PipelineKey k;
    // Equality and the hash read the pad bytes too, and fields skipped below rely on starting at
    // zero.
    std::memset(&k, 0, sizeof k);
    const DWORD* rs = s.renderStates;
    k.pretransformed = (fvf & kPositionMask) == D3DFVF_XYZRHW;
    k.hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    k.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    k.hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    k.hasTexCoord = (fvf & kTexCountMask) != 0;
    k.clipControl = clipControl;
    k.specular = rs[D3DRS_SPECULARENABLE] != 0;
    // Pre-transformed vertices are never lit, and without lighting the light count, material
    // sources and related switches all stay zero.
    k.lighting = !k.pretransformed && rs[D3DRS_LIGHTING] != 0;
    if (k.lighting) {
        // Counts enabled lights in slot order and stops at kMaxLights, the same walk packLighting
        // makes, so the count matches the number of lights it packs.
        for (DWORD i = 0; i < D3D_LIGHT_SLOTS && k.lightCount < kMaxLights; ++i)
            if (s.lightEnabled[i]) ++k.lightCount;
        k.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
        k.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        k.diffuseSource = materialSource(s, D3DRS_DIFFUSEMATERIALSOURCE, k.hasDiffuse, k.hasSpecular);
        k.ambientSource = materialSource(s, D3DRS_AMBIENTMATERIALSOURCE, k.hasDiffuse, k.hasSpecular);
        k.specularSource = materialSource(s, D3DRS_SPECULARMATERIALSOURCE, k.hasDiffuse, k.hasSpecular);
        k.emissiveSource = materialSource(s, D3DRS_EMISSIVEMATERIALSOURCE, k.hasDiffuse, k.hasSpecular);
        if (!k.specular) k.specularSource = 0;
    }
    k.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    if (rs[D3DRS_FOGENABLE]) {
        DWORD table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
        // Table fog wins over vertex fog when both are set. If neither mode is valid, fogMode
        // stays 0 even though fog is enabled.
        if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR) {
            k.fogMode = std::uint8_t(table);
            k.fogPerPixel = 1;
        } else if (vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR) {
            k.fogMode = std::uint8_t(vertex);
            k.fogRange = rs[D3DRS_RANGEFOGENABLE] != 0 && !k.pretransformed;
        }
    }
    // D3DCMP_ALWAYS passes every pixel, so it shares the value 0 with a disabled test; an
    // out-of-range function does as well.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
        k.alphaFunc = std::uint8_t(rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER && rs[D3DRS_ALPHAFUNC] <= D3DCMP_GREATEREQUAL
                                       ? rs[D3DRS_ALPHAFUNC]
                                       : 0);
    for (int st = 0; st < kStages; ++st) {
        StageKey sk = stageKey(s, st, k.hasTexCoord, textureBound[st], k.pretransformed);
        // The first disabled colour operation ends the cascade, so later stages stay zeroed
        // whatever their state holds.
        if (sk.colorOp == D3DTOP_DISABLE) break;
        k.stages[k.stageCount++] = sk;
    }
    return k;
}

bool PipelineKey::operator==(const PipelineKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }

// Mixes the 48 bytes as twelve words, each xored in and then multiplied so that word order
// matters. Copying into an array avoids reading the byte fields through a pointer of another type.
std::size_t PipelineKeyHash::operator()(const PipelineKey& k) const {
    std::uint32_t words[sizeof(PipelineKey) / 4];
    std::memcpy(words, &k, sizeof words);
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t w : words) h = (h ^ w) * 1099511628211ull;
    return std::size_t(h);
}

}  // namespace pipeline
