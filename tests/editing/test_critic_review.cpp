// Review of tracked changes (accept, reject, next and previous change) and
// export of a range.
#include <gtest/gtest.h>

#include <string>

#include "editing/vx_critic.h"
#include "editing/vx_critic_review.h"
#include "editing/vx_history.h"
#include "markup/api.h"
#include "markup/engine.h"
#include "markup/export.h"
#include "markup/extensions.h"
#include "typing_support.hpp"

namespace
{
// Every review and export command below needs this option; with options 0 the commands change
// nothing and report no_range.
constexpr uint64_t review = SMART_MULTI_SELECTION;

// These pointers let one case table drive both accept and reject with the same marked text.
void (*const accept)(Vexlo *, uint64_t, uint64_t) = vx_critic_accept;
void (*const reject)(Vexlo *, uint64_t, uint64_t) = vx_critic_reject;

TEST(CriticReview, AcceptAndRejectTheChangeUnderTheSelection)
{
    // typing::parse strips the ‸ and «» marks from each marked string and gives the bare text with
    // the selection they mark; that selection is what the command resolves.
    struct {
        void (*resolve)(Vexlo *, uint64_t, uint64_t);
        const char *marked;
        const char *expected;
    } const cases[] = {
        {accept, "a{++b‸c++}d", "abcd"},
        {reject, "a{++b‸c++}d", "ad"},
        {accept, "a{--b‸c--}d", "ad"},
        {reject, "a{--b‸c--}d", "abcd"},
        {accept, "a{~~o‸ld~>new~~}d", "anewd"},
        {reject, "a{~~old~>ne‸w~~}d", "aoldd"},
        {accept, "a{==hi‸gh==}{>>note<<}d", "ahigh{>>note<<}d"},
        {accept, "a{>>no‸te<<}d", "ad"},
        // two adjacent changes in one edit
        {accept, "x«{++a++}{--b--}»y", "xay"},
        {reject, "x«{++a++}{--b--}»y", "xby"},
        {accept, "x{++a«++}{--b»--}y", "xay"},
        // the innermost change that holds the caret
        {accept, "{++a{==b‸==}c++}", "{++abc++}"},
        // a run of changes inside the change that holds it
        {accept, "{++x«{--a--}{--b--}»y++}", "{++xy++}"},
        {reject, "{++x«{--a--}{--b--}»y++}", "{++xaby++}"},
        // plain text between changes joins the run
        {reject, "«{++a++} {--b--}»", " b"},
        // nothing under the caret, or a run broken by a stray delimiter
        {accept, "a‸b {++c++}", "ab {++c++}"},
        {reject, "«{++a++}++}{--b--}»", "{++a++}++}{--b--}"},
        // a run ending on a substitution's arrow or closer is not a run of
        // changes, so the substitution around it is resolved whole
        {accept, "{~~{++«b++}~>»c~~}", "c"},
        {accept, "{~~a{--b--«}~»>c~~}", "c"},
        {reject, "{~~a{==b==«}~»>c~~}", "ab"},
        {accept, "{~~~>{++x{~«~y++}~~»}", "x{~~y"},
    };
    // Each case gets a fresh context, so no case sees the text or ranges left by another.
    for (const auto &c : cases) {
        typing::Marked m = typing::parse(c.marked);
        Context ctx = make_context(m.text, review);
        // The selection's location and length are passed as they are. For "a{++b‸c++}d" the caret
        // is at 5, inside the addition that spans 1 to 9.
        c.resolve(ctx.get(), m.selection.location, m.selection.length);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.marked;
    }
}

// With every typing handler switched on, each expected text is still the resolved content inserted
// literally, with no pair, list marker or expansion added.
TEST(CriticReview, TheResolvedTextGoesInWhateverTypingHandlersAreOn)
{
    // A review is a command, not typing: a resolved "(" is not paired and a
    // resolved line feed does not continue the list.
    const uint64_t typing = review | SMART_PAIRS | SMART_PERIOD | SMART_ENTER | SMART_ENTER_LIST |
                            SMART_TAB_MARK | SMART_EXPANSION;
    struct {
        void (*resolve)(Vexlo *, uint64_t, uint64_t);
        const char *marked;
        const char *expected;
    } const cases[] = {
        {accept, "a{++(‸++}b", "a(b"},
        {reject, "{~~\"~>x‸~~}", "\""},
        {accept, "- a{++\n‸++}", "- a\n"},
        {accept, "x{++\t‸++}", "x\t"},
    };
    // The case table is the same shape as the first test's; only the option set passed to
    // make_context differs.
    for (const auto &c : cases) {
        typing::Marked m = typing::parse(c.marked);
        Context ctx = make_context(m.text, typing);
        c.resolve(ctx.get(), m.selection.location, m.selection.length);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.marked;
    }
}

TEST(CriticReview, NoChangeOrNoMultiSelectionClearsTheLastRanges)
{
    // The first pass has review on but no change at offset 3 of "xplain text"; the second has a
    // change but the option off. Both must leave the text as it was.
    for (uint64_t options : {review, uint64_t{0}}) {
        Context ctx = make_context(options ? "plain text" : "{++a++}", options);
        // This insert leaves the last ranges set, so the checks below show that the command
        // cleared them.
        vx_replace(ctx.get(), 0, 0, "x", 1);
        const std::string before = text_of(ctx.get());
        vx_critic_accept(ctx.get(), 3, 0);
        EXPECT_EQ(text_of(ctx.get()), before);
        EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range);
    }
    Context ctx = make_context("{++a++}", review);
    vx_replace(ctx.get(), 0, 0, "x", 1);
    // The text is "x{++a++}", 8 bytes, so location 99 lies past its end; the text stays and the
    // last ranges are cleared.
    vx_critic_reject(ctx.get(), 99, 0);
    EXPECT_EQ(text_of(ctx.get()), "x{++a++}") << "a range past the text";
    EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
    // A null context must return without touching anything.
    vx_critic_accept(nullptr, 0, 0);
}

