// Whole-file reading with byte-order marks, and path joining and splitting.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "markup/files.h"
#include "tests/temp_folder.hpp"

using test_support::temp_folder;
using namespace std::literals;

namespace
{

// Turns the result of cvl_file_read into a std::string, with "<null>" standing for a null result
// so that each case compares as text; the DString is freed with its buffer after copying.
std::string read_text(const std::string &path)
{
    DString *text = cvl_file_read(path.c_str());
    if (!text) return "<null>";
    // The copy takes length bytes rather than stopping at a NUL, so the "a\0b" case keeps its
    // middle zero.
    std::string result(text->text, text->length);
    d_string_free(text, true);
    return result;
}

// The cases show the order of stripping: a UTF-8 mark is tested first, then one UTF-16 mark. So
// "\xFF\xFE\xEF\xBB\xBF" loses only its first two bytes, because the UTF-8 test had already failed
// on "\xFF".
TEST(FileRead, StripsByteOrderMarksInOrder)
{
    temp_folder dir;
    struct {
        std::string_view bytes, expected;
    } cases[] = {
        {"", ""},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBFtext", "text"},
        {"\xEF\xBB\xBF\xFF\xFE", ""}, // the UTF-8 mark, then the little-endian one
        {"\xFE\xFF"
         "a\0b"sv,
         "a\0b"sv}, // big-endian mark; the units stay
        {"\xFF\xFE"
         "a",
         "a"},
        {"\xFF\xFE\xEF\xBB\xBF", "\xEF\xBB\xBF"}, // the UTF-8 test ran first
        {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},       // only at the start
    };
    // Each case gets its own file, f0, f1 and so on, and a failure reports that name.
    int n = 0;
    for (const auto &c : cases) {
        std::string name = "f" + std::to_string(n++);
        dir.write(name, std::string(c.bytes));
        EXPECT_EQ(read_text(dir / name), std::string(c.expected)) << name;
    }
}

TEST(FileRead, ReadsLargeFilesWhole)
{
    temp_folder dir;
    // 4096 * 3 + 17 gives 12305 bytes: three whole 4096-byte blocks and a 17-byte remainder, all
    // of which must come back.
    std::string big(4096 * 3 + 17, 'x');
    EXPECT_EQ(read_text(dir.write("big", big)), big);
}

// Only regular files: a device would grow the string for ever, a FIFO would
// block until a writer comes, a folder has no text, and kernel files can be
// endless though they pass for regular.
TEST(FileRead, RefusesWhatIsNotARegularFile)
{
    temp_folder dir;
    EXPECT_EQ(read_text(dir / "missing"), "<null>");
    EXPECT_EQ(read_text(dir.path()), "<null>");
    EXPECT_EQ(read_text("/dev/zero"), "<null>");
    EXPECT_EQ(read_text("/proc/self/status"), "<null>");
    std::string fifo = dir / "fifo";
    // ASSERT stops the test if the FIFO cannot be made, so a failure here is never taken for the
    // reader refusing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_text(fifo), "<null>");
    // A null path gives a null result rather than a read.
    EXPECT_EQ(cvl_file_read(nullptr), nullptr);
}

// Standard input is read whole, byte-order mark and all, and closed; the
// child process of the check owns the input it replaces.
TEST(StdinRead, ReadsEveryBlockAndClosesTheInput)
{
    temp_folder dir;
    std::string path = dir / "input";
    const std::string text =
        "\xEF\xBB\xBF" + std::string(5000, 'a') + "\0" + std::string(4000, 'b');
    // The file is written in binary mode so the bytes reach it unchanged; the expected text keeps
    // its byte-order mark.
    std::ofstream(path, std::ios::binary) << text;
    // EXPECT_EXIT runs the block in a child process. Exit code 2 means the file could not be put
    // on descriptor 0, and 1 means the text differed or descriptor 0 was still open. F_GETFD
    // returns -1 only on a closed descriptor.
    EXPECT_EXIT(
        {
            int input = open(path.c_str(), O_RDONLY);
            if (input < 0 || dup2(input, 0) < 0) _exit(2);
            close(input);
            DString *read = cvl_stdin_read();
            bool same = read && std::string(read->text, read->length) == text;
            bool closed = fcntl(0, F_GETFD) == -1;
            _exit(same && closed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Like read_text, it maps a null path to "<null>" and frees the result with free.
std::string joined(const char *directory, const char *name)
{
    char *path = cvl_path_join(directory, name);
    if (!path) return "<null>";
    std::string result = path;
    free(path);
    return result;
}

// The table shows that an absolute name wins over the directory. A null or empty directory acts as
// the root, a null name leaves the directory with one trailing separator, and two nulls give null.
TEST(PathJoin, Table)
{
    struct {
        const char *directory, *name, *expected;
    } cases[] = {
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/abs/b", "/abs/b"},
        {nullptr, "/abs", "/abs"},
        {"a", nullptr, "a/"},
        {"a/", nullptr, "a/"},
        {nullptr, "b", "/b"},
        {"", "b", "/b"},
        {nullptr, nullptr, "<null>"},
        {"/x/y", "c/d.md", "/x/y/c/d.md"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(joined(c.directory, c.name), c.expected)
            << (c.directory ? c.directory : "NULL") << " + " << (c.name ? c.name : "NULL");
}

// The directory keeps its trailing separator and the name may be empty. "/x" splits into an empty
// directory and the name "/x".
TEST(PathSplit, Table)
{
    struct {
        const char *path, *directory, *name;
    } cases[] = {
        {"a/b/c.md", "a/b/", "c.md"}, {"/a/b", "/a/", "b"}, {"a/b/", "a/b/", ""},
        {"name", "", "name"},         {"/x", "", "/x"},
    };
    for (const auto &c : cases) {
        // Starting both at nullptr makes the frees below valid whatever the split leaves unset.
        char *directory = nullptr, *name = nullptr;
        cvl_path_split(c.path, &directory, &name);
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        free(directory);
        free(name);
    }
    char *name = nullptr;
    cvl_path_split("a/b", nullptr, &name); // an output may be left out
    EXPECT_STREQ(name, "b");
    free(name);
}

TEST(Paths, SeparatorAndAbsolute)
{
    EXPECT_TRUE(cvl_path_is_separator('/'));
    EXPECT_FALSE(cvl_path_is_separator('\\'));
    // For "" the result is "/", for "a" it is "a/", and "a/" stays as it is: a separator is added
    // only when one is missing.
    for (const char *initial : {"", "a", "a/"}) {
        DString *path = d_string_new(initial);
        cvl_path_add_trailing_separator(path);
        EXPECT_EQ(std::string(path->text), std::string(initial).empty() ? "/"
                                           : std::string(initial).back() == '/'
                                               ? std::string(initial)
                                               : std::string(initial) + "/");
        d_string_free(path, true);
    }
    temp_folder dir;
    dir.write("sub/f.md", "x");
    // The path goes through ".." and "." and must match what realpath gives for the plain path,
    // links in the temporary folder resolved too.
    char *canonical = cvl_path_absolute((dir / "sub/../sub/./f.md").c_str());
    char *expected = realpath((dir / "sub/f.md").c_str(), nullptr);
    ASSERT_NE(canonical, nullptr);
    EXPECT_STREQ(canonical, expected);
    free(canonical);
    free(expected);
    // A path that does not exist gives null.
    EXPECT_EQ(cvl_path_absolute((dir / "none").c_str()), nullptr);
}

} // namespace
