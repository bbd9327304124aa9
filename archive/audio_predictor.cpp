#include "archive/audio_predictor.h"

namespace rarextract {
namespace {

inline std::uint32_t absolute(int x) { return static_cast<std::uint32_t>(x < 0 ? -x : x); }

void adaptWeights(AudioChannel& v) {
    std::uint32_t best = v.dif[0];
    unsigned index = 0;
    for (unsigned i = 1; i < 11; ++i) {
        if (v.dif[i] < best) {
            best = v.dif[i];
            index = i;
        }
    }
    for (auto& dif : v.dif) dif = 0;
    if (index == 0) return;
    int& weight = v.k[(index - 1) / 2];
    if (index & 1) {
        if (weight >= -16) --weight;
    } else {
        if (weight < 16) ++weight;
    }
}

}  // namespace

std::uint8_t predictAudioByte(AudioChannel& v, int& channelDelta, unsigned delta) {
    ++v.byteCount;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    v.d[1] = v.lastDelta - v.d[0];
    v.d[0] = v.lastDelta;
    std::int32_t sum = 8 * v.lastValue + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] +
                       v.k[3] * v.d[3] + v.k[4] * channelDelta;
    std::int32_t prediction = (sum >> 3) & 0xFF;
    std::int32_t c = prediction - static_cast<std::int32_t>(delta);

    int e = static_cast<std::int8_t>(delta) * 8;
    v.dif[0] += absolute(e);
    v.dif[1] += absolute(e - v.d[0]);
    v.dif[2] += absolute(e + v.d[0]);
    v.dif[3] += absolute(e - v.d[1]);
    v.dif[4] += absolute(e + v.d[1]);
    v.dif[5] += absolute(e - v.d[2]);
    v.dif[6] += absolute(e + v.d[2]);
    v.dif[7] += absolute(e - v.d[3]);
    v.dif[8] += absolute(e + v.d[3]);
    v.dif[9] += absolute(e - channelDelta);
    v.dif[10] += absolute(e + channelDelta);

    v.lastDelta = channelDelta = static_cast<std::int8_t>(c - v.lastValue);
    v.lastValue = c;
    if ((v.byteCount & 0x1F) == 0) adaptWeights(v);
    return static_cast<std::uint8_t>(c & 0xFF);
}

}  // namespace rarextract