TEST(CriticReview, ReviewIsOneUndoStepAndWorksWhileTracking)
{
    // Tracking and history are on, so the resolution must not be recorded as a tracked change of
    // its own and must be undoable.
    Context ctx =
        make_context("a{++bc++}{>>S<<}d", review | SMART_TRACK_CHANGES | SMART_RECORD_HISTORY);
    // Bytes 1 to 16 cover "{++bc++}{>>S<<}". The addition keeps "bc" and the comment is dropped,
    // so the new text at 1 is 2 bytes long.
    vx_critic_accept(ctx.get(), 1, 15);
    EXPECT_EQ(text_of(ctx.get()), "abcd");
    // The critic span tree is rebuilt from the new text, which has no markup left, so its root has
    // no child.
    EXPECT_EQ(ctx->critic_tree->child, nullptr) << "the span tree follows the text";
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), vx_range_make(1, 2));
    // One undo restores the whole original text, spans included, so the resolution counts as one
    // step.
    ASSERT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "a{++bc++}{>>S<<}d");
    EXPECT_NE(ctx->critic_tree->child, nullptr);
}

TEST(CriticReview, NextAndPreviousChangeWrapAround)
{
    // Changes at 1..8 and 9..16.
    const std::string text = "x{++a++}y{--b--}z";
    // Each change is 7 bytes: "{++a++}" runs from 1 to 8 and "{--b--}" from 9 to 16, with "y" at 8
    // and "z" at 16.
    const range first = {1, 7}, second = {9, 7};
    Context ctx = make_context(text, review);
    // select_next returns the change it finds and also records it as the last selected range.
    EXPECT_EQ(vx_critic_select_next(ctx.get(), 0, 0), first);
    EXPECT_EQ(vx_last_selected_range(ctx.get()), first);
    EXPECT_EQ(vx_critic_select_next(ctx.get(), first.location, first.length), second);
    EXPECT_EQ(vx_critic_select_next(ctx.get(), second.location, second.length), first)
        << "wraps to the first change";
    // A change that starts exactly at the caret counts as the next one.
    EXPECT_EQ(vx_critic_select_next(ctx.get(), 9, 0), second) << "a caret at a change's start";
    // Caret 12 is inside the last change, so the search passes its end, finds nothing and wraps to
    // the first change.
    EXPECT_EQ(vx_critic_select_next(ctx.get(), 12, 0), first) << "from inside the last change";
    EXPECT_EQ(vx_critic_select_next(ctx.get(), 5, VX_NONE), first) << "to the end, then wraps";

    // select_previous skips any change that holds the position or starts at it. From 9 that leaves
    // the first change, and from 1 it wraps to the last one.
    EXPECT_EQ(vx_critic_select_previous(ctx.get(), 17), second);
    EXPECT_EQ(vx_critic_select_previous(ctx.get(), 9), first);
    EXPECT_EQ(vx_critic_select_previous(ctx.get(), 1), second) << "wraps to the last change";
    EXPECT_EQ(vx_critic_select_previous(ctx.get(), 12), first) << "from inside a change";
    EXPECT_EQ(vx_critic_select_previous(ctx.get(), 4), second) << "from inside the first change";

    Context one = make_context("a{++b++}c", review);
    // With one change and the caret inside it, the wrap lands back on that same change.
    EXPECT_EQ(vx_critic_select_next(one.get(), 4, 0), vx_range_make(1, 7))
        << "strictly inside the only change";
    range out;
    // vx_critic_next_change also writes its result into out.
    EXPECT_EQ(vx_critic_next_change(one.get(), 4, &out), vx_range_make(1, 7));
    EXPECT_EQ(out, vx_range_make(1, 7));

    Context none = make_context("plain", review);
    EXPECT_EQ(vx_critic_select_next(none.get(), 0, 0), no_range);
    EXPECT_EQ(vx_critic_select_previous(none.get(), 5), no_range);

    // With the option off, select_next finds nothing even though the text has changes, and it
    // clears the range left by the insert.
    Context off = make_context(text, 0);
    vx_replace(off.get(), 0, 0, "w", 1);
    EXPECT_EQ(vx_critic_select_next(off.get(), 0, 0), no_range);
    EXPECT_EQ(vx_last_edit_range_after(off.get()), no_range);
    EXPECT_EQ(vx_critic_select_next(nullptr, 0, 0), no_range);
    EXPECT_EQ(vx_critic_select_previous(nullptr, 0), no_range);
    EXPECT_EQ(vx_critic_next_change(nullptr, 0, &out), no_range);
    EXPECT_EQ(out, no_range);
    // out is preset to a real range to show that a null context overwrites it with no_range.
    out = first;
    EXPECT_EQ(vx_critic_previous_change(nullptr, 0, &out), no_range);
    EXPECT_EQ(out, no_range);
}

