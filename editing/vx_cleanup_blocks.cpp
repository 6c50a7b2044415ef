// Block workers of the clean-up commands: each parses the copy, finds the
// blocks under the range and rewrites them in the copy, reporting the stretch
// it rewrote as (block start, old length, new length).
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_copy_edits.hpp"
#include "editing/vx_count.h"
#include "editing/vx_reflow.hpp"
#include "editing/vx_text_lines.hpp"
#include "markup/api.h"
#include "markup/engine.h"
#include "markup/extensions.h"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"
#include "markup/uncovered_bytes.hpp"

namespace
{
bool overlaps(const token *t, uint64_t location, uint64_t length)
{
    if (length == 0) return t->start <= location && location < t->start + t->len;
    return t->start < location + length && location < t->start + t->len;
}

void report(int64_t *block_start, uint64_t *old_length, uint64_t *new_length, int64_t start,
            uint64_t old_len, uint64_t new_len)
{
    if (block_start) *block_start = start;
    if (old_length) *old_length = old_len;
    if (new_length) *new_length = new_len;
}

// Rewrites a block of the copy through a text transform, leaving out its
// first `lead` and last `tail` bytes.
template <typename Transform>
void rewrite_block(vexlo::copy_edits &edits, const token *block, int64_t *shift,
                   Transform transform, uint64_t lead = 0, uint64_t tail = 0)
{
    const uint64_t start = vx_shifted(block, *shift) + lead;
    const uint64_t length = block->len - lead - tail;
    if (start + length > edits.length()) return;
    DString *text = d_string_new("");
    d_string_append_bytes(text, edits.text_at(start), length);
    transform(text);
    // A new length goes in as a splice does, which keeps the bytes up to the
    // first NUL among them.
    edits.replace(start, length, std::string_view(text->text, text->length),
                  text->length == length);
    *shift += static_cast<int64_t>(text->length) - static_cast<int64_t>(length);
    d_string_free(text, true);
}

bool is_block(const token *t)
{
    return t->type >= TOKEN_BLOCK_BLOCKQUOTE && t->type <= TOKEN_BLOCK_TOC;
}

// A definition without a term is a paragraph that holds the blank lines it
// took, as a block, and the lines after them; its own lines end where that
// block starts, and the lines after it stay as they are.
uint64_t own_length(const token *paragraph)
{
    for (const token *child = paragraph->child; child; child = child->next)
        if (is_block(child)) return child->start - paragraph->start;
    return paragraph->len;
}

// A paragraph may hold more than its lines: the indentation of a line never
// retyped (the last item of a nested list), which places the line, the
// markers of the containers it lies in, the blank lines after it (those a
// definition without a term takes), which part it from the next block, and
// the lines after those in such a definition. A reflow keeps them; these are
// their lengths. The markers are the bytes none of the paragraph's tokens
// covers.
struct Margins {
    uint64_t lead = 0, tail = 0;
};

// The end of the run of blanks and markers that starts at `at`.
size_t margin_end(std::string_view text, size_t at, const token *block,
                  const corvelle::uncovered_bytes &markers)
{
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || markers.holds(block->start + at)))
        at++;
    return at;
}

Margins paragraph_margins(vexlo::copy_edits &edits, const token *block, int64_t shift,
                          const corvelle::uncovered_bytes &markers)
{
    Margins m;
    const uint64_t start = vx_shifted(block, shift);
    if (start + block->len > edits.length()) return m;
    const std::string_view text(edits.text_at(start), own_length(block));
    size_t last = text.size();
    while (last > 0 &&
           (std::string_view(" \t\r\n").find(text[last - 1]) != std::string_view::npos ||
            markers.holds(block->start + last - 1)))
        last--;
    m.tail = block->len - text.size();
    if (last == 0) return m;
    m.lead = margin_end(text.substr(0, last), 0, block, markers);
    // The last line's own line end is reflowed with it; the blank lines
    // after it are left out. Before the blank lines a definition without a
    // term holds, the last line keeps its end as it is, with the hard break
    // it may make there.
    size_t after = text.find_first_of("\r\n", last);
    if (text.size() < block->len)
        after = last;
    else if (after == std::string_view::npos)
        after = text.size();
    else
        after += text.compare(after, 2, "\r\n") == 0 ? 2 : 1;
    m.tail += text.size() - after;
    return m;
}

