#ifndef JW_EDITING_VX_SELECTION_SHIFT_HPP
#define JW_EDITING_VX_SELECTION_SHIFT_HPP

#include <functional>
#include <string_view>

#include "editing/vx_context.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_range.h"

namespace vexlo
{

// Moves a range that lay behind an edit by the edit's growth. The edit is the
// replaced range in the text as it was before; an edit of (-1,-1) stands for
// one that ended at 0. A part of the range that the edit overlapped ends up
// at the edit's new end, and the result never leaves 0..text_length, so that a
// neighbour's edit reaching into a later selection cannot wrap it. (-1,-1)
// stays as it is.
range shift_past_edit(range r, range edit, int64_t delta, uint64_t text_length);

// While it lives, no tracked change is widened over a byte before floor,
// where the selection before the one edited ends: that one is edited next
// and keeps its bytes. A floor already set stays.
class track_floor_scope
{
  public:
    track_floor_scope(Vexlo *ctx, uint64_t floor);
    ~track_floor_scope();
    track_floor_scope(const track_floor_scope &) = delete;
    track_floor_scope &operator=(const track_floor_scope &) = delete;

  private:
    Vexlo *ctx_;
    uint64_t saved_;
};

// While the selections are edited from the last to the first, the text
// before the earliest place where one of those edits began is as it was. A
// selection that an edit of a later one reached back over is cut to end
// there. That place never lies past the text: no edit leaves the text
// shorter than where it began.
class unchanged_prefix
{
  public:
    explicit unchanged_prefix(const Vexlo *ctx);
    range cut(range selection) const;
    // Takes in the context's last accepted edit.
    void edited(const Vexlo *ctx);
    // The same for an edit that may write back bytes it replaced (a header
    // rewritten up to the caret): the text stays as it was up to the first
    // byte the edit changed, where a letter written back in another case of
    // the same byte length counts as unchanged, since offsets after it keep
    // their place. before is the text this prefix was made for.
    void edited(const Vexlo *ctx, std::string_view before);

  private:
    uint64_t end_;
};

// The span of every edit a command made over its selections, as one edit of
// the text as it was before the command. The edits run from the last
// selection to the first, and one may reach back over the place of an edit
// made before it (an emphasis widened over markers, a caret deleting into a
// range), so the span is composed edit by edit rather than read off the
// per-selection lists.
class edit_span
{
  public:
    // Takes in the context's last accepted edit, if there is one.
    void edited(const Vexlo *ctx);
    // Makes the span the context's last edit; (-1,-1) when nothing changed.
    void store(Vexlo *ctx) const;

  private:
    bool any_ = false;
    range before_{};
    range after_{};
};

// What storing the results of a refused edit at index gives (no edit, no
// selection left), except that the selection itself stays: entry 0 of the
// per-selection lists outlives the list, and the merge of the last edit
// ranges must not take what an earlier command left there for this edit.
void forget_selection_edit(Vexlo *ctx, uint64_t index);

// Frees the runs of typing kept per selection and makes room for count
// selections, none of them typing yet.
void reset_typing_runs(Vexlo *ctx, uint64_t count);

// Ends the context's run of typing and every selection's: an edit the
// expansion handler did not see leaves no run that reaches back over it.
void end_typing_runs(Vexlo *ctx);

// Exchanges the context's run of typing with the one kept for selection
// index, before and after that selection's edit, so that the expansion
// handler follows each selection's own run. Selection 0's run is the
// context's own, the one single edits follow: index 0 changes nothing.
void swap_typing_run(Vexlo *ctx, uint64_t index);

// Runs edit on every selection, from the last to the first so that those
// still to do keep their offsets; a refused edit leaves its selection as it
// was, and the later selections move past each edit. A selection that an edit
// run before it reached is cut to end where that edit began, also when its
// own edit is then refused. Without multiple selections only the last ranges
// are cleared.
void edit_each_selection(Vexlo *ctx,
                         const std::function<void(uint64_t location, uint64_t length)> &edit);

} // namespace vexlo

#endif