TEST(CriticReview, ChangeRange)
{
    // Spans: "{++a++}" 0 to 7, "{--b--}" 7 to 14, a space at 14, "{==c==}" 15 to 22.
    Context ctx = make_context("{++a++}{--b--} {==c==}");
    EXPECT_EQ(vx_critic_change_range(ctx.get(), 3, 0), vx_range_make(0, 7));
    // The selection 3 to 11 reaches into the second change, so the result is the union of both
    // changes, 0 to 14.
    EXPECT_EQ(vx_critic_change_range(ctx.get(), 3, 8), vx_range_make(0, 14));
    // The selection 3 to 19 crosses the space into the third change; the plain text between
    // changes joins the run, giving 0 to 22.
    EXPECT_EQ(vx_critic_change_range(ctx.get(), 3, 16), vx_range_make(0, 22));
    // A caret on the space between changes is in no change.
    EXPECT_EQ(vx_critic_change_range(ctx.get(), 14, 0), no_range);
    EXPECT_EQ(vx_critic_change_range(nullptr, 0, 0), no_range);
}

// engine_html parses a whole text with the engine directly and exports it as HTML; it is the
// reference that range exports must match.
std::string engine_html(const std::string &text, unsigned long extensions)
{
    cvl_engine *engine = cvl_engine_from_text(text.c_str(), extensions);
    cvl_engine_parse_all(engine);
    DString *out = d_string_new(nullptr);
    EXPECT_TRUE(cvl_export_tree(out, engine, OUT_HTML));
    std::string html(out->text, out->length);
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
    // The added line feed is needed for the equality checks against vx_export_range_html below to
    // hold.
    return html + "\n";
}

std::string take(DString *s)
{
    // A null result becomes the text "(null)", so a missing export shows up in the failure
    // message.
    if (!s) return "(null)";
    std::string text(s->text, s->length);
    d_string_free(s, true);
    return text;
}

TEST(ExportRange, HtmlOfTheRangeAsADocumentOfItsOwn)
{
    const std::string text = "# Title\n\nSee[^1] *here*.\n\n[^1]: Defined elsewhere.\n";
    // "See" starts at 9; the blank line before the definition starts at 24, so the range is the 15
    // bytes "See[^1] *here*.".
    const uint64_t start = text.find("See"), length = text.find("\n\n[^1]") - start;
    Context ctx = make_context(text, review);
    // The note extension is set on the context, and the range export passes it to the engine.
    ctx->cvl_extensions = EXT_NOTES;

    std::string html = take(vx_export_range_html(ctx.get(), start, length));
    EXPECT_EQ(html, engine_html("See[^1] *here*.", EXT_NOTES));
    // The definition lies outside the range: the reference becomes the
    // engine's inline note made of its own text.
    EXPECT_NE(html.find("<em>here</em>"), std::string::npos) << html;
    EXPECT_NE(html.find("<li id=\"fn:1\">\n<p>1 "), std::string::npos) << html;
    EXPECT_EQ(html.find("Defined"), std::string::npos) << html;
    EXPECT_EQ(html.find("Title"), std::string::npos) << html;

    // VX_NONE as the length takes everything from start to the end of the text.
    EXPECT_EQ(take(vx_export_range_html(ctx.get(), start, VX_NONE)),
              engine_html(text.substr(start), EXT_NOTES))
        << "a length of -1 runs to the end";
    // A location one past the text's end gives nullptr.
    EXPECT_EQ(vx_export_range_html(ctx.get(), text.size() + 1, 0), nullptr);
    EXPECT_EQ(vx_export_range_html(nullptr, 0, 0), nullptr);
}

