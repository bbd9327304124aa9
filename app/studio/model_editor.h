// The panel's edits on the studio core (studio/): keys named by index for the panel, by id
// for the core; a drag moves its keys from where they were when it began, as one step of
// undo; the lock reasons are kept per key between edits, so drawing asks nothing of the
// core.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/studio/studio_editor.h"
#include "studio/key_edit.h"
#include "studio/show_model.h"

class ModelEditor final : public StudioEditor {
public:
    explicit ModelEditor(Show& show);

    const char* locked(const KeyRef& key) const override;
    void beginDrag() override;
    void endDrag() override;
    bool moveKeys(std::vector<KeyRef>& keys, double seconds, std::string* why) override;
    bool setValue(const KeyRef& key, int component, float value, std::string* why) override;
    bool setTime(KeyRef& key, float time, std::string* why) override;
    bool addKey(int layer, int track, float time, KeyRef* made, std::string* why) override;
    bool deleteKeys(std::span<const KeyRef> keys, std::string* why) override;
    bool moveInterval(int layer, std::size_t interval, int edge, double seconds, std::string* why) override;
    bool undo(std::vector<KeyRef>* selection) override;
    bool redo(std::vector<KeyRef>* selection) override;
    bool save(std::string* why) override;
    bool unsaved() const override { return editor_.dirty(); }
    void reloading(const std::vector<KeyRef>& selection) override;
    void reloaded(std::vector<KeyRef>* selection) override;
    std::string layerName(int layer) const override;

private:
    studio::KeyId idOf(const KeyRef& key) const;
    std::vector<studio::KeyId> idsOf(std::span<const KeyRef> keys) const;
    // The keys' places now; keys that are gone are left out.
    void placesOf(const std::vector<studio::KeyId>& ids, std::vector<KeyRef>* keys) const;
    bool result(const studio::EditResult& r, std::string* why);
    void noteLocks();

    studio::ShowModel model_;
    studio::Editor editor_;
    // Per track (layers' tracks in order), per key index: 0 editable, else 1 + its reason.
    std::vector<std::vector<std::uint32_t>> locks_;
    std::vector<std::size_t> firstTrack_;  // per layer: its first track's index in locks_
    std::vector<std::string> reasons_;
    // The drag under way: the keys' and the interval's times when it began.
    bool dragging_ = false;
    std::vector<std::pair<studio::KeyId, float>> dragFrom_;
    float intervalFrom_[2] = {0, 0};
    bool intervalNoted_ = false;
    std::vector<studio::KeyMark> marks_;
};