// The length of the first `units` indentation units (a tab or four spaces
// each) that start the run.
size_t indent_units_length(std::string_view run, size_t units)
{
    size_t length = 0;
    for (; units > 0; units--) {
        if (run.substr(length, 1) == "\t")
            length += 1;
        else if (run.substr(length, 4) == "    ")
            length += 4;
        else
            break;
    }
    return length;
}

// Where the quote markers at the start of a line end: the run of markers
// from at, with the indentation of the containers around them, when it
// holds a ">"; else the end of its first `units` indentation units, those
// of list items and definitions. from is the original offset of the text's
// first byte.
size_t quote_markers_end(std::string_view in, size_t at, const corvelle::uncovered_bytes &markers,
                         uint64_t from, size_t units = 0)
{
    size_t end = at;
    while (end < in.size() && markers.holds(from + end))
        end++;
    const std::string_view run = in.substr(at, end - at);
    return run.find('>') != std::string_view::npos ? end : at + indent_units_length(run, units);
}

// The quote markers at the start of the paragraph's later lines go where the
// line joins the one before: the lines join into the first, whose markers
// stay. A line after a hard break stays a line of its own and keeps them,
// unless all go (the lines as they read without their containers, which
// also lose the containers' `units` indentation units); indentation alone is
// reflowed as any blank.
std::string drop_quote_markers(std::string_view in, const corvelle::uncovered_bytes &markers,
                               uint64_t from, bool all = false, size_t units = 0)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); i++) {
        out += in[i];
        if (in[i] != '\n') continue;
        const std::string_view line = in.substr(0, i > 0 && in[i - 1] == '\r' ? i - 1 : i);
        if (!all && vx_ends_in_hard_break(line)) continue;
        i = quote_markers_end(in, i + 1, markers, from, units) - 1;
    }
    return out;
}

// The lines, their containers' markers already off, reflowed: what is left
// of a ">" at a line's start is text ("> Rating" over ">     >= 4 stars").
std::string reflowed(std::string_view lines)
{
    DString *text = d_string_new("");
    d_string_append_bytes(text, lines.data(), lines.size());
    vx_reflow_unquoted_text(text);
    std::string out(text->text, text->length);
    d_string_free(text, true);
    return out;
}

// Parses texts on their own to tell the blocks they read as. One engine
// serves every paragraph of a reflow: building one costs far more than
// parsing a paragraph.
class block_reader
{
  public:
    explicit block_reader(unsigned long extensions)
        : source_(d_string_new("")), engine_(cvl_engine_from_dstring(source_, extensions))
    {
    }
    ~block_reader()
    {
        cvl_engine_destroy(engine_, false);
        d_string_free(source_, true);
    }
    block_reader(const block_reader &) = delete;
    block_reader &operator=(const block_reader &) = delete;

    // The types of the blocks of before and text read as one, in document
    // order, each closed by ")", runs of blank lines left out, and without
    // paragraphs unless asked for. With a cut, only the blocks that start
    // before it count, and one that reaches past it is closed by "]".
    std::string blocks(std::string_view before, std::string_view text,
                       size_t cut = std::string::npos, bool paragraphs = true)
    {
        std::string blocks;
        if (!engine_) return blocks;
        d_string_erase(source_, 0, source_->length);
        d_string_append_bytes(source_, before.data(), before.size());
        d_string_append_bytes(source_, text.data(), text.size());
        token *root = cvl_engine_parse_range(engine_, 0, static_cast<size_t>(-1));
        const auto counts = [&](const token *t) {
            return paragraphs || t->type != TOKEN_BLOCK_PARA;
        };
        corvelle::walk_tokens(
            root ? root->child : nullptr,
            [&](token *t) {
                if (!is_block(t) || t->type == TOKEN_BLOCK_BLANK_LINES || t->start >= cut)
                    return false;
                if (counts(t)) blocks += static_cast<char>(t->type);
                return true;
            },
            [&](token *t) {
                if (counts(t)) blocks += t->start + t->len > cut ? ']' : ')';
            });
        token_chain_destroy(root);
        return blocks;
    }

