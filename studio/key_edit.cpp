#include "studio/key_edit.h"

namespace studio {

namespace {
EditResult notYet() { return {false, "not implemented yet"}; }
}  // namespace

Editor::Editor(ShowModel& model) : model_(&model) {}
EditResult Editor::moveKeys(std::span<const KeyId>, float) { return notYet(); }
EditResult Editor::setTime(const KeyId&, float) { return notYet(); }
EditResult Editor::setValue(const KeyId&, int, float) { return notYet(); }
EditResult Editor::addKey(std::uint32_t, std::uint32_t, float, KeyId*) { return notYet(); }
EditResult Editor::addKey(std::uint32_t, std::uint32_t, float, std::span<const float>, KeyId*) { return notYet(); }
EditResult Editor::deleteKeys(std::span<const KeyId>) { return notYet(); }
EditResult Editor::setIntervalStart(std::uint32_t, std::size_t, float) { return notYet(); }
EditResult Editor::setIntervalEnd(std::uint32_t, std::size_t, float) { return notYet(); }
void Editor::beginGroup() { grouping_ = true; }
void Editor::endGroup() { grouping_ = false; }
bool Editor::canUndo() const { return !done_.empty(); }
bool Editor::canRedo() const { return !undone_.empty(); }
bool Editor::undo() { return false; }
bool Editor::redo() { return false; }
bool Editor::dirty() const { return false; }
void Editor::reset() { done_.clear(); undone_.clear(); saved_ = 0; }
EditResult Editor::apply(std::vector<Change>) { return notYet(); }

}  // namespace studio