TEST(ExportRange, ARangeInsideTheTextHasNoMetadataBlock)
{
    // A selection whose first line reads like "Key: value" is the user's
    // text, not a metadata block: it reaches the body, and the page stays a
    // fragment. Only a range from the text's start keeps the metadata.
    const std::string text = "Intro\n\nAttendees: Ann, Bob\nWe agreed. Re: budget\n";
    Context ctx = make_context(text, review);
    ctx->cvl_extensions = EXT_NOTES;
    const struct {
        std::string from, body;
    } cases[] = {
        {"Attendees", "<p>Attendees: Ann, Bob\nWe agreed. Re: budget</p>"},
        {"Re:", "<p>Re: budget</p>"},
    };
    for (const auto &c : cases) {
        // Each range starts mid-text and runs to the end with VX_NONE.
        std::string html = take(vx_export_range_html(ctx.get(), text.find(c.from), VX_NONE));
        EXPECT_NE(html.find(c.body), std::string::npos) << html;
        EXPECT_EQ(html.find("<meta"), std::string::npos) << html;
    }

    Context head = make_context("Title: Plan\n\nBody\n", review);
    // A range from 0 still lets the engine read "Title: Plan" as metadata, so it becomes the page
    // title and is gone from the body.
    std::string html = take(vx_export_range_html(head.get(), 0, VX_NONE));
    EXPECT_NE(html.find("<title>Plan</title>"), std::string::npos) << html;
    EXPECT_EQ(html.find("Title:"), std::string::npos) << html;
}

TEST(ExportRange, ARangeWidensToWholeCharacters)
{
    // Ends inside the two bytes of the "\xC3\xA9" take the whole character.
    const std::string text = "caf\xC3\xA9 x";
    Context ctx = make_context(text, review);
    const struct {
        uint64_t location, length;
        std::string source;
    } cases[] = {
        {0, 4, "caf\xC3\xA9"},
        {4, VX_NONE, "\xC3\xA9 x"},
        {4, 1, "\xC3\xA9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(take(vx_export_range(ctx.get(), c.location, c.length, OUT_CVL)), c.source)
            << c.location << "+" << c.length;
}

TEST(ExportRange, EveryFormatGoesThroughTheEnginesExport)
{
    // The answer is the engine's export of the range's text, whatever the
    // format: the source itself for Corvelle, a package (or nothing where the
    // packager is missing) for EPUB.
    const std::string text = "x\n\na *b* c\n";
    Context ctx = make_context(text, review);
    // Bytes 3 to 11 are "a *b* c\n"; the Corvelle format gives back that source unchanged.
    EXPECT_EQ(take(vx_export_range(ctx.get(), 3, 8, OUT_CVL)), "a *b* c\n");
    // For each format, the range export must match the engine's own export of the same text,
    // including a null result, which take turns into "(null)" on both sides.
    for (short format : {OUT_HTML, OUT_EPUB, OUT_CVL}) {
        cvl_engine *engine = cvl_engine_from_text("a *b* c\n", 0);
        // Stderr is captured so messages from a missing packager do not reach the test log.
        testing::internal::CaptureStderr();
        std::string expected = take(cvl_engine_export_data(engine, format, nullptr));
        std::string range = take(vx_export_range(ctx.get(), 3, 8, format));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(range, expected) << format;
        cvl_engine_destroy(engine, true);
    }
}

TEST(ExportRange, NothingWithoutMultiSelection)
{
    Context ctx = make_context("*a*", 0);
    vx_replace(ctx.get(), 0, 0, "x", 1);
    // Without multi-selection, the export gives nullptr and clears the ranges left by the insert.
    EXPECT_EQ(vx_export_range_html(ctx.get(), 0, 3), nullptr);
    EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
}

TEST(ExportRange, LatexFailsWithOneLineUntilItsWriterExists)
{
    Context ctx = make_context("*a*", review);
    testing::internal::CaptureStderr();
    DString *latex = vx_export_range_latex(ctx.get(), 0, 3);
    std::string message = testing::internal::GetCapturedStderr();
    if (latex) {
        // The LaTeX writer is part of this build.
        EXPECT_FALSE(take(latex).empty());
        return;
    }
    ASSERT_FALSE(message.empty());
    // The first line feed being the last character means the message is exactly one line.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

} // namespace