  private:
    DString *source_;
    cvl_engine *engine_;
};

// The block right before a paragraph, no blank line between, or before the
// list item and list it opens (the item's marker stands on the paragraph's
// first line), and where the text after the block ends: at the paragraph or
// at that list. No block at the start of the text, of a quote or of a
// definition's nested blocks. units counts the indentation units that the
// containers around the block, or around the paragraph when there is none,
// put before each line.
struct Above {
    const token *block = nullptr;
    uint64_t end = 0;
    size_t units = 0;
};

// List items, definitions and notes indent their later lines by one unit (a
// tab or four spaces).
bool indents_lines(const token *container)
{
    switch (container->type) {
    case TOKEN_BLOCK_LIST_ITEM:
    case TOKEN_BLOCK_LIST_ITEM_TIGHT:
    case TOKEN_BLOCK_DEFINITION:
    case TOKEN_BLOCK_DEF_FOOTNOTE:
    case TOKEN_BLOCK_DEF_GLOSSARY:
        return true;
    default:
        return false;
    }
}

// The units before the lines of a block that starts at `at`: those of its
// containers that start before it. One that starts with the block has its
// marker on the block's first line; the readings keep that marker, and so
// the indentation that places the later lines in it.
size_t indent_units(const std::vector<const token *> &path, uint64_t at)
{
    return static_cast<size_t>(std::ranges::count_if(
        path, [&](const token *c) { return c->start < at && indents_lines(c); }));
}

// path holds the paragraph's containers, innermost last.
Above block_above(const token *paragraph, const std::vector<const token *> &path)
{
    const token *t = paragraph;
    for (auto up = path.rbegin();
         !t->prev && up != path.rend() && (*up)->type >= TOKEN_BLOCK_LIST_BULLETED &&
         (*up)->type <= TOKEN_BLOCK_LIST_ITEM_TIGHT;
         ++up)
        t = *up;
    const token *before = t->prev;
    if (!before || !is_block(before) || before->type == TOKEN_BLOCK_BLANK_LINES)
        return {.units = indent_units(path, paragraph->start)};
    return {before, t->start, indent_units(path, before->start)};
}

bool is_list_item(const token *t)
{
    return t->type == TOKEN_BLOCK_LIST_ITEM || t->type == TOKEN_BLOCK_LIST_ITEM_TIGHT;
}

// The end of the line that holds `at`, past its line end.
size_t line_end(std::string_view source, size_t at)
{
    const size_t end = source.find_first_of("\r\n", at);
    if (end == std::string_view::npos) return source.size();
    return end + (source.compare(end, 2, "\r\n") == 0 ? 2 : 1);
}

// Where a list item's marker stands on the paragraph's first line, the
// lines that item is read in: whether the item keeps more than one line
// decides how its first line reads ("1. - milk" over "eggs" holds a nested
// list; "1. - milk eggs" over "2. - bread" reads "- milk eggs" as text).
// They run from the paragraph's first line to the end of the line after the
// outermost such item, after the first line of each container opened on an
// earlier line: those place them as in the text, and no long list or quote
// is read whole for each of its items. Empty otherwise.
struct ItemLines {
    uint64_t from = 0; // where the openers start in the source
    std::string openers;
    uint64_t start = 0, end = 0;
};

