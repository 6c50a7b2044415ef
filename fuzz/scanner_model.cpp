// Checks every scanner against a plain model of its stated form. Each form is
// written as a small pattern (sequence, choice, repetition of characters and
// literals) whose matcher tracks the set of positions a prefix may end at, so
// the longest accepted prefix is simply the largest end reached. Texts start
// as random texts of the form, take a few edits and go on with the characters
// the form cares about, blanks, line breaks, and multi-byte and malformed
// UTF-8; each suffix is scanned from an exactly sized buffer so that
// AddressSanitizer catches a read past the NUL. A differing length traps.
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "markup/scanners.h"

#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

// Positions 0..n+1 of a text of n bytes; n+1 lies past the terminating NUL.
constexpr size_t max_text = 120;
using Ends = std::bitset<max_text + 2>;

// A text being generated, with the places between the parts of sequences,
// where edits that turn it into a near miss are most telling.
struct Draft {
    std::string text;
    std::vector<size_t> cuts;
};

// A form: its matcher maps the positions a part may start at to those it may
// end at; its generator appends one random text of the form, so that checks
// do not depend on random bytes happening to spell a long form.
struct Pat {
    std::function<Ends(const std::string &, const Ends &)> match;
    std::function<void(Bytes &, Draft &)> gen;
};

unsigned byte_at(const std::string &t, size_t i)
{
    return i < t.size() ? static_cast<unsigned char>(t[i]) : 0;
}

bool is_cont(unsigned b)
{
    return b >= 0x80 && b <= 0xBF;
}

// One well-formed character at i as the vocabulary defines it: its length
// (0 for none, and always 0 at the NUL) and its code point.
std::pair<size_t, uint32_t> character(const std::string &t, size_t i)
{
    unsigned b0 = byte_at(t, i), b1 = byte_at(t, i + 1), b2 = byte_at(t, i + 2),
             b3 = byte_at(t, i + 3);
    if (b0 >= 0x01 && b0 <= 0x7F) return {1, b0};
    if (b0 >= 0xC2 && b0 <= 0xDF && is_cont(b1)) return {2, (b0 & 0x1F) << 6 | (b1 & 0x3F)};
    bool three = (b0 == 0xE0 && b1 >= 0xA0 && b1 <= 0xBF && is_cont(b2)) ||
                 (b0 >= 0xE1 && b0 <= 0xEF && is_cont(b1) && is_cont(b2));
    if (three) return {3, (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)};
    bool four = (b0 == 0xF0 && b1 >= 0x90 && b1 <= 0xBF && is_cont(b2) && is_cont(b3)) ||
                (b0 >= 0xF1 && b0 <= 0xF3 && is_cont(b1) && is_cont(b2) && is_cont(b3)) ||
                (b0 == 0xF4 && b1 >= 0x80 && b1 <= 0x8F && is_cont(b2) && is_cont(b3));
    if (four) return {4, (b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (b2 & 0x3F) << 6 | (b3 & 0x3F)};
    return {0, 0};
}

bool in(const char *bytes, uint32_t c)
{
    return c && c < 0x80 && strchr(bytes, static_cast<int>(c));
}

bool alpha(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool digit(uint32_t c)
{
    return c >= '0' && c <= '9';
}

// --- Pattern building blocks ---------------------------------------------

// Characters a generator may pick: every ASCII one and a few multi-byte
// ones, the no-break space among them.
const std::vector<std::string> &sample_characters()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (char c = 1; c > 0; c++)
            v.push_back(std::string(1, c));
        for (const char *m : {"\xc2\xa0", "\xc2\x80", "\xc3\xa9", "\xe2\x82\xac", "\xed\xa0\x80",
                              "\xf0\x9f\x98\x80"})
            v.push_back(m);
        return v;
    }();
    return all;
}

Pat chr(std::function<bool(uint32_t)> ok)
{
    std::vector<std::string> fits;
    for (const std::string &c : sample_characters())
        if (ok(character(c, 0).second)) fits.push_back(c);
    return {[ok](const std::string &t, const Ends &from) {
                Ends to;
                for (size_t p = 0; p < t.size(); p++) {
                    if (!from[p]) continue;
                    auto [len, cp] = character(t, p);
                    if (len && ok(cp)) to[p + len] = 1;
                }
                return to;
            },
            [fits](Bytes &in, Draft &out) {
                out.text += fits[in.pick(static_cast<unsigned>(fits.size()))];
            }};
}

