// Diff list records, their conversion to and from vectors, and the readings
// of a diff list (its two texts, index mapping, distance, CriticMarkup form).
#include "editing/dmp_internal.hpp"

#include <cstdlib>
#include <cstring>

namespace dmp
{

// Returns a malloc'd, NUL-terminated copy that the caller must release with free. On allocation
// failure it returns nullptr rather than throwing, so every caller checks the result.
char *copy_text(std::string_view text)
{
    char *copy = static_cast<char *>(malloc(text.size() + 1));
    if (!copy) return nullptr;
    memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Copies the list into a vector in list order, reading a null text as empty. A null list gives an
// empty vector.
Diffs diffs_from_list(const dmp_diff *list)
{
    Diffs diffs;
    for (const dmp_diff *d = list; d; d = d->next)
        diffs.push_back({d->op, d->text ? d->text : ""});
    return diffs;
}

// Builds the list in vector order and returns its head, or nullptr for an empty vector. If any
// allocation fails, the nodes built so far are freed and std::bad_alloc is thrown, so the caller
// gets either a whole list or none.
dmp_diff *list_from_diffs(const Diffs &diffs)
{
    // tail first points at head and then at each new node's next field, so the first node needs no
    // special case.
    dmp_diff *head = nullptr, **tail = &head;
    for (const Diff &d : diffs) {
        // calloc zeroes next, which keeps the newest node terminating the list.
        dmp_diff *node = static_cast<dmp_diff *>(calloc(1, sizeof(dmp_diff)));
        char *text = node ? copy_text(d.text) : nullptr;
        if (!text) {
            free(node);
            dmp_diff_list_free(head);
            throw std::bad_alloc();
        }
        node->op = d.op;
        node->text = text;
        *tail = node;
        tail = &node->next;
    }
    return head;
}

// Concatenates equalities and deletions in order. Example: EQUAL "a", DELETE "b", INSERT "c" gives
// "ab" here and "ac" from text2_of.
std::string text1_of(const Diffs &diffs)
{
    std::string text;
    for (const Diff &d : diffs)
        if (d.op != DMP_DIFF_INSERT) text += d.text;
    return text;
}

std::string text2_of(const Diffs &diffs)
{
    std::string text;
    for (const Diff &d : diffs)
        if (d.op != DMP_DIFF_DELETE) text += d.text;
    return text;
}

// Counts bytes of both texts diff by diff. last1 and last2 hold the counts at the start of the
// diff containing location, and the offset into that diff is added to last2. Example: EQUAL "ab",
// DELETE "cd", INSERT "x", EQUAL "ef" with location 4 gives 3, the 'e' of "abxef", or 2 with
// before_insertion. Location 3 lies in the deletion and gives 2. A location past text1 is
// extrapolated past the end of text2.
size_t x_index(const Diffs &diffs, size_t location, bool before_insertion)
{
    size_t chars1 = 0, chars2 = 0, last1 = 0, last2 = 0;
    for (const Diff &d : diffs) {
        // Stopping here keeps the insertion's bytes out of last2, so the result lands before them.
        if (before_insertion && d.op == DMP_DIFF_INSERT && chars1 == location) break;
        if (d.op != DMP_DIFF_INSERT) chars1 += d.text.size();
        if (d.op != DMP_DIFF_DELETE) chars2 += d.text.size();
        if (chars1 > location) {
            // Inside a deletion the location has no counterpart: take its start.
            if (d.op == DMP_DIFF_DELETE) return last2;
            break;
        }
        last1 = chars1;
        last2 = chars2;
    }
    return last2 + (location - last1);
}

// Each run of changes between equalities counts as max(inserted, deleted) bytes, so a replacement
// is counted once. Example: DELETE "abc", INSERT "xy", EQUAL "z", INSERT "q" gives 3 + 1 = 4.
size_t levenshtein(const Diffs &diffs)
{
    size_t distance = 0, inserted = 0, deleted = 0;
    for (const Diff &d : diffs) {
        if (d.op == DMP_DIFF_INSERT) {
            inserted += d.text.size();
        } else if (d.op == DMP_DIFF_DELETE) {
            deleted += d.text.size();
        } else {
            distance += std::max(inserted, deleted);
            inserted = deleted = 0;
        }
    }
    // Adds the run that no equality closed.
    return distance + std::max(inserted, deleted);
}

} // namespace dmp

using namespace dmp;

namespace
{

// The copy is made before the old text is freed, so an allocation failure leaves the diff's text
// unchanged.
void set_text(dmp_diff *diff, std::string_view text)
{
    char *copy = copy_text(text);
    if (!copy) return;
    free(diff->text);
    diff->text = copy;
}

std::string_view text_of(const dmp_diff *diff)
{
    return diff->text ? diff->text : "";
}

} // namespace

extern "C" {

// A null text is stored as an empty string. If either allocation fails, the node is freed and
// nullptr returned.
dmp_diff *dmp_diff_new(int op, const char *text)
{
    dmp_diff *diff = static_cast<dmp_diff *>(calloc(1, sizeof(dmp_diff)));
    if (!diff) return nullptr;
    diff->op = op;
    diff->text = copy_text(text ? text : "");
    if (!diff->text) {
        free(diff);
        return nullptr;
    }
    return diff;
}

void dmp_diff_list_free(dmp_diff *list)
{
    while (list) {
        dmp_diff *next = list->next;
        free(list->text);
        free(list);
        list = next;
    }
}

// The result is malloc'd and freed by the caller; nullptr on allocation failure.
char *dmp_diff_text1(const dmp_diff *list)
{
    return guarded<char *>(nullptr, [&] { return copy_text(text1_of(diffs_from_list(list))); });
}

char *dmp_diff_text2(const dmp_diff *list)
{
    return guarded<char *>(nullptr, [&] { return copy_text(text2_of(diffs_from_list(list))); });
}

// Allocation failure gives 0, which is also a valid index.
size_t dmp_diff_x_index(const dmp_diff *list, size_t location)
{
    return guarded<size_t>(0, [&] { return x_index(diffs_from_list(list), location); });
}

size_t dmp_diff_levenshtein(const dmp_diff *list)
{
    return guarded<size_t>(0, [&] { return levenshtein(diffs_from_list(list)); });
}

// Wraps deletions in {-- --} and insertions in {++ ++}. Example: EQUAL "a", DELETE "b", INSERT "c"
// gives "a{--b--}{++c++}".
char *dmp_diff_to_critic(const dmp_diff *list)
{
    return guarded<char *>(nullptr, [&] {
        std::string out;
        for (const dmp_diff *d = list; d; d = d->next) {
            if (d->op == DMP_DIFF_DELETE)
                out.append("{--").append(text_of(d)).append("--}");
            else if (d->op == DMP_DIFF_INSERT)
                out.append("{++").append(text_of(d)).append("++}");
            else
                out.append(text_of(d));
        }
        return copy_text(out);
    });
}

// The n bytes are taken as given. If allocation fails, the diff keeps its old text.
void dmp_diff_prepend_bytes(dmp_diff *diff, const char *bytes, size_t n)
{
    if (!diff || !bytes) return;
    guarded<int>(0, [&] {
        set_text(diff, std::string(bytes, n) + std::string(text_of(diff)));
        return 0;
    });
}

void dmp_diff_append_bytes(dmp_diff *diff, const char *bytes, size_t n)
{
    if (!diff || !bytes) return;
    guarded<int>(0, [&] {
        set_text(diff, std::string(text_of(diff)) + std::string(bytes, n));
        return 0;
    });
}

// Shifts the tail, terminator included, to the front in place. An n at or past the length empties
// the text.
void dmp_diff_drop_leading(dmp_diff *diff, size_t n)
{
    if (!diff || !diff->text) return;
    size_t length = strlen(diff->text);
    n = std::min(n, length);
    memmove(diff->text, diff->text + n, length - n + 1);
}

void dmp_diff_drop_trailing(dmp_diff *diff, size_t n)
{
    if (!diff || !diff->text) return;
    size_t length = strlen(diff->text);
    // Example: "abc" with n = 1 becomes "ab"; any n of 3 or more gives "".
    diff->text[length - std::min(n, length)] = '\0';
}

// Counts the trailing bytes for which is_continuation holds, then one more byte for the
// character's start. An empty text gives 0, and a text made only of such bytes gives their count.
size_t dmp_diff_trailing_char_length(const dmp_diff *diff)
{
    if (!diff || !diff->text) return 0;
    std::string_view text = diff->text;
    size_t n = 0;
    while (n < text.size() &&
           is_continuation(static_cast<unsigned char>(text[text.size() - 1 - n])))
        n++;
    if (n < text.size()) n++; // the lead (or ASCII) byte
    return n;
}

} // extern "C"