ItemLines item_lines(std::string_view source, const token *paragraph,
                     const std::vector<const token *> &path)
{
    const size_t first_line = vx_line_start(source.data(), paragraph->start);
    const auto item = std::ranges::find_if(
        path, [&](const token *c) { return is_list_item(c) && c->start >= first_line; });
    if (item == path.end()) return {};
    ItemLines lines;
    lines.from = lines.start = first_line;
    lines.end = line_end(source, std::min<size_t>((*item)->start + (*item)->len, source.size()));
    size_t opened = first_line;
    for (const token *c : path) {
        const size_t opens = vx_line_start(source.data(), c->start);
        if (opens >= first_line) break;
        if (opens == opened) continue; // opened on its container's line
        if (lines.openers.empty()) lines.from = opens;
        lines.openers.append(source.substr(opens, line_end(source, opens) - opens));
        opened = opens;
    }
    return lines;
}

// The lines from the block above to its end (a header's underline with
// it), as they read without their containers' markers and indentation
// units, the first line's too;
// empty when they end in a blank line, which parts them from what follows.
// A long block gives its first two lines, which tell what it is (a table's
// header and rule), and its last lines, which the paragraph follows: no
// paragraph parses more than a few pages, however long the block above.
std::string lines_of(std::string_view source, Above above)
{
    constexpr size_t most = 4096;
    if (!above.block || above.end > source.size() || above.block->start > above.end) return {};
    const corvelle::uncovered_bytes markers(above.block);
    const uint64_t from = above.block->start;
    const std::string_view text = source.substr(from, above.end - from);
    const auto unquoted = [&](size_t begin, size_t end) {
        const size_t lead =
            quote_markers_end(text.substr(0, end), begin, markers, from, above.units);
        return drop_quote_markers(text.substr(lead, end - lead), markers, from + lead, true,
                                  above.units);
    };
    const auto next_line = [&](size_t at) {
        const size_t end = text.find('\n', at);
        return end == std::string_view::npos ? text.size() : end + 1;
    };
    const size_t head = next_line(next_line(0));
    const size_t tail = text.size() > most ? next_line(text.size() - most) : 0;
    const std::string lines =
        tail <= head ? unquoted(0, text.size()) : unquoted(0, head) + unquoted(tail, text.size());
    bool blank = false;
    vx_for_each_line(lines,
                     [&](const vx_text_line &line) { blank = vx_line_is_empty(line.content); });
    return blank ? std::string() : lines;
}

// How a paragraph's lines read, on their own or after the lines of the
// block right before them (above) and what places the first line (lead).
// On their own they may read as another block only where their containers
// or neighbours made them a paragraph: then the joined lines must read as
// one paragraph, or as the lines did (a list item's, a footnote's). After
// the block only the blocks that start in its lines count: joined, the lines
// must leave them as they read, ending inside those lines or past them as
// they did ("x" over "y | z" under a table joins into a row of it, "-->"
// closes a comment a line above opens). Each reading is parsed when first
// needed.
class reading
{
  public:
    reading(block_reader &reader, std::string above, std::string lead, std::string lines)
        : reader_(reader), above_(std::move(above)), lead_(std::move(lead)),
          lines_(std::move(lines)), before_(above_ + lead_)
    {
    }

    // The same texts as the full clean-up's typography step leaves them.
    reading as_ascii() const
    {
        return {reader_, vx_typography_as_ascii(above_), lead_, vx_typography_as_ascii(lines_)};
    }

    // Whether that step could change how the joined lines read here.
    bool typography_matters(const std::string &joined) const
    {
        return vx_typography_as_ascii(joined) != joined ||
               (!above_.empty() && vx_typography_as_ascii(above_) != above_);
    }

    bool alike(const std::string &joined)
    {
        const size_t cut = above_.empty() ? std::string::npos : above_.size();
        const std::string read = reader_.blocks(before_, joined, cut);
        if (!as_lines_) as_lines_ = reader_.blocks(before_, lines_, cut);
        return read == *as_lines_ ||
               (above_.empty() && read == std::string{static_cast<char>(TOKEN_BLOCK_PARA), ')'});
    }

  private:
    block_reader &reader_;
    std::string above_, lead_, lines_, before_;
    std::optional<std::string> as_lines_;
};