// Exact bytes, or ASCII letters in any mix of cases.
Pat lit(std::string word, bool any_case = false)
{
    auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return {[=](const std::string &t, const Ends &from) {
                Ends to;
                for (size_t p = 0; p + word.size() <= t.size(); p++) {
                    if (!from[p]) continue;
                    bool same = true;
                    for (size_t k = 0; k < word.size() && same; k++) {
                        unsigned a = byte_at(t, p + k), b = static_cast<unsigned char>(word[k]);
                        same = any_case ? lower(a) == lower(b) : a == b;
                    }
                    if (same) to[p + word.size()] = 1;
                }
                return to;
            },
            [=](Bytes &in, Draft &out) {
                for (char c : word)
                    out.text += any_case && alpha(static_cast<unsigned char>(c)) && in.pick(2)
                                    ? static_cast<char>(c ^ 0x20)
                                    : c;
            }};
}

// The NUL that ends the text, counted as one byte; generating it adds nothing.
Pat nul()
{
    return {[](const std::string &t, const Ends &from) {
                Ends to;
                if (from[t.size()]) to[t.size() + 1] = 1;
                return to;
            },
            [](Bytes &, Draft &) {}};
}

Pat empty()
{
    return {[](const std::string &, const Ends &from) { return from; }, [](Bytes &, Draft &) {}};
}

Pat seq(std::vector<Pat> parts)
{
    return {[parts](const std::string &t, const Ends &from) {
                Ends at = from;
                for (const Pat &p : parts)
                    at = p.match(t, at);
                return at;
            },
            [parts](Bytes &in, Draft &out) {
                for (const Pat &p : parts) {
                    p.gen(in, out);
                    out.cuts.push_back(out.text.size());
                }
            }};
}

Pat alt(std::vector<Pat> options)
{
    return {[options](const std::string &t, const Ends &from) {
                Ends to;
                for (const Pat &p : options)
                    to |= p.match(t, from);
                return to;
            },
            [options](Bytes &in, Draft &out) {
                options[in.pick(static_cast<unsigned>(options.size()))].gen(in, out);
            }};
}

Pat star(Pat item)
{
    return {[item](const std::string &t, const Ends &from) {
                Ends all = from, fresh = from;
                while (fresh.any()) {
                    fresh = item.match(t, fresh) & ~all;
                    all |= fresh;
                }
                return all;
            },
            [item](Bytes &in, Draft &out) {
                for (unsigned n = in.pick(4); n > 0; n--)
                    item.gen(in, out);
            }};
}

Pat opt(Pat item)
{
    return alt({item, empty()});
}

Pat plus(Pat item)
{
    return seq({item, star(item)});
}

// The form, except from a start where the refused form matches too.
Pat unless(Pat form, Pat refused)
{
    return {[form, refused](const std::string &t, const Ends &from) {
                Ends to;
                for (size_t p = 0; p <= t.size(); p++) {
                    Ends start;
                    start[p] = from[p];
                    if (start.any() && refused.match(t, start).none()) to |= form.match(t, start);
                }
                return to;
            },
            form.gen};
}

// From lo to hi repetitions.
Pat rep(Pat item, int lo, int hi)
{
    std::vector<Pat> parts(lo, item);
    for (int k = lo; k < hi; k++)
        parts.push_back(opt(item));
    return seq(parts);
}

// A character other than the ASCII bytes listed.
Pat except(std::string bytes)
{
    return chr([bytes](uint32_t c) {
        return c >= 0x80 || bytes.find(static_cast<char>(c)) == std::string::npos;
    });
}

Pat one_of(std::string bytes)
{
    return chr([bytes](uint32_t c) { return in(bytes.c_str(), c); });
}

size_t longest(const Pat &p, const std::string &t)
{
    Ends start;
    start[0] = 1;
    Ends e = p.match(t, start);
    for (size_t i = t.size() + 1; i > 0; i--)
        if (e[i]) return i;
    return 0;
}

// --- The shared vocabulary -----------------------------------------------

const uint32_t nbsp_cp = 0xA0;

