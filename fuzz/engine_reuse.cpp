// One engine driven through a random sequence of its programming interface
// (new or edited text, whole and range parses, exports in several formats
// and to a file, conversion, metadata queries and edits, the transclusion
// list, language, clear) over texts with metadata, definitions, notes,
// abbreviations, glossary terms, headers with a table of contents, tables
// with captions and CriticMarkup. Every answer must equal that of a fresh
// engine making only that call on the same text and settings, except where
// the answer depends on earlier calls by design:
// - randomness is process-wide, so both engines start each call from the
//   same seeds, and an export leaves the random-label seed it drew;
// - metadata queries answer from the entries the engine already holds
//   (those of its last parse, even of a text since edited), and read the
//   current text only when it holds none.
// Also: OUT_CVL returns the source unchanged and parses nothing; a whole
// parse's tree stays intact through the calls that do not parse; a range
// parse's tree belongs to the caller and outlives later parses and clears.
// A second engine may run beside the first, so that neither depends on
// process-wide state the other leaves behind.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "markup/api.h"
#include "markup/asset.h"
#include "markup/engine.h"
#include "markup/random.h"

namespace
{

using text_or_null = std::optional<std::string>;

void expect(bool holds, const char *what)
{
    if (holds) return;
    std::fprintf(stderr, "breach: %s\n", what);
    __builtin_trap();
}

text_or_null taken(char *owned)
{
    if (!owned) return std::nullopt;
    std::string copy(owned);
    free(owned);
    return copy;
}

text_or_null taken(DString *owned)
{
    if (!owned) return std::nullopt;
    std::string copy(owned->text, owned->length);
    d_string_free(owned, true);
    return copy;
}

text_or_null borrowed(const char *text)
{
    return text ? text_or_null(text) : std::nullopt;
}

std::vector<std::string> taken(stack *paths)
{
    std::vector<std::string> out;
    if (!paths) return out;
    for (size_t i = 0; i < paths->count; i++) {
        out.emplace_back(static_cast<char *>(paths->items[i]));
        free(paths->items[i]);
    }
    stack_free(paths);
    return out;
}

// Every field of every token, partners as preorder numbers.
std::string dump(const token *root)
{
    std::unordered_map<const token *, size_t> number;
    std::vector<const token *> order;
    std::vector<const token *> todo;
    if (root) todo.push_back(root);
    while (!todo.empty()) {
        const token *t = todo.back();
        todo.pop_back();
        number[t] = order.size();
        order.push_back(t);
        if (t->next) todo.push_back(t->next);
        if (t->child) todo.push_back(t->child);
    }
    std::ostringstream out;
    for (const token *t : order) {
        out << t->type << ' ' << t->start << '+' << t->len << ' ' << t->may_open << t->may_close
            << t->unpaired << ' ' << t->emit_start << '+' << t->emit_len;
        for (const token *link : {t->child, t->next, t->partner})
            out << ' ' << (link ? static_cast<long>(number.at(link)) : -1L);
        out << '\n';
    }
    return out.str();
}

// What an engine keeps of its last parse and export besides the tree: its
// lists of definitions and blocks, and the assets.
std::string records(const cvl_engine *e)
{
    std::ostringstream out;
    for (const stack *s : {e->abbreviation_stack, e->citation_stack, e->writer_definition_stack,
                           e->definition_block_stack, e->footnote_stack, e->glossary_stack,
                           e->header_stack, e->link_stack, e->table_stack})
        out << s->count << ' ';
    for (size_t i = 0; i < cvl_asset_table_count(e->assets); i++) {
        const cvl_asset *asset = cvl_asset_table_at(e->assets, i);
        out << '\n' << asset->url << ' ' << asset->stored_name;
    }
    return out.str();
}

// Files for transclusion and the file export, in a folder of this process.
struct scratch_folder {
    std::string path;
    scratch_folder()
    {
        char name[] = "/tmp/engine_reuse.XXXXXX";
        expect(mkdtemp(name) != nullptr, "no scratch folder");
        path = name;
        write("part.txt", "Included part with {{other.txt}}.\n");
        write("other.txt", "Title: other\n\nOther text.\n");
        write("loop.html", "Loop {{loop.html}} and {{part.txt}}\n");
    }
    ~scratch_folder()
    {
        for (const char *name : {"part.txt", "other.txt", "loop.html", "export.html"})
            unlink((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    void write(const char *name, const char *text) const
    {
        std::ofstream(path + "/" + name) << text;
    }
    std::string file(const char *name) const { return path + "/" + name; }
};

const scratch_folder &scratch()
{
    static const scratch_folder folder;
    return folder;
}

const char *const metadata_lines[] = {
    "Title: A Note\n",
    "title: Second title\n",
    "Author: Ann B. Cee\n",
    "CSS: style.css\n",
    "Base Header Level: 2\n",
    "HTML Header: <meta x=\"1\">\n",
    "HTML Footer: <p>f</p>\n",
    "Tags: one, two\n",
    "Language: de\n",
    "Quotes Language: french\n",
    "LaTeX Mode: beamer\n",
    "Transclude Base: .\n",
    "  continued value\n",
    "Key:\n",
    "---\n",
};

const char *const body_pieces[] = {
    "# First Header\n",
    "## Second [manual]\n",
    "Setext header\n-------\n",
    "{{TOC}}\n",
    "{{TOC:2}}\n",
    "[link]: http://example.org/a \"A title\" class=\"c\"\n",
    "[Link]: <http://example.org/b>\n",
    "[link][] and [Link] and [text][link] ",
    "![image][link] ![pic](p.png \"t\") ",
    "*[HTML]: Hyper Text Markup\n",
    "[>abbr]: Abbreviated form\n",
    "HTML and [>abbr] ",
    "[?term]: A glossary entry\n",
    "[?term] and term ",
    "[^note]: The note text.\n",
    "[^note] and [^other] and ^[inline note] ",
    "[#cite]: A book.\n",
    "[#cite] and [#missing] ",
    "| a | b |\n|:--|--:|\n| 1 | 2 |\n[Table caption][tab]\n",
    "see [tab] and [First Header] ",
    "Term\n: Definition\n",
    "<mailto:someone@example.org> ",
    "{++added++} {--gone--} {~~old~>new~~} {==marked==}{>>note<<} ",
    "{{part.txt}} {{loop.*}} ",
    "*em* **strong** `code` \"quoted\" it's -- ... ",
    "$x^2$ H~2~O ",
    "<!-- comment --> ",
    "plain words ",
    "\n",
    "\n\n",
    "> quoted [^note]\n",
    "- item [link]\n- item two\n",
};

std::string text_from(FuzzedDataProvider &data)
{
    std::string text;
    if (data.ConsumeBool()) {
        size_t lines = data.ConsumeIntegralInRange<size_t>(1, 4);
        for (size_t i = 0; i < lines; i++)
            text += data.PickValueInArray(metadata_lines);
        if (data.ConsumeBool()) text += "\n";
    }
    size_t pieces = data.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < pieces; i++) {
        if (data.ConsumeIntegralInRange(0, 15) == 0) {
            text += data.ConsumeRandomLengthString(16);
        } else {
            text += data.PickValueInArray(body_pieces);
        }
    }
    return text;
}

unsigned long extensions_from(FuzzedDataProvider &data)
{
    const unsigned long common[] = {EXT_COMPLETE,    EXT_SNIPPET,       EXT_SMART,
                                    EXT_NOTES,       EXT_NO_LABELS,     EXT_MASK_EMAIL,
                                    EXT_CRITIC,      EXT_CRITIC_ACCEPT, EXT_CRITIC_REJECT,
                                    EXT_RANDOM_FOOT, EXT_TRANSCLUDE,    EXT_RANDOM_LABELS};
    unsigned long extensions = 0;
    for (unsigned long bit : common)
        if (data.ConsumeBool()) extensions |= bit;
    for (unsigned long rare : {EXT_COMPATIBILITY, EXT_SKIP_METADATA})
        if (data.ConsumeIntegralInRange(0, 7) == 0) extensions |= rare;
    return extensions;
}

// The process-wide generators, set alike before each call of either engine.
void seed_randomness(unsigned seed)
{
    srand(seed);
    cvl_rng_seed(314159);
}

// The random-label seed an export draws after seed_randomness(seed).
unsigned label_seed_after(unsigned seed, unsigned long extensions)
{
    srand(seed);
    if (extensions & EXT_RANDOM_FOOT) rand();
    return extensions & EXT_RANDOM_LABELS ? static_cast<unsigned>(rand() % 32000) : 0;
}

// The text's bytes, a NUL among them too.
DString *string_of(const std::string &text)
{
    DString *s = d_string_new(nullptr);
    d_string_append_bytes(s, text.data(), text.size());
    return s;
}

struct fresh_engine {
    fresh_engine(const std::string &text, unsigned long extensions, short language)
        : engine(cvl_engine_from_dstring(string_of(text), extensions))
    {
        expect(engine != nullptr, "no fresh engine");
        cvl_engine_set_language(engine, language);
    }
    ~fresh_engine() { cvl_engine_destroy(engine, true); }
    fresh_engine(const fresh_engine &) = delete;
    fresh_engine &operator=(const fresh_engine &) = delete;
    cvl_engine *engine;
};

constexpr size_t whole_text = static_cast<size_t>(-1);

const short export_formats[] = {OUT_HTML, OUT_HTML, OUT_HTML, OUT_CVL, OUT_EPUB, OUT_LATEX};
const char *const keys[] = {"title", "Title",   "AUTHOR", "tags", "css", "base header level",
                            "key",   "missing", "New Key"};
const char *const values[] = {"New value", "", "x: y", "multi\nline", "  spaced"};

class reuse_run
{
  public:
    reuse_run(unsigned long extensions, const std::string &text)
        : extensions_(extensions), engine_(cvl_engine_from_dstring(string_of(text), extensions))
    {
        expect(engine_ != nullptr, "no engine");
    }
    ~reuse_run()
    {
        token_chain_destroy(kept_range_);
        cvl_engine_destroy(engine_, true);
    }
    reuse_run(const reuse_run &) = delete;
    reuse_run &operator=(const reuse_run &) = delete;

    void step(FuzzedDataProvider &data)
    {
        unsigned seed = data.ConsumeIntegral<uint16_t>();
        switch (data.ConsumeIntegralInRange(0, 13)) {
        case 0:
            replace_text(text_from(data));
            break;
        case 1:
            edit_text(data);
            break;
        case 2:
            parse_all();
            break;
        case 3:
            parse_range(data);
            break;
        case 4:
            export_data(seed, data.PickValueInArray(export_formats));
            break;
        case 5:
            convert(seed, data.PickValueInArray(export_formats));
            break;
        case 6:
            export_file(seed);
            break;
        case 7:
            metadata_value(data.PickValueInArray(keys));
            break;
        case 8:
            metadata_keys();
            break;
        case 9:
            has_metadata();
            break;
        case 10:
            set_metadata(data.PickValueInArray(keys), data.PickValueInArray(values));
            break;
        case 11:
            transclusion_list();
            break;
        case 12:
            set_language(data.ConsumeIntegralInRange<short>(0, 7));
            break;
        default:
            clear();
            break;
        }
        expect(engine_->extensions == extensions_, "the extensions changed");
        expect(engine_->label_seed == label_seed_, "the random-label seed changed");
        expect(dump(cvl_engine_root(engine_)) == root_dump_, "the engine's tree changed");
        expect(records(engine_) == records_, "the engine's records changed");
        expect(dump(kept_range_) == kept_dump_, "a later call changed a range parse's tree");
        for (const auto &[value, copy] : borrowed_)
            expect(value == copy, "a metadata value died before a clear");
    }

  private:
    std::string text() const { return {engine_->source->text, engine_->source->length}; }

    // As the editor does: empty the source and append the new text.
    void replace_text(const std::string &text)
    {
        DString *source = cvl_engine_source(engine_);
        d_string_erase(source, 0, source->length);
        d_string_append_bytes(source, text.data(), text.size());
    }

    void edit_text(FuzzedDataProvider &data)
    {
        DString *source = cvl_engine_source(engine_);
        size_t at = data.ConsumeIntegralInRange<size_t>(0, source->length);
        if (data.ConsumeBool())
            d_string_insert(source, at, data.PickValueInArray(body_pieces));
        else
            d_string_erase(source, at, data.ConsumeIntegralInRange<size_t>(0, 40));
    }

    // The engine now holds the metadata entries of that parse of the text,
    // and records like those of the fresh engine that made the same calls.
    void parsed(const cvl_engine *fresh, const std::string &source, size_t start = 0,
                size_t len = whole_text)
    {
        held_ = {source, start, len, how::parse};
        root_dump_ = dump(cvl_engine_root(engine_));
        records_ = records(fresh);
        expect(records(engine_) == records_, "records differ");
        borrowed_.clear();
    }

    void parse_all()
    {
        std::string now = text();
        cvl_engine_parse_all(engine_);
        fresh_engine fresh(now, extensions_, language_);
        cvl_engine_parse_all(fresh.engine);
        expect(dump(cvl_engine_root(engine_)) == dump(cvl_engine_root(fresh.engine)),
               "whole parse differs");
        parsed(fresh.engine, now);
    }

    void parse_range(FuzzedDataProvider &data)
    {
        std::string now = text();
        size_t start = data.ConsumeIntegralInRange<size_t>(0, now.size());
        size_t len = data.ConsumeBool()
                         ? whole_text
                         : data.ConsumeIntegralInRange<size_t>(0, now.size() - start);
        token *mine = cvl_engine_parse_range(engine_, start, len);
        expect(cvl_engine_root(engine_) == nullptr, "a range parse left a stored tree");
        fresh_engine fresh(now, extensions_, language_);
        token *theirs = cvl_engine_parse_range(fresh.engine, start, len);
        std::string mine_dump = dump(mine);
        expect(mine_dump == dump(theirs), "range parse differs");
        token_chain_destroy(theirs);
        parsed(fresh.engine, now, start, len);
        // The caller's tree stays until the next range parse.
        token_chain_destroy(kept_range_);
        kept_range_ = mine;
        kept_dump_ = mine_dump;
    }

    void after_export(unsigned seed, const std::string &now, fresh_engine &fresh)
    {
        expect(dump(cvl_engine_root(engine_)) == dump(cvl_engine_root(fresh.engine)),
               "tree after an export differs");
        label_seed_ = label_seed_after(seed, extensions_);
        expect(engine_->label_seed == label_seed_, "random-label seed not the one drawn");
        parsed(fresh.engine, now);
    }

    void export_data(unsigned seed, short format)
    {
        std::string now = text();
        seed_randomness(seed);
        text_or_null mine = taken(cvl_engine_export_data(engine_, format, nullptr));
        if (format == OUT_CVL) {
            expect(mine == now, "OUT_CVL export is not the source");
            expect(text() == now, "OUT_CVL export changed the source");
            return;
        }
        fresh_engine fresh(now, extensions_, language_);
        seed_randomness(seed);
        expect(mine == taken(cvl_engine_export_data(fresh.engine, format, nullptr)),
               "export differs");
        after_export(seed, now, fresh);
    }

    void convert(unsigned seed, short format)
    {
        std::string now = text();
        seed_randomness(seed);
        text_or_null mine = taken(cvl_engine_convert(engine_, format));
        fresh_engine fresh(now, extensions_, language_);
        seed_randomness(seed);
        expect(mine == taken(cvl_engine_convert(fresh.engine, format)), "conversion differs");
        after_export(seed, now, fresh);
    }

    void export_file(unsigned seed)
    {
        std::string now = text();
        std::string path = scratch().file("export.html");
        unlink(path.c_str());
        seed_randomness(seed);
        cvl_engine_export_file(engine_, OUT_HTML, nullptr, path.c_str());
        std::ifstream in(path, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fresh_engine fresh(now, extensions_, language_);
        seed_randomness(seed);
        expect(written == taken(cvl_engine_export_data(fresh.engine, OUT_HTML, nullptr)),
               "file export differs");
        after_export(seed, now, fresh);
    }

    // A fresh engine holding the entries this one holds: one that made the
    // same parse (or read) of the same text when that gave entries, else one
    // over the current text, which the query then reads. The flag says
    // which.
    std::unique_ptr<fresh_engine> holding(bool &from_held) const
    {
        from_held = false;
        if (held_) {
            auto e = std::make_unique<fresh_engine>(held_->text, extensions_, language_);
            if (held_->made_by == how::read)
                cvl_engine_has_metadata(e->engine, nullptr);
            else if (held_->start == 0 && held_->len == whole_text)
                cvl_engine_parse_all(e->engine);
            else
                token_chain_destroy(cvl_engine_parse_range(e->engine, held_->start, held_->len));
            from_held = e->engine->metadata_stack->count > 0;
            if (from_held) return e;
        }
        return std::make_unique<fresh_engine>(text(), extensions_, language_);
    }

    template <typename Query> void check_query(Query query, const char *what)
    {
        bool from_held;
        std::unique_ptr<fresh_engine> model = holding(from_held);
        expect(query(engine_) == query(model->engine), what);
        expect(engine_->metadata_stack->count == model->engine->metadata_stack->count,
               "the engine holds other metadata entries");
        // Without held entries the query read the current text's.
        if (!from_held) held_ = {text(), 0, whole_text, how::read};
    }

    void metadata_value(const char *key)
    {
        check_query([&](cvl_engine *e) { return borrowed(cvl_engine_metadata_value(e, key)); },
                    "metadata value differs");
        // Borrowed from the engine until its next clear.
        if (const char *value = cvl_engine_metadata_value(engine_, key))
            borrowed_.emplace_back(value, value);
    }

    void metadata_keys()
    {
        check_query([](cvl_engine *e) { return taken(cvl_engine_metadata_keys(e)); },
                    "metadata keys differ");
    }

    // Reads the current text afresh whatever the engine holds.
    void has_metadata()
    {
        size_t mine_end = SIZE_MAX, fresh_end = SIZE_MAX;
        bool mine = cvl_engine_has_metadata(engine_, &mine_end);
        fresh_engine fresh(text(), extensions_, language_);
        bool theirs = cvl_engine_has_metadata(fresh.engine, &fresh_end);
        expect(mine == theirs && mine_end == fresh_end, "metadata block differs");
        held_ = {text(), 0, whole_text, how::read};
    }

    void set_metadata(const char *key, const char *value)
    {
        std::string now = text();
        cvl_engine_set_metadata_value(engine_, key, value);
        fresh_engine fresh(now, extensions_, language_);
        cvl_engine_set_metadata_value(fresh.engine, key, value);
        expect(text() == std::string(fresh.engine->source->text, fresh.engine->source->length),
               "metadata edit differs");
        // The entries read before the edit describe the old text: none stay.
        held_.reset();
    }

    void transclusion_list()
    {
        std::string folder = scratch().path, file = scratch().file("note.txt");
        std::string now = text();
        std::vector<std::string> mine =
            taken(cvl_engine_transclusion_list(engine_, folder.c_str(), file.c_str()));
        fresh_engine fresh(now, extensions_, language_);
        expect(mine ==
                   taken(cvl_engine_transclusion_list(fresh.engine, folder.c_str(), file.c_str())),
               "transclusion list differs");
        expect(text() == now, "the transclusion list changed the source");
    }

    void set_language(short language)
    {
        cvl_engine_set_language(engine_, language);
        language_ = language;
    }

    void clear()
    {
        cvl_engine_clear(engine_);
        held_.reset();
        root_dump_.clear();
        cvl_engine *empty = cvl_engine_from_text("", extensions_);
        records_ = records(empty);
        cvl_engine_destroy(empty, true);
        borrowed_.clear();
    }

    unsigned long extensions_;
    short language_ = 0;
    cvl_engine *engine_;
    unsigned label_seed_ = 0;
    // The call whose metadata entries the engine holds, if any.
    enum class how { parse, read };
    struct earlier_call {
        std::string text;
        size_t start, len;
        how made_by;
    };
    std::optional<earlier_call> held_;
    std::string root_dump_;
    std::string records_ = records(engine_);
    std::vector<std::pair<const char *, std::string>> borrowed_;
    token *kept_range_ = nullptr;
    std::string kept_dump_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    unsigned long extensions = extensions_from(data);
    reuse_run run(extensions, text_from(data));
    std::optional<reuse_run> other;
    if (data.ConsumeBool()) {
        extensions = extensions_from(data);
        other.emplace(extensions, text_from(data));
    }
    size_t steps = data.ConsumeIntegralInRange<size_t>(1, 24);
    for (size_t i = 0; i < steps && data.remaining_bytes() > 0; i++)
        (other && data.ConsumeBool() ? *other : run).step(data);
    return 0;
}
