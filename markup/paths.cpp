// "/"-separated paths: join, split and resolve.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/files.h"

namespace
{

// Allocates size + 1 bytes, copying the NUL as well; returns null when malloc fails, and the
// caller frees the result.
char *copy_of(const std::string &text)
{
    char *copy = static_cast<char *>(malloc(text.size() + 1));
    if (copy) memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

bool cvl_path_is_separator(char c)
{
    return c == '/';
}

void cvl_path_add_trailing_separator(DString *path)
{
    if (!path) return;
    if (path->length == 0 || !cvl_path_is_separator(path->text[path->length - 1]))
        d_string_append_char(path, '/');
}

char *cvl_path_join(const char *directory, const char *name)
{
    if (!directory && !name) return nullptr;
    // An absolute name ignores the directory: join("a", "/b") gives "/b", while join("a", "b")
    // gives "a/b".
    if (name && cvl_path_is_separator(name[0])) return copy_of(name);
    std::string joined = directory ? directory : "";
    // A null or empty directory still gets the separator, so join(NULL, "b") gives "/b" and
    // join("a/", NULL) gives "a/".
    if (joined.empty() || !cvl_path_is_separator(joined.back())) joined += '/';
    if (name) joined += name;
    return copy_of(joined);
}

void cvl_path_split(const char *path, char **directory, char **name)
{
    std::string whole = path ? path : "";
    size_t cut = whole.rfind('/');
    // With no slash, or only a leading one, the directory is empty and the name is the whole path:
    // "/x" splits into "" and "/x".
    if (cut == std::string::npos || cut == 0) {
        if (directory) *directory = copy_of("");
        if (name) *name = copy_of(whole);
        return;
    }
    // The directory keeps its trailing slash: "a/b.txt" splits into "a/" and "b.txt".
    if (directory) *directory = copy_of(whole.substr(0, cut + 1));
    if (name) *name = copy_of(whole.substr(cut + 1));
}

char *cvl_path_absolute(const char *path)
{
    if (!path) return nullptr;
    // A null second argument makes realpath allocate the result; it returns null when the path
    // cannot be resolved, for instance when it does not exist.
    return realpath(path, nullptr);
}