struct Vocabulary {
    Pat blank = chr([](uint32_t c) { return c == ' ' || c == '\t' || c == nbsp_cp; });
    Pat lead = rep(chr([](uint32_t c) { return c == ' ' || c == nbsp_cp; }), 0, 3);
    // A CR counts alone only when no LF follows it.
    Pat cr_alone = {[](const std::string &t, const Ends &from) {
                        Ends to;
                        for (size_t p = 0; p < t.size(); p++)
                            if (from[p] && byte_at(t, p) == '\r' && byte_at(t, p + 1) != '\n')
                                to[p + 1] = 1;
                        return to;
                    },
                    [](Bytes &, Draft &out) { out.text += '\r'; }};
    Pat line_break = alt({lit("\r\n"), lit("\n"), cr_alone});
    Pat line_end = alt({line_break, nul()});
    Pat visible = chr(
        [](uint32_t c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != nbsp_cp; });
    Pat spaced_break = seq({star(blank), opt(seq({line_break, star(blank)}))});
    Pat attr_name =
        seq({chr([](uint32_t c) { return c == ':' || c == '_' || alpha(c); }),
             star(chr([](uint32_t c) { return alpha(c) || digit(c) || in(":_.-", c); }))});
    Pat quoted(char q)
    {
        return seq({lit(std::string(1, q)), star(except(std::string(1, q) + "\n\r")),
                    lit(std::string(1, q))});
    }
    Pat attr_value = alt({quoted('"'), quoted('\''),
                          plus(chr([](uint32_t c) { return alpha(c) || digit(c) || c == '.'; }))});
    Pat attribute = seq({spaced_break, attr_name, lit("="), star(blank), attr_value});
    Pat bool_attr = seq({spaced_break, alt({lit("autoplay", true), lit("controls", true),
                                            lit("loop", true), lit("muted", true)})});
    Pat tag_name =
        seq({chr(alpha), star(chr([](uint32_t c) { return alpha(c) || digit(c) || c == '-'; }))});
    Pat comment_item = except(">\n\r");
    Pat html_comment =
        seq({lit("<!--"), except("->\n\r"),
             star(alt({comment_item, seq({line_break, comment_item})})), lit("-->")});
    Pat html_tag = alt({seq({lit("<"), tag_name, star(alt({attribute, bool_attr})), star(blank),
                             opt(lit("/")), lit(">")}),
                        seq({lit("</"), tag_name, star(blank), lit(">")}), html_comment});
    Pat meta_key =
        seq({chr([](uint32_t c) { return alpha(c) || digit(c); }), star(chr([](uint32_t c) {
                 return alpha(c) || digit(c) || c == '_' || c == ' ' || c == '\t' || c == '.' ||
                        c == '-' || c == nbsp_cp;
             }))});
    Pat label = seq({star(except("]\n\r")), except("]\n\r\\")});
    Pat title = alt({quoted('"'), quoted('\''), seq({lit("("), star(except(")\n\r")), lit(")")})});
    Pat email =
        seq({opt(lit("mailto:", true)),
             plus(chr([](uint32_t c) { return alpha(c) || digit(c) || in("!$%+-./_~", c); })),
             lit("@"), plus(chr([](uint32_t c) {
                 return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '>' && c != nbsp_cp;
             }))});
};

Pat block_tag()
{
    static const char *const names[] = {
        "address", "article", "aside",    "blockquote", "canvas",   "center",     "dd",
        "dir",     "div",     "dl",       "dt",         "fieldset", "figcaption", "figure",
        "footer",  "form",    "frameset", "h1",         "h2",       "h3",         "h4",
        "h5",      "h6",      "header",   "hgroup",     "hr",       "isindex",    "li",
        "main",    "menu",    "nav",      "noframes",   "noscript", "ol",         "output",
        "p",       "pre",     "section",  "table",      "tbody",    "td",         "tfoot",
        "th",      "thead",   "tr",       "ul",         "video"};
    std::vector<Pat> options;
    for (const char *n : names)
        options.push_back(lit(n, true));
    return alt(options);
}

struct Case {
    const char *name;
    size_t (*scan)(const char *);
    Pat form;
    std::vector<std::string> atoms; // the characters this form cares about
};