// The joined lines read alike when they do as they are and as the full
// clean-up's typography step leaves them ("Plan – week 1" over "Goal: ship"
// joins into a key line once the dash is "--").
class lines_reading
{
  public:
    explicit lines_reading(reading plain) : plain_(std::move(plain)) {}

    bool alike(const std::string &joined)
    {
        if (!plain_.alike(joined)) return false;
        if (!plain_.typography_matters(joined)) return true;
        if (!ascii_) ascii_.emplace(plain_.as_ascii());
        return ascii_->alike(vx_typography_as_ascii(joined));
    }

  private:
    reading plain_;
    std::optional<reading> ascii_;
};

// Where the reflow put each byte of lines: joined is made of them by
// turning line ends into spaces and dropping bytes (a CR, blanks it
// collapses, the markers of later lines). The offset in joined of the byte
// at each offset, or of the next byte kept where the reflow dropped it;
// empty when joined is no such copy of lines.
std::vector<size_t> joined_offsets(std::string_view lines, std::string_view joined)
{
    std::vector<size_t> to(lines.size() + 1);
    size_t j = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        to[i] = j;
        if (j < joined.size() && (lines[i] == joined[j] || (lines[i] == '\n' && joined[j] == ' ')))
            j++;
    }
    to[lines.size()] = j;
    if (j != joined.size()) return {};
    return to;
}

// Moves the selection over the lines at `at` of the copy, reflowed into
// joined: an end inside them stays by the byte it stood before, one after
// them moves with their change of length.
void move_over_reflow(range *selection, uint64_t at, std::string_view lines,
                      std::string_view joined)
{
    if (!selection || selection->location == VX_NONE) return;
    const std::vector<size_t> to = joined_offsets(lines, joined);
    const auto moved = [&](uint64_t end) -> uint64_t {
        if (end <= at) return end;
        if (end >= at + lines.size()) return end - lines.size() + joined.size();
        return at + (to.empty() ? std::min<uint64_t>(end - at, joined.size()) : to[end - at]);
    };
    const uint64_t first = moved(selection->location);
    selection->length = moved(selection->location + selection->length) - first;
    selection->location = first;
}

