/*
 * Keeps a running total of what a scene will hold; the first refused charge sets the problem text,
 * and from then on every charge fails.
 */
#include "scene/y3d_budget.h"

#include <cstdio>

using namespace y3d;

bool Y3dBudget::charge(std::uint64_t bytes, const char* what) {
    if (passed()) return false;
    // Comparing with what is left avoids the overflow that adding a huge `bytes` to used_ could
    // cause.
    if (bytes <= kBudgetBytes - used_) {
        used_ += bytes;
        return true;
    }
    char text[200];
    std::snprintf(text, sizeof text, "%s would take the scene past %llu MB, what one scene may hold", what,
                  static_cast<unsigned long long>(kBudgetBytes >> 20));
    problem_ = text;
    return false;
}

bool Y3dBudget::node() {
    // The 65536th node still passes; the next is refused.
    if (nodes_ == kMaxNodes && !passed()) problem_ = "the scene has more than 65536 nodes";
    if (passed() || !charge(kNodeBytes, "a node")) return false;
    ++nodes_;
    return true;
}

bool Y3dBudget::material() {
    if (materials_ == kMaxMaterials && !passed()) problem_ = "the scene has more than 65536 materials";
    if (passed() || !charge(kMaterialBytes, "a material")) return false;
    ++materials_;
    return true;
}