std::vector<Case> make_cases()
{
    Vocabulary v;
    Pat fence_run = alt({seq({lit("```"), star(lit("`"))}), seq({lit("~~~"), star(lit("~"))})});
    Pat def_rest = seq({lit("]:"), plus(except("\n\r"))});
    auto definition_line = [&](const char *opener) {
        return seq({v.lead, lit(opener), v.label, def_rest});
    };
    Pat marks = plus(one_of("-+:="));
    std::vector<std::string> tag_atoms = {
        "<",  "</",    ">",    "/",     "=",    "\"",    "'",        "a",     "b", "-",
        ".",  ":",     "_",    "1",     "<!--", "-->",   "controls", "MuTed", "p", "span",
        "<a", "<!-- ", " -->", "<br/>", "<p>",  "</b >", " x=\"y\"", "<a\n"};
    auto def_atoms = [](const char *opener) {
        return std::vector<std::string>{opener, "[", "]", "]:", "\\", "\"", "'",
                                        "(",    ")", "a", "<",  ">",  "c=x"};
    };
    return {
        {"html_block",
         cvl_scan_html_block,
         seq({lit("<"), opt(lit("/")), block_tag(), star(alt({v.attribute, v.bool_attr})),
              opt(lit("/")), lit(">")}),
         {"<",  "</", "<p",  "<div", "<p>", "<Hr/>", " class=x", "\ncontrols", "/",
          ">",  "p",  "DiV", "h1",   "h7",  "video", "Controls", "loop",       "=",
          "\"", "'",  "x",   "-",    ".",   ":",     "_",        "span",       "1"}},
        {"html_line", cvl_scan_html_line, seq({v.html_tag, star(v.blank), v.line_break}),
         tag_atoms},
        {"fence",
         cvl_scan_fence,
         seq({v.lead, fence_run, star(v.blank), v.line_end}),
         {"`", "```", "~", "~~~", "'", "x"}},
        {"fence_info",
         cvl_scan_fence_info,
         seq({v.lead, fence_run, plus(except("\n\r'`")), v.line_end}),
         {"`", "```", "~", "~~~", "'", "x", "{"}},
        {"meta_line",
         cvl_scan_meta_line,
         seq({opt(seq({v.lead, lit("---"), star(lit("-")), v.line_break})), v.meta_key, lit(":"),
              star(except("\n\r")), v.line_end}),
         {"-", "---", ":", "_", ".", "a", "1", "x: y"}},
        {"meta_key_line",
         cvl_scan_meta_key_line,
         seq({v.meta_key, lit(":"), star(v.blank), v.line_end}),
         {"-", ":", "_", ".", "a", "1", " ", "\n"}},
        {"meta_key", cvl_scan_meta_key, v.meta_key, {"-", ":", "_", ".", "a", "1"}},
        {"definition",
         cvl_scan_definition,
         seq({v.lead, lit(":"), alt({plus(v.blank), seq({star(v.blank), v.visible})})}),
         {":", "a", "-"}},
        {"table_separator",
         cvl_scan_table_separator,
         seq({opt(alt({v.blank, lit("|")})), star(v.blank),
              plus(seq({marks, star(v.blank), lit("|"), star(v.blank)})),
              opt(seq({marks, star(v.blank)})), v.line_end}),
         {"|", "-", "=", ":", "+", "---", " ", "x"}},
        {"rule",
         cvl_scan_rule,
         seq({v.lead, alt({seq({lit("--"), star(lit("-"))}), seq({lit("=="), star(lit("="))})}),
              v.line_end}),
         {"-", "=", "--", "x"}},
        // A line of "#" marks and blanks alone is no header.
        {"atx",
         cvl_scan_atx,
         unless(seq({plus(lit("#")), plus(v.blank), v.visible}),
                seq({lit("#"), star(alt({lit("#"), v.blank})), v.line_end})),
         {"#", "##", "x"}},
        {"spnl",
         cvl_scan_spnl,
         alt({seq({plus(v.blank), opt(seq({v.line_break, star(v.blank)}))}),
              seq({v.line_break, star(v.blank)})}),
         {"x"}},
        {"attr_name", cvl_scan_attr_name, v.attr_name, {":", "_", ".", "-", "=", "a", "1"}},
        {"attr_value", cvl_scan_attr_value, v.attr_value, {"\"", "'", ".", "-", "a", "1", "/"}},
        {"attr",
         cvl_scan_attr,
         v.attribute,
         {"a", "b", "=", "\"", "'", ".", "-", ":", "_", "1", "loop"}},
        {"attr_list",
         cvl_scan_attr_list,
         plus(alt({v.attribute, v.bool_attr})),
         {"a", "b", "=", "\"", "'", ".", "-", "loop", "AutoPlay", "controls", "muted", "x"}},
        {"email",
         cvl_scan_email,
         v.email,
         {"mailto:", "MailTo:", "@", "!", "$", "%", "+", "-", ".", "/", "_", "~", ">", "<", ":",
          "a", "1"}},
        {"url",
         cvl_scan_url,
         alt({seq({plus(chr(alpha)), lit("://"), plus(chr([](uint32_t c) {
                       return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '>' &&
                              c != nbsp_cp;
                   }))}),
              v.email}),
         {"mailto:", "@", "://", ":", "/", "http", ">", "<", "a", "1", "."}},
        {"abbr_def", cvl_scan_abbr_def, definition_line("[>"), def_atoms("[>")},
        {"cite_def", cvl_scan_cite_def, definition_line("[#"), def_atoms("[#")},
        {"note_def", cvl_scan_note_def, definition_line("[^"), def_atoms("[^")},
        {"gloss_def", cvl_scan_gloss_def, definition_line("[?"), def_atoms("[?")},
        {"link_def", cvl_scan_link_def,
         seq({v.lead, lit("["), v.label, lit("]:"), v.spaced_break, plus(v.visible),
              opt(seq({star(v.blank), opt(v.line_break), v.title})), star(v.blank), v.line_end}),
         def_atoms("[>")},
        {"link_def_attrs", cvl_scan_link_def_attrs, seq({v.lead, lit("["), v.label, def_rest}),
         def_atoms("[?")},
        {"html_tag", cvl_scan_html_tag, v.html_tag, tag_atoms},
        {"html_comment",
         cvl_scan_html_comment,
         v.html_comment,
         {"<!--", "-->", "<!-- ", " -->", "-", ">", "<", "!", "x"}},
        {"destination", cvl_scan_destination, plus(v.visible), {"<", ">", "a"}},
        {"title", cvl_scan_title, v.title, {"\"", "'", "(", ")", "a"}},
    };
}