// Reflows the paragraph's lines between its margins, unless joined they
// would read as other blocks and change the page: "[Note" over "to self]:
// call Bob" joins into a link definition, "Meeting notes" over "Attendees:
// Ann" into a metadata block, "x" over "y | z" right under a table into a
// row of it. Then the first line keeps its line end, and the blanks and
// markers that place the next line; when the rest still reads otherwise, the
// paragraph stays as it is. The check parses the lines on their own, without
// their containers' quote markers and indentation, again after the lines of
// the block right before them, and in the lines of the list item whose
// marker stands on its first line (source holds the text as parsed); later
// reads every text but one that opens the note, the only one that could
// hold metadata.
void reflow_paragraph(const cvl_engine *engine, vexlo::copy_edits &edits, const token *block,
                      int64_t *shift, const corvelle::uncovered_bytes &markers, Margins m,
                      block_reader &later, std::string_view source, Above above, ItemLines item,
                      range *selection)
{
    const uint64_t start = vx_shifted(block, *shift);
    if (start + block->len > edits.length()) return;
    const std::string_view text(edits.text_at(start), block->len - m.tail);
    const auto unquoted = [&](size_t from, size_t to) {
        return drop_quote_markers(text.substr(from, to - from), markers, block->start + from, true,
                                  above.units);
    };
    std::optional<block_reader> first;
    const auto reader_from = [&](uint64_t at) -> block_reader & {
        if (at > 0) return later;
        return first ? *first : first.emplace(engine->extensions);
    };
    std::optional<lines_reading> alone, after_block;
    const auto reads_alike = [&](const std::string &page) {
        if (!alone) {
            std::string lines = unquoted(m.lead, text.size());
            // After the block the first line keeps what places it but its
            // quote markers and indentation units, as the block's lines do.
            if (std::string lines_above = lines_of(source, above); !lines_above.empty()) {
                const size_t quoted = std::min<size_t>(
                    quote_markers_end(text, 0, markers, block->start, above.units), m.lead);
                after_block.emplace(reading(reader_from(above.block->start), std::move(lines_above),
                                            std::string(text.substr(quoted, m.lead - quoted)),
                                            lines));
            }
            alone.emplace(reading(reader_from(start), {}, {}, std::move(lines)));
        }
        return alone->alike(page) && (!after_block || after_block->alike(page));
    };
    // Joined in place, the lines must leave the blocks of the item's lines
    // as parsed; they may read as its line rather than a paragraph, as the
    // text of an item of one line does.
    std::optional<std::string> item_blocks;
    const auto item_reads_alike = [&](size_t lead, const std::string &joined) {
        if (item.start == item.end) return true;
        block_reader &reader = reader_from(item.from);
        const std::string_view lines = source.substr(item.start, item.end - item.start);
        if (!item_blocks)
            item_blocks = reader.blocks(item.openers, lines, std::string::npos, false);
        const size_t from = block->start + lead - item.start;
        const size_t to = block->start + text.size() - item.start;
        return reader.blocks(item.openers,
                             std::string(lines.substr(0, from)) + joined +
                                 std::string(lines.substr(to)),
                             std::string::npos, false) == *item_blocks;
    };

    const size_t line_end = text.find_first_of("\r\n", m.lead);
    const size_t next_line =
        line_end == std::string_view::npos
            ? text.size()
            : margin_end(text, line_end + (text.compare(line_end, 2, "\r\n") == 0 ? 2 : 1), block,
                         markers);
    for (const size_t lead : {static_cast<size_t>(m.lead), next_line}) {
        if (lead >= text.size()) return;
        const std::string_view lines = text.substr(lead);
        const std::string joined =
            reflowed(drop_quote_markers(lines, markers, block->start + lead));
        if (joined == lines) return;
        if (!reads_alike(unquoted(m.lead, lead) + reflowed(unquoted(lead, text.size()))) ||
            !item_reads_alike(lead, joined))
            continue;
        move_over_reflow(selection, start + lead, lines, joined);
        rewrite_block(
            edits, block, shift, [&](DString *t) { vx_set_string(t, joined); }, lead, m.tail);
        return;
    }
}

// Runs a chain walker over the blocks under the range.
template <typename Walk>
void clean_blocks(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                  uint64_t *old_length, uint64_t *new_length, Walk walk)
{
    report(block_start, old_length, new_length, -1, 0, 0);
    token *root = nullptr, *first = nullptr, *last = nullptr;
    int64_t start = -1;
    uint64_t block_length = 0;
    vx_clean_block_range(engine, location, length, &root, &first, &last, &start, &block_length);
    if (start >= 0) {
        int64_t shift = 0;
        walk(first, &shift);
        report(block_start, old_length, new_length, start, block_length,
               static_cast<uint64_t>(static_cast<int64_t>(block_length) + shift));
    }
    token_chain_destroy(root);
}

// The stretch changed by several steps, in positions of the current copy.
struct Stretch {
    bool found = false;
    uint64_t start = 0, end = 0;
    int64_t growth = 0;

    void add(int64_t step_start, uint64_t old_len, uint64_t new_len)
    {
        if (step_start < 0) return;
        const auto s = static_cast<uint64_t>(step_start);
        if (!found) {
            start = s;
            end = s + old_len;
            found = true;
        } else {
            start = std::min(start, s);
            end = std::max(end, s + old_len);
        }
        const int64_t change = static_cast<int64_t>(new_len) - static_cast<int64_t>(old_len);
        end = static_cast<uint64_t>(static_cast<int64_t>(end) + change);
        growth += change;
    }

    void report_to(int64_t *block_start, uint64_t *old_length, uint64_t *new_length) const
    {
        if (!found) return;
        report(block_start, old_length, new_length, static_cast<int64_t>(start),
               static_cast<uint64_t>(static_cast<int64_t>(end - start) - growth), end - start);
    }
};

