// Transclusion: "{{path}}" markers replaced by the contents of the named
// files, recursively. A file is never included inside its own inclusion;
// the chain of files being included is compared by canonical path, so that
// another spelling of the same file ("./a.md", a symbolic link) cannot
// recurse until the stack runs out. One call's work is bounded too: past its
// limits a marker stays as written, as for a file that cannot be read.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "markup/api.h"
#include "markup/extensions.h"
#include "markup/files.h"
#include "markup/output_formats.h"
#include "markup/temporary_engine.hpp"
#include "markup/transclude.h"

namespace
{

constexpr size_t longest_marker = 1000; // "{{" to "}}", exclusive of "}}"

// Each level of nesting is a recursive call, so its depth bounds the stack
// (a few hundred bytes a level; worker threads may have 1 MiB or less). No
// real document nests files a hundred deep.
constexpr size_t deepest_nesting = 100;
// A few small files that each include the next many times are read
// exponentially often, and large ones grow the text as fast: a tiny folder
// must not hang the preview. Real documents stay far below both.
constexpr size_t most_files_read = 10000;
constexpr size_t most_bytes_read = size_t{64} << 20;

struct malloc_deleter {
    void operator()(char *p) const { free(p); }
};
using owned_text = std::unique_ptr<char, malloc_deleter>;

// The canonical form of a path, or the path as written when it does not
// resolve (such a file cannot be read anyway).
std::string canonical(const char *path)
{
    owned_text resolved(cvl_path_absolute(path));
    return resolved ? std::string(resolved.get()) : std::string(path);
}

const char *extension_for(short format)
{
    if (format <= OUT_EPUB) return ".html";
    if (format <= OUT_MEMOIR) return ".tex";
    if (format <= OUT_ODT) return ".fodt";
    return ".txt";
}

// Where the metadata block ends, and the base folder for relative marker
// paths (the search path, or the "transclude base" of the metadata).
struct source_setting {
    size_t metadata_end = 0;
    owned_text base;
};

source_setting read_setting(DString *source, const char *search_path, const char *folder)
{
    source_setting setting;
    if (search_path) setting.base.reset(cvl_path_join(search_path, nullptr));
    temporary_engine temp(source, EXT_TRANSCLUDE);
    if (cvl_engine_has_metadata(temp.get(), &setting.metadata_end)) {
        const char *value = cvl_engine_metadata_value(temp.get(), "transclude base");
        if (value) setting.base.reset(cvl_path_join(folder, value));
    }
    return setting;
}

// Whether a canonical path is already being included. The caller's own
// entries (the first caller_entries) may be spelled any way; the entries
// added here are canonical already and compare as they stand, so a deep
// chain costs no path resolution per level.
bool in_chain(stack *in_progress, size_t count, size_t caller_entries, const std::string &path)
{
    for (size_t i = 0; i < count; i++) {
        const char *entry = static_cast<const char *>(in_progress->items[i]);
        if (i < caller_entries ? canonical(entry) == path : path == entry) return true;
    }
    return false;
}

// The caller's manifest, with the paths it holds kept in a set beside it:
// a note with many markers must not scan the whole list for each one.
class manifest_paths
{
  public:
    explicit manifest_paths(stack *manifest) : manifest_(manifest)
    {
        for (size_t i = 0; manifest && i < manifest->count; i++)
            listed_.emplace(static_cast<const char *>(manifest->items[i]));
    }

    void add(const std::string &path)
    {
        if (!manifest_ || listed_.contains(path)) return;
        char *copy = strdup(path.c_str());
        if (copy && stack_push(manifest_, copy))
            listed_.insert(path);
        else
            free(copy);
    }

  private:
    stack *manifest_;
    std::unordered_set<std::string> listed_;
};

void drop_metadata_block(DString *text)
{
    size_t end = 0;
    if (cvl_dstring_has_metadata(text, &end)) d_string_erase(text, 0, end);
}

// What the levels of one call share: the chain of files being included, the
// manifest and the files read so far.
struct call_state {
    short format;
    stack *chain;
    size_t caller_entries;
    manifest_paths manifest;
    size_t files_read = 0;
    size_t bytes_read = 0;