// The coded forms of one separator cell, from blanks through the terminator.
const std::vector<std::pair<Pat, size_t>> &align_forms()
{
    static const std::vector<std::pair<Pat, size_t>> forms = [] {
        Vocabulary v;
        Pat dash = plus(one_of("-="));
        Pat end = seq({star(v.blank), alt({lit("|"), lit("\n"), lit("\r"), nul()})});
        const std::pair<Pat, size_t> marks[] = {
            {seq({lit(":"), dash}), 1},
            {seq({dash, lit(":")}), 2},
            {seq({lit(":"), dash, lit(":")}), 4},
            {seq({dash, lit("+")}), 8},
            {seq({lit(":"), dash, lit("+")}), 9},
            {seq({dash, lit(":"), lit("+")}), 10},
            {seq({lit(":"), dash, lit(":"), lit("+")}), 12},
        };
        std::vector<std::pair<Pat, size_t>> out;
        for (const auto &[m, code] : marks)
            out.push_back({seq({star(v.blank), m, end}), code});
        return out;
    }();
    return forms;
}

// The code of the first form that matches, else 0.
size_t align_model(const std::string &t)
{
    for (const auto &[form, code] : align_forms())
        if (longest(form, t)) return code;
    return 0;
}

// Bytes every form meets: blanks, line breaks, letters, and characters that
// are multi-byte (at the edges of each lead byte's range), cut short,
// overlong or otherwise malformed. Any other byte comes as a raw pick.
const std::vector<std::string> common_atoms = {
    " ",
    "\t",
    "\xc2\xa0",
    "\n",
    "\r",
    "\r\n",
    "\n ",
    "a",
    "Z",
    "0",
    "\xc3\xa9",
    "\xc2\x80",
    "\xc2\xa1",
    "\xdf\xbf",
    "\xe0\xa0\x80",
    "\xe2\x82\xac",
    "\xed\xa0\x80",
    "\xef\xbf\xbf",
    "\xf0\x90\x80\x80",
    "\xf3\xbf\xbf\xbf",
    "\xf4\x8f\xbf\xbf",
    "\xff",
    "\xc3",
    "\xe0\x80\x80",
    "\xe0\x9f\xbf",
    "\xc0\xaf",
    "\xc1\xbf",
    "\xf0\x8f\xbf\xbf",
    "\xf4\x90\x80\x80",
    "\xf5\x80\x80\x80",
    "\xe1\x80",
    "\x80",
};