// Edits the markers of the innermost list under the range, then parses the
// copy again and renumbers the lists of the range.
template <typename Edit>
void edit_innermost_list(cvl_engine *engine, uint64_t location, uint64_t length,
                         int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                         range *selection, Edit edit)
{
    report(block_start, old_length, new_length, -1, 0, 0);
    token *root = nullptr, *first = nullptr, *last = nullptr;
    int64_t start = -1;
    uint64_t block_length = 0;
    vx_clean_block_range(engine, location, length, &root, &first, &last, &start, &block_length);
    token *list = vx_innermost_list(first, location, length);
    int64_t shift = 0;
    if (list) edit(list, &shift);
    token_chain_destroy(root);
    if (!list) return;

    Stretch stretch;
    stretch.add(start, block_length,
                static_cast<uint64_t>(static_cast<int64_t>(block_length) + shift));
    uint64_t old_len = 0, new_len = 0;
    vx_clean_lists(engine, stretch.start, stretch.end - stretch.start, &start, &old_len, &new_len,
                   selection);
    stretch.add(start, old_len, new_len);
    stretch.report_to(block_start, old_length, new_length);
}
} // namespace

void vx_clean_block_range(cvl_engine *engine, uint64_t location, uint64_t length, token **root,
                          token **first, token **last, int64_t *block_start, uint64_t *block_length)
{
    if (root) *root = nullptr;
    if (first) *first = nullptr;
    if (last) *last = nullptr;
    if (block_start) *block_start = -1;
    if (block_length) *block_length = 0;
    if (!engine || !root || !first || !last) return;
    *root = cvl_engine_parse_range(engine, 0, static_cast<size_t>(-1));
    if (!*root) return;
    for (token *b = (*root)->child; b; b = b->next) {
        if (!overlaps(b, location, length)) continue;
        if (!*first) *first = b;
        *last = b;
    }
    if (!*first) return;
    token_chain_destroy((*last)->next);
    (*last)->next = nullptr;
    (*root)->child->tail = *last;
    if (block_start) *block_start = static_cast<int64_t>((*first)->start);
    if (block_length) *block_length = (*last)->start + (*last)->len - (*first)->start;
}

void vexlo::reflow_paragraphs(cvl_engine *engine, token *chain, int64_t *shift, range *selection)
{
    if (!engine || !engine->source || !shift) return;
    // The blocks before a paragraph are read as parsed, whatever reflow made
    // of them.
    const std::string source(engine->source->text, engine->source->length);
    vexlo::copy_edits edits(engine->source);
    block_reader later(engine->extensions | EXT_SKIP_METADATA);
    std::vector<const token *> path;
    corvelle::walk_tokens(
        chain,
        [&](token *t) {
            bool inside = true;
            if (t->type == TOKEN_BLOCK_PARA) {
                const corvelle::uncovered_bytes markers(t);
                reflow_paragraph(engine, edits, t, shift, markers,
                                 paragraph_margins(edits, t, *shift, markers), later, source,
                                 block_above(t, path), item_lines(source, t, path), selection);
                inside = own_length(t) < t->len;
            }
            if (inside) path.push_back(t);
            return inside;
        },
        [&](token *) { path.pop_back(); });
}

void vx_align_tables(cvl_engine *engine, token *chain, int64_t *shift)
{
    if (!engine || !engine->source || !shift) return;
    vexlo::copy_edits edits(engine->source);
    for (token *t = chain; t; t = t->next) {
        if (t->type == TOKEN_BLOCK_TABLE) rewrite_block(edits, t, shift, vx_align_table_text);
    }
}

void vx_clean_lists(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                    uint64_t *old_length, uint64_t *new_length, range *selection)
{
    clean_blocks(engine, location, length, block_start, old_length, new_length,
                 [&](token *first, int64_t *shift) {
                     vx_renumber_list_markers(engine, first, 0, shift, selection);
                 });
}

