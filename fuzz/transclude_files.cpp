// Transclusion over a small random folder of files: texts that include each
// other by marker, spelt with "./", "..", symbolic links, absolute paths,
// missing files, folders, ".*", "TOC", metadata with "transclude base" and
// inner texts near the length limit. A model that follows the marker rules
// step by step gives the expected text and manifest; checked besides: every
// cycle stops, the caller's in-progress list comes back to its count, and a
// header or footer value lands where it belongs, and the engine's
// transclusion list names the files the model tried. The chain of files being
// included is compared by canonical path, as the engine does, so that other
// spellings of a file also stop. Texts may hold NUL bytes, which neither cut
// an included file short nor hide a marker; a marker holding one stays. Past
// the engine's limits on one call (files read, bytes read, nesting depth) a
// marker stays as written.
//
// Input: a flags byte (bit 0 "transclude base: sub" on the top text, bit 1
// search path NULL, bits 2-4 output format, bit 5 header and footer values,
// bit 6 a caller's in-progress list), then five texts (four files and the top
// text), each a length byte and that many bytes of recipe.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "markup/api.h"
#include "markup/files.h"
#include "markup/transclude.h"

namespace
{

[[noreturn]] void breach(const char *what)
{
    std::fprintf(stderr, "breach: %s\n", what);
    __builtin_trap();
}

void expect(bool holds, const char *what)
{
    if (!holds) breach(what);
}

// The folder: root/ with sub/, the files a.md, b.md, sub/c.md, x.html and
// the links l.md -> a.md, sub/l.md -> ../b.md. Made once per process and
// removed at exit (its name lives in a plain array, which exit never frees).
char folder_name[] = "/tmp/jw_transclude_XXXXXX";

void remove_folder()
{
    const std::string r = folder_name;
    for (const char *name : {"a.md", "b.md", "sub/c.md", "x.html", "l.md", "sub/l.md"})
        unlink((r + "/" + name).c_str());
    rmdir((r + "/sub").c_str());
    rmdir(r.c_str());
}

const std::string &root()
{
    static const std::string folder = [] {
        if (!mkdtemp(folder_name)) breach("mkdtemp");
        std::string made = folder_name;
        if (mkdir((made + "/sub").c_str(), 0700) != 0 || symlink("a.md", (made + "/l.md").c_str()) != 0 ||
            symlink("../b.md", (made + "/sub/l.md").c_str()) != 0)
            breach("folder setup");
        std::atexit(remove_folder);
        return made;
    }();
    return folder;
}

const char *const file_names[] = {"a.md", "b.md", "sub/c.md", "x.html"};
constexpr size_t file_count = sizeof file_names / sizeof *file_names;

std::string marker_path(uint8_t pick, uint8_t pad)
{
    switch (pick % 14) {
    case 0: return "a.md";
    case 1: return "./a.md";
    case 2: return "sub/../a.md";
    case 3: return "b.md";
    case 4: return "sub/c.md";
    case 5: return "c.md";
    case 6: return "l.md";
    case 7: return "sub/l.md";
    case 8: return "missing.md";
    case 9: return "sub";
    case 10: return "x.*";
    case 11: return "TOC";
    case 12: return root() + "/b.md";
    default: {
        // 995 to 998 bytes of inner text around the 997-byte limit.
        std::string padded;
        size_t want = 995 + pad % 4;
        while (padded.size() + 4 + 2 <= want) padded += "./";
        if (padded.size() + 4 < want) padded += "/";
        return padded + "a.md";
    }
    }
}

// A recipe byte: a marker (with the next byte), a stray "{{" or "}}", a line
// feed, a metadata line or byte-order mark at the start, a NUL byte or a
// letter.
std::string build_text(const uint8_t *data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; i++) {
        uint8_t b = data[i];
        if (b < 0x30 && i + 1 < size) {
            text += "{{" + marker_path(b, data[i + 1]) + "}}";
            i++;
        } else if (b < 0x34) {
            text += b & 1 ? "{{" : "}}";
        } else if (b < 0x38) {
            text += "\n";
        } else if (b == 0x38 && text.empty()) {
            text += "title: t\n\n";
        } else if (b == 0x39 && text.empty()) {
            text += "\xEF\xBB\xBF";
        } else if (b == 0x3A) {
            text += '\0';
        } else {
            text += static_cast<char>('a' + b % 26);
        }
    }
    return text;
}