    // Whether one more file may be read, one level deeper than the chain.
    bool may_read() const
    {
        return chain->count - caller_entries < deepest_nesting && files_read < most_files_read;
    }

    // Whether a file just read still fits the budget, which it then takes.
    bool take(const DString *file)
    {
        if (file->length > most_bytes_read - bytes_read) return false;
        files_read++;
        bytes_read += file->length;
        return true;
    }
};

void transclude(DString *source, const char *search_path, const char *source_path, call_state &call)
{
    if (!source || !source_path) return;
    char *folder_text = nullptr;
    cvl_path_split(source_path, &folder_text, nullptr);
    owned_text folder(folder_text);
    source_setting setting = read_setting(source, search_path, folder.get());
    if (!setting.base) return;
    std::string base = setting.base.get();
    stack *chain = call.chain;
    size_t entry_count = chain->count;

    // The text is built in one pass, the source left as it is until the end:
    // splicing each file into the source would move the rest of it each time.
    DString *built = d_string_new(nullptr);
    if (!built) return;
    size_t copied = 0; // the source bytes before this are in built

    // The "}}" found for the last "{{" is also the first one after every
    // later "{{" that starts before it: remembering it keeps a long run of
    // unclosed "{{" from costing quadratic time.
    constexpr size_t no_closer = SIZE_MAX;
    size_t closer = no_closer;
    size_t from = setting.metadata_end;
    // The whole text is searched: a NUL byte in it hides no marker.
    const std::string_view text(source->text, source->length);
    while (from < text.size()) {
        size_t start = text.find("{{", from);
        if (start == text.npos) break;
        if (closer == no_closer || closer < start + 2) {
            closer = text.find("}}", start + 2);
            if (closer == text.npos) break;
        }
        size_t distance = closer - start;
        const std::string_view inner = text.substr(start + 2, distance - 2);
        // Too long a marker stays, and so does one holding a NUL byte, which
        // no file name does.
        if (distance >= longest_marker || inner.find('\0') != inner.npos) {
            from = start + 2;
            continue;
        }
        if (inner == "TOC") {
            from = closer;
            continue;
        }

        std::string path(inner);
        if (inner.empty() || inner[0] != '/') {
            path = base;
            if (path.empty() || path.back() != '/') path += '/';
            path += inner;
        }
        if (distance > 3 && call.format != OUT_CVL && inner.ends_with(".*"))
            path.replace(path.size() - 2, 2, extension_for(call.format));

        std::string resolved = canonical(path.c_str());
        if (!call.may_read() || in_chain(chain, entry_count, call.caller_entries, resolved)) {
            from = start + 2;
            continue;
        }
        char *link = strdup(resolved.c_str());
        if (!link || !stack_push(chain, link)) {
            free(link);
            break;
        }
        call.manifest.add(path);

        DString *included = cvl_file_read(path.c_str());
        if (!included || !call.take(included)) {
            from = start + 2;
        } else {
            transclude(included, base.c_str(), path.c_str(), call);
            drop_metadata_block(included);
            d_string_append_bytes(built, source->text + copied, start - copied);
            d_string_append_bytes(built, included->text, included->length);
            copied = closer + 2;
            from = copied;
        }
        d_string_free(included, true);
        free(stack_pop(chain));
    }
    chain->count = entry_count;

    if (copied) {
        d_string_append_bytes(built, source->text + copied, source->length - copied);
        std::swap(*source, *built);
    }
    d_string_free(built, true);
}

} // namespace

extern "C" void cvl_transclude(DString *source, const char *search_path, const char *source_path,
                               short format, stack *in_progress, stack *manifest)
{
    stack *own_chain = in_progress ? nullptr : stack_new(0);
    stack *chain = in_progress ? in_progress : own_chain;
    if (!chain) return;
    call_state call{format, chain, chain->count, manifest_paths(manifest)};
    transclude(source, search_path, source_path, call);
    stack_free(own_chain);
}