void vx_reflow_paragraphs(cvl_engine *engine, token *chain, int64_t *shift)
{
    vexlo::reflow_paragraphs(engine, chain, shift, nullptr);
}

void vexlo::clean_paragraphs(cvl_engine *engine, uint64_t location, uint64_t length,
                             int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                             range *selection)
{
    clean_blocks(engine, location, length, block_start, old_length, new_length,
                 [&](token *first, int64_t *shift) {
                     vexlo::reflow_paragraphs(engine, first, shift, selection);
                 });
}

void vx_clean_paragraphs(cvl_engine *engine, uint64_t location, uint64_t length,
                         int64_t *block_start, uint64_t *old_length, uint64_t *new_length)
{
    vexlo::clean_paragraphs(engine, location, length, block_start, old_length, new_length, nullptr);
}

void vx_clean_tables(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                     uint64_t *old_length, uint64_t *new_length)
{
    clean_blocks(engine, location, length, block_start, old_length, new_length,
                 [&](token *first, int64_t *shift) { vx_align_tables(engine, first, shift); });
}

void vx_clean_metadata(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                       uint64_t *old_length, uint64_t *new_length)
{
    report(block_start, old_length, new_length, -1, 0, 0);
    token *root = nullptr, *first = nullptr, *last = nullptr;
    int64_t start = -1;
    uint64_t block_length = 0;
    vx_clean_block_range(engine, location, length, &root, &first, &last, &start, &block_length);
    if (first && first->type == TOKEN_BLOCK_META) {
        int64_t change = 0;
        vx_align_metadata(engine, first, &change);
        report(block_start, old_length, new_length, static_cast<int64_t>(first->start), first->len,
               static_cast<uint64_t>(static_cast<int64_t>(first->len) + change));
    }
    token_chain_destroy(root);
}

void vx_clean_all(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                  uint64_t *old_length, uint64_t *new_length, range *selection)
{
    report(block_start, old_length, new_length, -1, 0, 0);
    Stretch stretch;
    int64_t start = -1;
    uint64_t old_len = 0, new_len = 0;
    vx_clean_lists(engine, location, length, &start, &old_len, &new_len, selection);
    stretch.add(start, old_len, new_len);
    if (!stretch.found) return;

    auto current_length = [&] { return stretch.end - stretch.start; };
    vexlo::clean_paragraphs(engine, stretch.start, current_length(), &start, &old_len, &new_len,
                            selection);
    stretch.add(start, old_len, new_len);
    vx_clean_metadata(engine, stretch.start, current_length(), &start, &old_len, &new_len);
    stretch.add(start, old_len, new_len);
    vx_clean_tables(engine, stretch.start, current_length(), &start, &old_len, &new_len);
    stretch.add(start, old_len, new_len);

    const uint64_t before_entities = current_length();
    vx_clean_html_entities(engine, stretch.start, before_entities, &new_len);
    stretch.add(static_cast<int64_t>(stretch.start), before_entities, new_len);
    const uint64_t before_typography = current_length();
    vx_clean_smart_typography(engine, stretch.start, before_typography, &new_len);
    stretch.add(static_cast<int64_t>(stretch.start), before_typography, new_len);

    stretch.report_to(block_start, old_length, new_length);
}

void vx_clean_toggle_list_type(cvl_engine *engine, uint64_t location, uint64_t length,
                               int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                               range *selection, char bullet)
{
    edit_innermost_list(engine, location, length, block_start, old_length, new_length, selection,
                        [&](token *list, int64_t *shift) {
                            vx_swap_list_markers(list, engine->source, bullet, shift, selection);
                        });
}

void vx_clean_marker_spacing(cvl_engine *engine, uint64_t location, uint64_t length,
                             int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                             range *selection, const char *spacing)
{
    edit_innermost_list(engine, location, length, block_start, old_length, new_length, selection,
                        [&](token *list, int64_t *shift) {
                            vx_set_marker_spacing(list, engine->source, spacing, shift, selection);
                        });
}