std::string canonical(const std::string &path)
{
    char *resolved = cvl_path_absolute(path.c_str());
    if (!resolved) return path;
    std::string copy = resolved;
    free(resolved);
    return copy;
}

std::string strip_bom(std::string text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

size_t metadata_end(const std::string &text)
{
    size_t end = 0;
    return cvl_text_has_metadata(text.c_str(), &end) ? end : 0;
}

std::string metadata_value(const std::string &text, const char *key)
{
    if (!metadata_end(text)) return {};
    char *value = cvl_text_metadata_value(text.c_str(), key);
    std::string copy = value ? value : "";
    free(value);
    return copy;
}

// The engine's limits on one call.
constexpr size_t deepest_nesting = 100;
constexpr size_t most_files_read = 10000;
constexpr size_t most_bytes_read = size_t{64} << 20;

// The marker rules, with the chain compared by canonical path as the engine
// does, over the files' contents keyed by canonical path.
struct model {
    std::map<std::string, std::string> files;
    short format;
    std::vector<std::string> manifest;
    int depth = 0;
    size_t caller_entries = 0;
    size_t files_read = 0;
    size_t bytes_read = 0;

    std::string run(std::string text, const char *search_path, const std::string &source_path,
                    std::vector<std::string> &chain)
    {
        expect(++depth <= 16, "cycle not stopped in the model");
        size_t cut = source_path.rfind('/');
        std::string folder = cut == std::string::npos || cut == 0 ? "" : source_path.substr(0, cut + 1);
        std::string base;
        bool has_base = search_path != nullptr;
        if (has_base) base = search_path;
        size_t from = metadata_end(text);
        if (from) {
            char *value = cvl_text_metadata_value(text.c_str(), "transclude base");
            if (value) {
                char *joined = cvl_path_join(folder.c_str(), value);
                base = joined;
                has_base = true;
                free(joined);
                free(value);
            }
        }
        if (!has_base) {
            depth--;
            return text;
        }
        if (base.empty() || base.back() != '/') base += '/';
        size_t n = chain.size();
        while (from < text.size()) {
            size_t start = text.find("{{", from);
            if (start == std::string::npos) break;
            size_t close = text.find("}}", start + 2);
            if (close == std::string::npos) break;
            size_t d = close - start;
            std::string inner = text.substr(start + 2, d - 2);
            if (d >= 1000 || inner.find('\0') != std::string::npos) {
                from = start + 2;
                continue;
            }
            if (inner == "TOC") {
                from = close;
                continue;
            }
            std::string path = !inner.empty() && inner[0] == '/' ? inner : base + inner;
            if (d > 3 && format != 11 && inner.ends_with(".*")) {
                static const char *const ext[] = {".html", ".html", ".tex", ".tex", ".tex", ".fodt", ".fodt"};
                path.replace(path.size() - 2, 2, format < 7 ? ext[format] : ".txt");
            }
            std::string resolved = canonical(path);
            bool cycle = false;
            for (size_t i = 0; i < n; i++) cycle = cycle || canonical(chain[i]) == resolved;
            if (cycle || chain.size() - caller_entries >= deepest_nesting || files_read == most_files_read) {
                from = start + 2;
                continue;
            }
            bool listed = false;
            for (const std::string &p : manifest) listed = listed || p == path;
            if (!listed) manifest.push_back(path);
            auto file = files.find(resolved);
            const std::string read = file == files.end() ? "" : strip_bom(file->second);
            if (file == files.end() || read.size() > most_bytes_read - bytes_read) {
                from = start + 2;
                continue;
            }
            files_read++;
            bytes_read += read.size();
            chain.push_back(resolved);
            std::string included = run(read, base.c_str(), path, chain);
            chain.pop_back();
            included.erase(0, metadata_end(included));
            text.replace(start, d + 2, included);
            from = start + included.size();
        }
        chain.resize(n);
        depth--;
        return text;
    }
};

void write_file(const std::string &path, const std::string &text)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) breach("cannot write a file");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

std::string take_text(const uint8_t *&data, size_t &size)
{
    if (!size) return {};
    size_t len = data[0] < size - 1 ? data[0] : size - 1;
    std::string text = build_text(data + 1, len);
    data += 1 + len;
    size -= 1 + len;
    return text;
}

