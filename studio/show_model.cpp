#include "studio/show_model.h"

#include "script/show_state.h"

namespace studio {

ShowModel::ShowModel(Show& show) : show_(&show) { refresh(); }
void ShowModel::refresh() { layers_.clear(); }
std::vector<std::string> ShowModel::files() const { return {}; }
std::size_t ShowModel::keyCount(std::uint32_t, std::uint32_t) const { return 0; }
KeyValue ShowModel::key(std::uint32_t, std::uint32_t, std::size_t) const { return {}; }
std::optional<std::size_t> ShowModel::indexOf(const KeyId&) const { return std::nullopt; }
std::optional<KeyValue> ShowModel::value(const KeyId&) const { return std::nullopt; }
Source ShowModel::source(const KeyId&) const { return {}; }
KeyMark ShowModel::mark(const KeyId&) const { return {}; }
std::optional<KeyId> ShowModel::find(const KeyMark&) const { return std::nullopt; }
std::span<const IntervalView> ShowModel::intervals(std::uint32_t) const { return {}; }

}  // namespace studio
