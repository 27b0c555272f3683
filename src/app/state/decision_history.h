#pragma once
// The open folder's undo and redo: every decision is a step that remembers, for each photo it
// touched, what changed there before and after, so that undoing puts back exactly what was there.
//
// A step is kept small because a batch may touch thousands of photos and a thousand steps stay in
// memory: photos are numbered once (a rename renames the number's path, so older steps follow the
// photo), a change of the marks alone (stars, label, reject, tag: nearly every decision) takes
// eight bytes, and the develop values of a batch are stored once per distinct value.
//
// GUI-free: PhotoApp notes each change as it makes it and applies what undo and redo hand back
// through a HistoryTarget, its ordinary decision paths.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/image_meta.h"
#include "develop/adjust_params.h"

namespace tessaron {

// Where undo and redo put the values back. Each call is one photo's change.
class HistoryTarget {
public:
    virtual ~HistoryTarget() = default;
    virtual void restore_record(const std::string& path, const std::function<void(ImageMeta&)>& set) = 0;
    virtual void restore_adjust(const std::string& path, const AdjustParams& values) = 0;
    virtual void restore_crop(const std::string& path, const std::optional<CropRect>& crop) = 0;
    // A rename step: each photo (where it is now) to take the other name. The files are renamed
    // off the GUI thread: true when that started, and the history waits for finish_renames.
    virtual bool restore_names(const std::vector<std::pair<std::string, std::string>>& moves) = 0;
};

// What a step undone or redone was: its name, the first photo it changed (the one to select) and
// how many photos it changed.
struct StepSummary {
    std::string what;
    std::string first_photo;
    size_t photos = 0;
    // A rename step whose files are being renamed: the step counts as undone (redone) once
    // finish_renames says they were.
    bool waiting = false;
};

class DecisionHistory {
public:
    // The steps kept; the oldest go first beyond it.
    static constexpr size_t MAX_STEPS = 1000;

    // Groups the changes noted until the matching end_step into one step named `what` (a batch,
    // a keep, a paste). Nested groups fold into the outermost. Changes noted outside a group are a
    // step each, named by the last `what` given to name_next (or empty).
    void begin_step(std::string what);
    void end_step();
    // The name of the next change noted outside a group.
    void name_next(std::string what) {
        if (depth_ == 0) next_name_ = std::move(what);
    }

    // One photo's change, as made. Nothing is noted while undo or redo apply a step, nor when
    // before and after are the same.
    void note_record(const std::string& path, const ImageMeta& before, const ImageMeta& after);
    void note_crop(const std::string& path, const std::optional<CropRect>& before, const std::optional<CropRect>& after);
    // A develop change. With `gesture`, the change belongs to the slider drag under way: it joins
    // the last step when that step is the same drag on the same photo (one step per drag, however
    // many frames it lasts) until end_gesture.
    void note_adjust(const std::string& path, const AdjustParams& before, const AdjustParams& after, bool gesture = false);
    // The drag is over: the next develop change is a step of its own.
    void end_gesture() { gesture_open_ = false; }

    // Undoes the last step (redoes the last undone one): its changes go back through `target`, in
    // reverse order for undo. None when there is nothing to undo (redo).
    std::optional<StepSummary> undo(HistoryTarget& target);
    std::optional<StepSummary> redo(HistoryTarget& target);
    bool can_undo() const { return done_ > 0; }
    bool can_redo() const { return done_ < steps_.size(); }
    size_t size() const { return steps_.size(); }

    // A batch rename that was carried out (each photo's name before and after, the photos already
    // renamed through `renamed`): a step of its own.
    void note_renames(std::string what, const std::vector<std::pair<std::string, std::string>>& moved);
    // The files of the rename step undone or redone were renamed (`done`), or it was refused.
    void finish_renames(bool done);
    // A rename step's files are being renamed: no other step is undone or redone meanwhile.
    bool busy() const { return awaiting_.has_value(); }

    // The photos now have other names (a batch rename: names may be swapped or rotated among
    // them): every step follows them.
    void renamed(const std::vector<std::pair<std::string, std::string>>& moved);
    // The photo left the folder: steps skip it from now on.
    void forget(const std::string& path);

    // What the steps hold, in bytes (containers' capacity and the strings' heap memory).
    size_t memory_bytes() const;

private:
    // Stars (3 bits), reject, tag, whether a label is set, and its number (8 bits).
    using Marks = uint16_t;
    struct MarksChange {
        uint32_t photo;
        Marks before, after;
    };
    struct IndexChange {  // into the step's records or adjustments
        uint32_t photo;
        uint32_t before, after;
    };
    struct CropChange {
        uint32_t photo;
        std::optional<CropRect> before, after;
    };
    struct RenameChange {
        uint32_t photo;
        std::string before, after;
    };
    // One entry per change in the order made, saying which list holds it.
    enum class Kind : uint8_t { marks, record, adjust, crop, rename };
    struct Step {
        std::string what;
        std::vector<Kind> order;
        std::vector<MarksChange> marks;
        std::vector<IndexChange> records;
        std::vector<ImageMeta> record_values;
        std::vector<IndexChange> adjusts;
        std::vector<AdjustParams> adjust_values;
        std::vector<CropChange> crops;
        std::vector<RenameChange> renames;  // a rename step holds nothing else
        bool gesture = false;  // a slider drag's step, still open to the next frame of the drag
        uint32_t first_photo = 0;
        uint32_t photos = 0;  // distinct photos changed
        bool empty() const { return order.empty(); }
    };

    static std::optional<Marks> pack(const ImageMeta& m);
    static void unpack(Marks marks, ImageMeta& m);
    static bool only_marks_differ(const ImageMeta& a, const ImageMeta& b);
    uint32_t photo_id(const std::string& path);
    uint32_t add_adjust_value(Step& step, const AdjustParams& v);
    Step& open_step();
    void close_step_if_single();
    void push(Step step);
    void apply(const Step& step, bool forward, HistoryTarget& target);
    StepSummary summary(const Step& step) const;

    std::deque<Step> steps_;
    size_t done_ = 0;  // steps_[0, done_) are done, the rest undone (redo)
    std::optional<Step> building_;
    int depth_ = 0;
    std::string next_name_;
    bool gesture_open_ = false;
    bool applying_ = false;
    // The rename step whose files are being renamed: its index, and whether it is being redone.
    struct Awaiting {
        size_t index;
        bool forward;
    };
    std::optional<Awaiting> awaiting_;
    std::optional<StepSummary> start(bool forward, HistoryTarget& target);
    std::vector<std::string> names_;  // photo numbers to paths ("" once gone)
    std::unordered_map<std::string, uint32_t> ids_;
};

}  // namespace tessaron