// Names the scanner and shows the text before trapping, so a crash reads
// without a debugger.
void check(const char *name, const std::string &text, size_t got, size_t want)
{
    if (got == want) return;
    fprintf(stderr, "%s: got %zu, the form gives %zu, text:", name, got, want);
    for (unsigned char c : text)
        fprintf(stderr, " %02X", c);
    fprintf(stderr, "\n");
    __builtin_trap();
}

size_t run(size_t (*scan)(const char *), const std::string &text)
{
    auto buffer = std::make_unique<char[]>(text.size() + 1);
    memcpy(buffer.get(), text.c_str(), text.size() + 1);
    return scan(buffer.get());
}

// Blanks and line breaks, which nearly every form cares about.
const std::vector<std::string> spacing_atoms = {" ", "\t", "\xc2\xa0", "\n", "\r", "\r\n", "\n "};

void add_atom(Bytes &in, const std::vector<std::string> &atoms, std::string &text)
{
    // Half the picks take one of the form's own characters, a quarter blanks
    // or line breaks.
    unsigned kind = in.pick(4);
    if (kind < 2) {
        text += atoms[in.pick(static_cast<unsigned>(atoms.size()))];
    } else if (kind == 2) {
        text += spacing_atoms[in.pick(static_cast<unsigned>(spacing_atoms.size()))];
    } else {
        unsigned k = in.pick(static_cast<unsigned>(common_atoms.size() + 1));
        text += k < common_atoms.size() ? common_atoms[k]
                                        : std::string(1, static_cast<char>(1 + in.pick(255)));
    }
}

// Half the texts start as a text of the form, then take a few edits (bytes
// cut out, atoms put in, mostly between the form's parts); all go on with
// atoms while input lasts.
std::string build_text(Bytes &in, const Pat &form, const std::vector<std::string> &atoms)
{
    Draft draft;
    if (in.pick(2)) form.gen(in, draft);
    std::string &text = draft.text;
    for (unsigned edits = in.pick(3); edits > 0; edits--) {
        size_t at = in.pick(4) && !draft.cuts.empty()
                        ? draft.cuts[in.pick(static_cast<unsigned>(draft.cuts.size()))]
                        : in.pick(static_cast<unsigned>(text.size() + 1));
        at = std::min(at, text.size());
        text.erase(at, in.pick(3));
        std::string atom;
        add_atom(in, atoms, atom);
        text.insert(at, atom);
    }
    while (in.at < in.size && text.size() < 64)
        add_atom(in, atoms, text);
    text.resize(std::min(text.size(), max_text));
    return text;
}

const std::vector<std::string> align_atoms = {"|", "-", "=", ":", "+", " ", "x"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<Case> cases = make_cases();
    Bytes in{data, size};
    unsigned which = in.pick(static_cast<unsigned>(cases.size() + 1));
    static const Pat any_align = [] {
        std::vector<Pat> forms;
        for (const auto &f : align_forms())
            forms.push_back(f.first);
        return alt(forms);
    }();
    std::string text = which < cases.size() ? build_text(in, cases[which].form, cases[which].atoms)
                                            : build_text(in, any_align, align_atoms);
    // Scanners are called from any byte of a line, so every suffix is a case.
    for (size_t from = 0; from == 0 || from < text.size(); from++) {
        std::string rest = text.substr(from);
        if (which < cases.size())
            check(cases[which].name, rest, run(cases[which].scan, rest),
                  longest(cases[which].form, rest));
        else
            check("align_cell", rest, run(cvl_scan_align_cell, rest), align_model(rest));
    }
    return 0;
}
