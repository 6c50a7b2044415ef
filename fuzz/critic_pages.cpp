// A page written with CriticMarkup changes accepted (rejected) is the page of
// the text with its changes accepted (rejected). Notes come from the block
// generator of container_content.hpp, whose inline pieces outside code are
// wrapped in additions, deletions, substitutions and highlights, followed by
// comments or added words, also nested. Checked, for each of accept and
// reject:
// - the page of the text written with the writer's switch is the page of
//   what the engine's accept-all (reject-all) leaves, written without it;
// - the editing library, stepping from change to change and reviewing each
//   on its own, ends with that same text, and so does one review of a
//   selection over the whole text.
// A change never crosses a block and holds balanced pieces only, so that
// the page's pairing, made block by block, finds the changes the raw text
// accept and reject find. Pages are compared with runs of spaces as one
// and no space before a line end, a closing tag or a line break.
// Header labels are off, and there are no tables of contents, which link to
// the labels all the same: a label is taken from the header's whole source,
// markers and removed text included.
// Input: a flags byte (smart typography, notes), then the generator's picks.
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "editing/vx_critic_review.h"
#include "editing/vx_options.h"
#include "markup/extensions.h"

#include "fuzz/container_content.hpp"
#include "fuzz/critic_review_check.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"
#include "fuzz/vexlo_support.hpp"

namespace
{

using critic_review_check::check;
using critic_review_check::resolved;
using fuzz_support::Bytes;
using fuzz_support::generator;

const char *const change_words[] = {"new", "old", "[l](u)", "`c`", "x y"};

// The open and close pass reads the bytes beside a quote, star, underscore,
// dollar, caret or tilde, and the words around a caret or tilde: a marker
// there, which resolving removes, may change what the mark does. So a piece
// with such a mark at an end, or a caret or tilde anywhere, is never wrapped
// in a change, and a change after it follows a space.
bool flanking(char c)
{
    return std::string("*_'\"^~$").find(c) != std::string::npos;
}

bool wrappable(const std::string &piece)
{
    return !flanking(piece.front()) && !flanking(piece.back()) &&
           piece.find_first_of("^~") == std::string::npos;
}

// A piece that is never empty, accepted or rejected: a highlight, a
// substitution, or the piece followed by a comment or a change.
std::string kept_form(Bytes &in, const std::string &piece, unsigned depth)
{
    const std::string word = change_words[in.pick(std::size(change_words))];
    const unsigned form = wrappable(piece) ? in.pick(10) : 4 + in.pick(6);
    const std::string glue = wrappable(piece) ? "" : " ";
    const std::string inner =
        depth < 2 && form < 3 && in.pick(3) == 0 ? kept_form(in, piece, depth + 1) : piece;
    switch (form) {
    case 0:
        return "{==" + inner + "==}";
    case 1:
        return "{==" + inner + "==}{>>" + word + "<<}";
    case 2:
        return "{~~" + inner + "~>" + word + "~~}";
    case 3:
        return "{~~" + word + "~>" + inner + "~~}";
    case 4:
        return piece + glue + "{>>" + word + "<<}";
    case 5:
        return piece + glue + "{++ " + word + "++}";
    case 6:
        return piece + glue + "{-- " + word + "--}";
    default:
        return piece;
    }
}

// A line's first piece is kept, and one that is an addition itself follows
// a word: a block whose whole text is removed still writes its tags. A
// later piece comes with the space before it, which an addition or deletion
// takes in, so that removing changes never leaves two spaces before a line
// end (a hard break); but after a piece that ends with a mark the space
// stays outside. Lines of code get no changes.
bool after_mark = false;

std::string changed_piece(Bytes &in, const std::string &piece, generator::piece_place place)
{
    if (place == generator::code) {
        // Code shows markers as text, which resolving the raw text removes.
        return piece.find("{++") != std::string::npos || piece.find("{--") != std::string::npos
                   ? piece.substr(0, piece.find('{')) + "code"
                   : piece;
    }
    if (place == generator::line_start)
        return piece.starts_with("{++") ? "new " + piece : kept_form(in, piece, 0);
    const std::string bare = piece.substr(1);
    const std::string outside = after_mark ? " " : "", inside = after_mark ? "" : " ";
    if (bare.starts_with("{++") || bare.starts_with("{--"))
        return outside + bare.substr(0, 3) + inside + bare.substr(3);
    switch (wrappable(bare) ? in.pick(4) : 2) {
    case 0:
        return outside + "{++" + inside + bare + "++}";
    case 1:
        return outside + "{--" + inside + bare + "--}";
    default:
        return " " + kept_form(in, bare, 0);
    }
}

std::string piece_form(Bytes &in, const std::string &piece, generator::piece_place place)
{
    std::string out = changed_piece(in, piece, place);
    after_mark = flanking(out.back());
    return out;
}

// The page with every run of spaces as one and none before a line end, a
// closing tag or a line break. In the text a run of spaces is written as one
// space, and spaces before a line end belong to the line end, but the spaces
// on either side of a change that is left out are written as they are.
// Whether an image stands alone as a figure is decided on the tokens around
// it, changes left out included, so a figure reads as a paragraph holding
// only its image.
std::string page(const std::string &text, unsigned long extensions)
{
    static const std::regex figure(
        "<figure>\n(<img [^>]*/>)\n<figcaption>[\\s\\S]*?</figcaption>\n</figure>");
    const std::string html =
        std::regex_replace(fuzz_support::render_html(text, extensions), figure, "<p>$1</p>");
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '\n' || html.compare(i, 2, "</") == 0 || html.compare(i, 3, "<br") == 0)
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    }
    return out;
}

// Steps through the changes with the editing library, reviewing each.
std::string reviewed_one_by_one(const std::string &text, bool accept)
{
    Vexlo *ctx = vx_new(text.data(), text.size(), SMART_MULTI_SELECTION);
    for (unsigned steps = 0;; ++steps) {
        const range change = vx_critic_select_next(ctx, 0, 0);
        if (vx_range_equal(change, critic_review_check::no_range)) break;
        const std::string before = fuzz_support::text_of(ctx);
        (accept ? vx_critic_accept : vx_critic_reject)(ctx, change.location, change.length);
        // Every review resolves at least one change.
        check(fuzz_support::text_of(ctx) != before && steps < text.size());
    }
    std::string out = fuzz_support::text_of(ctx);
    vx_free(ctx, 1);
    return out;
}

std::string reviewed_whole(const std::string &text, bool accept)
{
    Vexlo *ctx = vx_new(text.data(), text.size(), SMART_MULTI_SELECTION);
    (accept ? vx_critic_accept : vx_critic_reject)(ctx, 0, text.size());
    std::string out = fuzz_support::text_of(ctx);
    vx_free(ctx, 1);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    const unsigned flags = in.pick(256);
    unsigned long extensions = EXT_CRITIC | EXT_NO_LABELS;
    if (flags & 1) extensions |= EXT_SMART;
    if (flags & 2) extensions |= EXT_NOTES;

    generator gen{in};
    gen.piece_form = piece_form;
    gen.tocs = false;
    std::string text;
    for (const std::string &line : gen.content(0))
        text += line + "\n";
    if (text.size() > 4000) return 0;

    for (const bool accept : {true, false}) {
        const std::string resolved_text = resolved(text, accept);
        check(page(text, extensions | (accept ? EXT_CRITIC_ACCEPT : EXT_CRITIC_REJECT)) ==
              page(resolved_text, extensions));
        check(reviewed_one_by_one(text, accept) == resolved_text);
        check(reviewed_whole(text, accept) == resolved_text);
    }
    return 0;
}
