// The open folder's undo and redo steps (see decision_history.h).
#include "app/state/decision_history.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace tessaron {

namespace {

// Compares raw bytes, so a float that went from 0.0 to -0.0 would count as a change, while a NaN
// with unchanged bits would not.
bool same_bits(const AdjustParams& a, const AdjustParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// How many of the last values a new develop value is compared with: a paste or an AI batch gives
// many photos the same values, and their values before are mostly the same few.
constexpr size_t ADJUST_REUSE_WINDOW = 8;

}  // namespace

// Stars fill bits 0 to 2, so more than 7 would spill into the reject bit; nullopt then makes
// note_record store whole records instead. Five stars, tagged and label number 2 pack to 5 + 16 +
// 32 + 512 = 565.
std::optional<DecisionHistory::Marks> DecisionHistory::pack(const ImageMeta& m) {
    if (m.stars > 7) return std::nullopt;
    Marks v = static_cast<Marks>(m.stars);
    if (m.reject) v |= 1u << 3;
    if (m.tagged) v |= 1u << 4;
    if (m.color) v |= static_cast<Marks>((1u << 5) | (static_cast<unsigned>(label_number(*m.color)) << 8));
    return v;
}

// Reverses pack: 565 gives 565 & 7 = 5 stars, reject off, tagged on and label number 565 >> 8 = 2.
// Only these four fields are written; the rest of the record keeps what it holds at that moment.
void DecisionHistory::unpack(Marks v, ImageMeta& m) {
    m.stars = static_cast<uint8_t>(v & 7u);
    m.reject = (v >> 3) & 1u;
    m.tagged = (v >> 4) & 1u;
    if ((v >> 5) & 1u)
        m.color = label_from_number(static_cast<uint8_t>(v >> 8));
    else
        m.color.reset();
}

// Must compare every field that pack leaves out. A field added to ImageMeta but not here would let
// note_record take the short form, and undo would then not restore it.
bool DecisionHistory::only_marks_differ(const ImageMeta& a, const ImageMeta& b) {
    return a.iptc == b.iptc && a.ai_description == b.ai_description && a.ai_rating_artistic == b.ai_rating_artistic &&
           a.ai_rating_technical == b.ai_rating_technical && a.ai_rating_overall == b.ai_rating_overall &&
           a.ai_rating_comment == b.ai_rating_comment;
}

// The number is the path's index in names_, which never shrinks, so numbers held by steps stay
// valid. A path seen again after forget gets a new number, and the older steps go on skipping it.
uint32_t DecisionHistory::photo_id(const std::string& path) {
    auto [it, added] = ids_.try_emplace(path, static_cast<uint32_t>(names_.size()));
    if (added) names_.push_back(path);
    return it->second;
}

void DecisionHistory::begin_step(std::string what) {
    if (depth_++ == 0) {
        building_.emplace();
        building_->what = std::move(what);
    }
}

void DecisionHistory::end_step() {
    // An unmatched end_step is ignored. While depth_ is above zero building_ is set, which the
    // dereference below relies on.
    if (depth_ == 0) return;
    if (--depth_ > 0) return;
    Step step = std::move(*building_);
    building_.reset();
    push(std::move(step));
}

DecisionHistory::Step& DecisionHistory::open_step() {
    if (!building_) {
        // A change outside a group is a step of its own, pushed once noted.
        building_.emplace();
        building_->what = std::move(next_name_);
        next_name_.clear();
    }
    return *building_;
}

void DecisionHistory::close_step_if_single() {
    if (depth_ == 0 && building_) {
        Step step = std::move(*building_);
        building_.reset();
        push(std::move(step));
    }
}

void DecisionHistory::note_record(const std::string& path, const ImageMeta& before, const ImageMeta& after) {
    if (applying_ || before == after) return;
    gesture_open_ = false;
    Step& step = open_step();
    const uint32_t id = photo_id(path);
    const auto pb = pack(before), pa = pack(after);
    if (pb && pa && only_marks_differ(before, after)) {
        step.marks.push_back({id, *pb, *pa});
        // order gains one entry for each entry put in a list: push and apply find a change's
        // position by counting the kinds in order.
        step.order.push_back(Kind::marks);
    } else {
        // Reuses only the value added last, so each call makes at most one comparison. Two photos
        // going from X to Y and then from Y to Z store X, Y, Z, with the index pairs 0, 1 and 1,
        // 2.
        const auto add = [&step](const ImageMeta& v) {
            if (step.record_values.empty() || !(step.record_values.back() == v)) step.record_values.push_back(v);
            return static_cast<uint32_t>(step.record_values.size() - 1);
        };
        const uint32_t b = add(before);
        const uint32_t a = add(after);
        step.records.push_back({id, b, a});
        step.order.push_back(Kind::record);
    }
    close_step_if_single();
}

void DecisionHistory::note_crop(const std::string& path, const std::optional<CropRect>& before,
                                const std::optional<CropRect>& after) {
    if (applying_ || before == after) return;
    gesture_open_ = false;
    Step& step = open_step();
    step.crops.push_back({photo_id(path), before, after});
    step.order.push_back(Kind::crop);
    close_step_if_single();
}

uint32_t DecisionHistory::add_adjust_value(Step& step, const AdjustParams& v) {
    auto& values = step.adjust_values;
    // The size test keeps the unsigned subtraction from wrapping. With 20 values stored, from is
    // 12 and the search runs from index 19 down to 12; a repeat further back is stored again.
    const size_t from = values.size() > ADJUST_REUSE_WINDOW ? values.size() - ADJUST_REUSE_WINDOW : 0;
    for (size_t i = values.size(); i-- > from;)
        if (same_bits(values[i], v)) return static_cast<uint32_t>(i);
    values.push_back(v);
    return static_cast<uint32_t>(values.size() - 1);
}

void DecisionHistory::note_adjust(const std::string& path, const AdjustParams& before, const AdjustParams& after,
                                  bool gesture) {
    if (applying_ || same_bits(before, after)) return;
    const uint32_t id = photo_id(path);
    if (gesture && gesture_open_ && depth_ == 0 && done_ == steps_.size() && !steps_.empty()) {
        Step& last = steps_.back();
        if (last.gesture && last.adjusts.size() == 1 && last.order.size() == 1 && last.adjusts[0].photo == id) {
            // The same drag, another frame: only the value it ends on changes.
            const AdjustParams start = last.adjust_values[last.adjusts[0].before];
            if (same_bits(start, after)) {
                // Dragged back to where it started: the drag changed nothing.
                steps_.pop_back();
                // done_ must stay equal to the number of steps after the pop. With the gesture
                // closed, a further frame of the drag opens a fresh step.
                --done_;
                gesture_open_ = false;
                return;
            }
            // Frames going from 0 to 1 and from 1 to 3 leave one step from 0 to 3; the later
            // frame's own before is not used. start is a copy because assign replaces the contents
            // it was read from.
            last.adjust_values.assign({start, after});
            last.adjusts[0].before = 0;
            last.adjusts[0].after = 1;
            return;
        }
    }
    gesture_open_ = gesture && depth_ == 0;
    Step& step = open_step();
    step.gesture = gesture_open_;
    const uint32_t b = add_adjust_value(step, before);
    const uint32_t a = add_adjust_value(step, after);
    step.adjusts.push_back({id, b, a});
    step.order.push_back(Kind::adjust);
    close_step_if_single();
}

void DecisionHistory::push(Step step) {
    // Returning before the undone steps are cut means that a group in which nothing changed leaves
    // redo available.
    if (step.empty()) return;
    std::unordered_set<uint32_t> seen;
    bool first = true;
    const auto count = [&](uint32_t id) {
        if (first) step.first_photo = id, first = false;
        seen.insert(id);
    };
    size_t mi = 0, ri = 0, ai = 0, ci = 0;
    for (Kind k : step.order) {
        switch (k) {
            case Kind::marks: count(step.marks[mi++].photo); break;
            case Kind::record: count(step.records[ri++].photo); break;
            case Kind::adjust: count(step.adjusts[ai++].photo); break;
            case Kind::crop: count(step.crops[ci++].photo); break;
            case Kind::rename: break;
        }
    }
    for (const RenameChange& r : step.renames) count(r.photo);
    step.photos = static_cast<uint32_t>(seen.size());
    // A batch's lists grew by doubling; a thousand of them stay in memory.
    step.order.shrink_to_fit();
    step.marks.shrink_to_fit();
    step.records.shrink_to_fit();
    step.record_values.shrink_to_fit();
    step.adjusts.shrink_to_fit();
    step.adjust_values.shrink_to_fit();
    step.crops.shrink_to_fit();
    // A new decision ends what could be redone, and the wait for a rename step's files (which
    // then no longer moves the history).
    awaiting_.reset();
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back(std::move(step));
    // One pop is enough, since each push adds one step. It shifts the index of every remaining
    // step down by one; awaiting_, which holds such an index, has been cleared by then.
    if (steps_.size() > MAX_STEPS) steps_.pop_front();
    done_ = steps_.size();
}

void DecisionHistory::apply(const Step& step, bool forward, HistoryTarget& target) {
    applying_ = true;
    gesture_open_ = false;
    const auto one = [&](Kind k, size_t i) {
        switch (k) {
            case Kind::marks: {
                const MarksChange& c = step.marks[i];
                // The path is looked up now, not when the change was noted, so a renamed photo is
                // found under its present name. An empty path means the photo is gone.
                const std::string& path = names_[c.photo];
                if (path.empty()) return;
                const Marks v = forward ? c.after : c.before;
                target.restore_record(path, [v](ImageMeta& m) { unpack(v, m); });
                return;
            }
            case Kind::record: {
                const IndexChange& c = step.records[i];
                const std::string& path = names_[c.photo];
                if (path.empty()) return;
                const ImageMeta& v = step.record_values[forward ? c.after : c.before];
                // This setter refers to the value inside the step, so it must run while the step
                // is still in steps_; the marks setter above carries its own copy. Unlike that
                // one, it replaces the whole record.
                target.restore_record(path, [&v](ImageMeta& m) { m = v; });
                return;
            }
            case Kind::adjust: {
                const IndexChange& c = step.adjusts[i];
                const std::string& path = names_[c.photo];
                if (path.empty()) return;
                target.restore_adjust(path, step.adjust_values[forward ? c.after : c.before]);
                return;
            }
            case Kind::crop: {
                const CropChange& c = step.crops[i];
                const std::string& path = names_[c.photo];
                if (path.empty()) return;
                target.restore_crop(path, forward ? c.after : c.before);
                return;
            }
            case Kind::rename: return;  // applied as a whole by start()
        }
    };
    // Each list's position for every entry of `order`, so that undo can walk them backwards.
    if (forward) {
        size_t idx[5] = {0, 0, 0, 0, 0};
        for (Kind k : step.order) one(k, idx[static_cast<size_t>(k)]++);
    } else {
        // Positions are indexed by Kind's numeric value, so the sizes must be listed in the enum's
        // order. Counting down from the ends, an order of marks, marks, record visits records[0],
        // marks[1], marks[0]. A photo that went from 1 to 2 to 5 stars in one group thus ends at
        // 1.
        size_t idx[5] = {step.marks.size(), step.records.size(), step.adjusts.size(), step.crops.size(),
                          step.renames.size()};
        for (auto it = step.order.rbegin(); it != step.order.rend(); ++it) one(*it, --idx[static_cast<size_t>(*it)]);
    }
    applying_ = false;
}

StepSummary DecisionHistory::summary(const Step& step) const {
    return {step.what, names_[step.first_photo], step.photos};
}

std::optional<StepSummary> DecisionHistory::undo(HistoryTarget& target) {
    // Refuses while a group is open, whose changes are not yet a step, and while finish_renames
    // has still to decide where done_ goes.
    if (building_ || awaiting_ || done_ == 0) return std::nullopt;
    return start(/*forward=*/false, target);
}

std::optional<StepSummary> DecisionHistory::redo(HistoryTarget& target) {
    if (building_ || awaiting_ || done_ == steps_.size()) return std::nullopt;
    return start(/*forward=*/true, target);
}

std::optional<StepSummary> DecisionHistory::start(bool forward, HistoryTarget& target) {
    // With three steps and done_ at 2, undo takes index 1 and redo takes index 2.
    const size_t index = forward ? done_ : done_ - 1;
    const Step& step = steps_[index];
    StepSummary s = summary(step);
    if (step.renames.empty()) {
        done_ = forward ? done_ + 1 : done_ - 1;
        apply(step, forward, target);
        return s;
    }
    // The photos are renamed where they are now, to the names they had before (after) the step.
    std::vector<std::pair<std::string, std::string>> moves;
    for (const RenameChange& r : step.renames) {
        const std::string& now = names_[r.photo];
        if (!now.empty()) moves.emplace_back(now, forward ? r.after : r.before);
    }
    gesture_open_ = false;
    // On a refusal done_ has not moved, so the same step can be tried again. On success it still
    // does not move here, only in finish_renames.
    if (moves.empty() || !target.restore_names(moves)) return std::nullopt;
    awaiting_ = Awaiting{index, forward};
    s.waiting = true;
    return s;
}

void DecisionHistory::note_renames(std::string what, const std::vector<std::pair<std::string, std::string>>& moved) {
    if (moved.empty() || depth_ > 0) return;
    gesture_open_ = false;
    Step step;
    step.what = std::move(what);
    for (const auto& [before, after] : moved) {
        // Looks the photo up by its new name because renamed has already moved its number there.
        // Noted before that, the step would get a fresh number whose path renamed would then
        // clear.
        step.renames.push_back({photo_id(after), before, after});
        step.order.push_back(Kind::rename);
    }
    push(std::move(step));
}

void DecisionHistory::finish_renames(bool done) {
    // A step pushed while the files were being renamed clears awaiting_, so a late report changes
    // nothing.
    if (!awaiting_) return;
    const Awaiting a = *awaiting_;
    awaiting_.reset();
    if (!done) return;
    // After undoing index 4, steps 0 to 3 are done and done_ is 4; after redoing it, done_ is 5.
    done_ = a.forward ? a.index + 1 : a.index;
}

// A swap of A (number 0) and B (number 1) first erases both names, then gives B to 0 and A to 1.
// In a single pass, moving A to B would find number 1 under B and clear its path.
void DecisionHistory::renamed(const std::vector<std::pair<std::string, std::string>>& moved) {
    // Every old name is let go before any new one is taken, so that a swap keeps both photos.
    std::vector<std::pair<uint32_t, const std::string*>> taken;
    for (const auto& [from, to] : moved) {
        const auto it = ids_.find(from);
        if (it == ids_.end()) continue;
        taken.emplace_back(it->second, &to);
        ids_.erase(it);
    }
    for (const auto& [id, to] : taken) {
        // A photo still known under the new name (gone since) is no longer that name.
        if (auto old = ids_.find(*to); old != ids_.end()) names_[old->second].clear();
        ids_[*to] = id;
        names_[id] = *to;
    }
}

void DecisionHistory::forget(const std::string& path) {
    const auto it = ids_.find(path);
    if (it == ids_.end()) return;
    // The slot is emptied, not removed, since steps refer to photos by index.
    names_[it->second].clear();
    ids_.erase(it);
}

size_t DecisionHistory::memory_bytes() const {
    // Counts a string with a capacity of up to 15 as held inside the object; a larger one adds its
    // heap block, with one byte for the terminator.
    const auto heap = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    size_t total = 0;
    for (const Step& s : steps_) {
        total += sizeof(Step) + heap(s.what);
        total += s.order.capacity() * sizeof(Kind) + s.marks.capacity() * sizeof(MarksChange) +
                 s.records.capacity() * sizeof(IndexChange) + s.record_values.capacity() * sizeof(ImageMeta) +
                 s.adjusts.capacity() * sizeof(IndexChange) + s.adjust_values.capacity() * sizeof(AdjustParams) +
                 s.crops.capacity() * sizeof(CropChange) + s.renames.capacity() * sizeof(RenameChange);
    }
    for (const std::string& n : names_) total += sizeof(std::string) + heap(n);
    // An estimate: a key, a number and two pointers for each entry, plus the bucket array.
    total += ids_.size() * (sizeof(std::string) + sizeof(uint32_t) + 2 * sizeof(void*)) + ids_.bucket_count() * sizeof(void*);
    return total;
}

}  // namespace tessaron