void check_header_footer(const std::string &text)
{
    DString *source = d_string_new(nullptr);
    d_string_append_bytes(source, text.data(), text.size());
    cvl_insert_header_file(source);
    std::string expected = text;
    size_t end = metadata_end(text);
    if (end) {
        char *header = cvl_text_metadata_value(text.c_str(), "cvlheader");
        // A line right after the block starts a line of its own.
        bool line_follows = end < text.size() && text[end] != '\n' && text[end] != '\r';
        if (header) expected.insert(end, "\n\n" + std::string(header) + (line_follows ? "\n" : ""));
        free(header);
    }
    expect(std::string(source->text, source->length) == expected, "header not after the metadata block");
    cvl_append_footer_file(source);
    std::string footer = metadata_value(expected, "cvlfooter");
    if (!footer.empty()) expected += "\n\n" + footer;
    expect(std::string(source->text, source->length) == expected, "footer not at the end");
    d_string_free(source, true);
}

// Checks and frees a transclusion list.
void check_listing(stack *listed, const std::vector<std::string> &paths)
{
    expect(listed && listed->count == paths.size(), "transclusion list size differs");
    for (size_t i = 0; i < listed->count; i++) {
        expect(paths[i] == static_cast<char *>(listed->items[i]), "transclusion list entry differs");
        free(listed->items[i]);
    }
    stack_free(listed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    uint8_t flags = data[0];
    data++;
    size--;
    const std::string &dir = root();

    model expected;
    static const short formats[] = {0, 1, 2, 4, 5, 7, 9, 11};
    expected.format = formats[flags >> 2 & 7];
    for (size_t i = 0; i < file_count; i++) {
        std::string text = take_text(data, size);
        std::string path = dir + "/" + file_names[i];
        write_file(path, text);
        expected.files[canonical(path)] = text;
    }
    std::string top = take_text(data, size);
    std::string meta;
    if (flags & 32) meta += "title: t\ncvlheader: {{b.md}}\ncvlfooter: tail\n";
    if (flags & 1) meta += "transclude base: sub\n";
    if (!meta.empty()) top = meta + "\n" + top;
    const char *search = flags & 2 ? nullptr : dir.c_str();
    std::string source_path = dir + "/top.md";

    check_header_footer(top);

    std::vector<std::string> chain;
    stack *caller_chain = nullptr;
    std::string outside = dir + "/b.md";
    if (flags & 64) {
        caller_chain = stack_new(0);
        stack_push(caller_chain, const_cast<char *>(outside.c_str()));
        chain.push_back(outside);
        expected.caller_entries = 1;
    }
    std::string want = expected.run(top, search, source_path, chain);

    DString *source = d_string_new(nullptr);
    d_string_append_bytes(source, top.data(), top.size());
    stack *manifest = stack_new(0);
    cvl_transclude(source, search, source_path.c_str(), expected.format, caller_chain, manifest);
    expect(std::string(source->text, source->length) == want, "text differs from the marker rules");
    expect(manifest->count == expected.manifest.size(), "manifest size differs");
    for (size_t i = 0; i < manifest->count; i++) {
        expect(expected.manifest[i] == static_cast<char *>(manifest->items[i]), "manifest entry differs");
        free(manifest->items[i]);
    }
    if (expected.format == 0 && !caller_chain) {
        // The text form of the note ends at its first NUL byte.
        model listing{expected.files, expected.format, {}, 0};
        std::vector<std::string> no_chain;
        listing.run(top.c_str(), search, source_path, no_chain);
        check_listing(cvl_text_transclusion_list(top.c_str(), search, source_path.c_str()), listing.manifest);
        // The DString form of the note is the whole of it.
        DString *whole = d_string_new(nullptr);
        d_string_append_bytes(whole, top.data(), top.size());
        check_listing(cvl_dstring_transclusion_list(whole, search, source_path.c_str()), expected.manifest);
        d_string_free(whole, true);
    }
    if (caller_chain) {
        expect(caller_chain->count == 1 && caller_chain->items[0] == outside.c_str(),
               "caller's in-progress list not restored");
        stack_free(caller_chain);
    }
    stack_free(manifest);
    d_string_free(source, true);
    for (size_t i = 0; i < file_count; i++) unlink((dir + "/" + file_names[i]).c_str());
    return 0;
}
