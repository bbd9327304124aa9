#include "archive/audio_predictor.h"

namespace rarextract {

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

}  // namespace rarextract
