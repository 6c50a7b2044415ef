// Ranks notes by similarity and checks every answer against a model that
// keeps, per key and in table order, the filter bits the store must hand
// back and the similarity column it must hold. Notes come as text (the
// similarity index's settings or another filter size), as blobs written
// here byte by byte (bits chosen by a start and a stride, so that equal
// values, ties and values on a rounding edge are easy to reach; bits past
// m in the last byte set on purpose), as damaged blobs, indexed again and
// deleted. The model counts bits itself: common bits, the Dice coefficient
// 2c / (popcount a + popcount b) and the overlap score; the stored
// similarity is the value SQLite reads back from the coefficient written
// with sqlite3_mprintf's "%f" (two empty filters store 0). Checked: the
// column after each update, nidx_similar_keys at thresholds on, just above
// and just below a row's value (inclusive) and at -1, infinities and NaN,
// in table order; the same measures both ways round; the two similarity
// orders and the key order, comparators and sorts; nidx_similarity_rank
// within the places that ties allow; nidx_cluster_estimate's printed
// estimate replayed from the library's own sorted list and ranks.
// Input: a series of store operations and checks.
#include <fuzzer/FuzzedDataProvider.h>

#include "noteindex/bloom.h"
#include "noteindex/bloom_filter_ptr.hpp"
#include "noteindex/index_store.h"
#include "noteindex/note_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/vexlo_support.hpp"

namespace
{

#define CHECK(ok, detail)                                                                          \
    do {                                                                                           \
        if (!(ok)) fuzz_support::fail_check("similar_notes", __LINE__, "", detail);                \
    } while (0)

const bloom_config similarity_cfg{2048, 5, 0, false, false, false, true};

// Mixed case and non-ASCII, so that the key order has work to do.
const char *const keys[] = {"a.md", "B.md", "b.md", "Note", "note 2", "é.md", "Z10", "z"};
constexpr size_t key_count = sizeof keys / sizeof keys[0];

const char *const words[] = {"red",  "green", "blue", "cat",  "dog", "#tag",
                             "tree", "the",   "日本", "Café", "...", "x"};

using nidx::filter_ptr;

// A row as the model sees it: the filter's size and bits, or none.
struct row {
    std::string key;
    std::optional<uint64_t> m;
    std::vector<unsigned char> bits;
    double similarity = 0; // the column
};

int popcount(const std::vector<unsigned char> &bits)
{
    int n = 0;
    for (unsigned char b : bits)
        for (; b; b &= static_cast<unsigned char>(b - 1))
            n++;
    return n;
}

std::vector<unsigned char> both(const row &a, const row &b)
{
    std::vector<unsigned char> out(a.bits.size());
    for (size_t i = 0; i < out.size(); i++)
        out[i] = a.bits[i] & b.bits[i];
    return out;
}

std::vector<unsigned char> either(const row &a, const row &b)
{
    std::vector<unsigned char> out(a.bits.size());
    for (size_t i = 0; i < out.size(); i++)
        out[i] = a.bits[i] | b.bits[i];
    return out;
}

bool comparable(const row &a, const row &b)
{
    return a.m && b.m && *a.m == *b.m;
}

double dice(const row &a, const row &b)
{
    if (!comparable(a, b)) return -1.0;
    return (2.0 * popcount(both(a, b))) / (double(popcount(a.bits)) + double(popcount(b.bits)));
}

double overlap(const row &a, const row &b)
{
    if (!comparable(a, b)) return -1.0;
    return double(popcount(both(a, b))) / std::sqrt(double(popcount(either(a, b))));
}

// What SQLite stores for "similarity = %f" written with its own printf.
double stored(sqlite3 *db, double d)
{
    if (std::isnan(d)) return 0.0; // two empty filters: 0, not a value from an earlier note
    char *sql = sqlite3_mprintf("SELECT %f;", d);
    sqlite3_stmt *s = nullptr;
    CHECK(sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK, sql);
    sqlite3_free(sql);
    CHECK(sqlite3_step(s) == SQLITE_ROW, "");
    const double v = sqlite3_column_double(s, 0);
    sqlite3_finalize(s);
    return v;
}

std::string describe(double v)
{
    char text[64];
    snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Slots of an entry stack, freed with their entries.
struct entries {
    stack *s;
    explicit entries(stack *list) : s(list) {}
    ~entries()
    {
        if (!s) return;
        for (size_t i = 0; i < s->count; i++) {
            auto *e = static_cast<nidx_similar_entry *>(s->items[i]);
            free(e->key);
            free(e);
        }
        stack_free(s);
    }
    entries(const entries &) = delete;
    entries &operator=(const entries &) = delete;
    const nidx_similar_entry *at(size_t i) const
    {
        return static_cast<const nidx_similar_entry *>(s->items[i]);
    }
};

struct model {
    sqlite3 *db = nullptr;
    std::vector<row> rows; // table order

    model() { CHECK(nidx_db_create(&db, ":memory:") == SQLITE_DONE, ""); }
    ~model() { nidx_db_close(db); }
    model(const model &) = delete;
    model &operator=(const model &) = delete;

    row *find(const std::string &key)
    {
        for (row &r : rows)
            if (r.key == key) return &r;
        return nullptr;
    }

    void remove(const std::string &key)
    {
        rows.erase(
            std::remove_if(rows.begin(), rows.end(), [&](const row &o) { return o.key == key; }),
            rows.end());
    }

    // A new row goes last with similarity 0, replacing any row of its key.
    void put(row r)
    {
        remove(r.key);
        rows.push_back(std::move(r));
    }

    void put_blob(const std::string &key, const std::string &blob)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO BINDEX (key, blob) values (?1, ?2);", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        CHECK(sqlite3_step(s) == SQLITE_DONE, key);
        sqlite3_finalize(s);
    }

    // The store hands back each row's filter and holds its similarity.
    void check_rows()
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, similarity FROM BINDEX ORDER BY pk;", -1, &s, nullptr);
        size_t i = 0;
        for (; sqlite3_step(s) == SQLITE_ROW; i++) {
            CHECK(i < rows.size(), "more rows than the model's");
            const row &r = rows[i];
            CHECK(r.key == reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), r.key);
            CHECK(sqlite3_column_double(s, 1) == r.similarity,
                  r.key + ": column " + describe(sqlite3_column_double(s, 1)) + ", model " +
                      describe(r.similarity));
            filter_ptr f(nidx_get_filter(db, r.key.c_str()));
            CHECK(bool(f) == bool(r.m), r.key);
            if (f)
                CHECK(f->m == *r.m && bloom_byte_count(f.get()) == r.bits.size() &&
                          memcmp(f->bits, r.bits.data(), r.bits.size()) == 0,
                      r.key + ": filter bits");
        }
        sqlite3_finalize(s);
        CHECK(i == rows.size(), "fewer rows than the model's");
    }
};

std::string le(uint64_t value, int width)
{
    std::string out;
    for (int i = 0; i < width; i++)
        out += static_cast<char>(value >> (8 * i));
    return out;
}

// A blob written byte by byte: n positions from a start by a stride; with
// stray bits past m in the last byte. Damaged forms give no filter.
void add_blob(model &st, const std::string &key, FuzzedDataProvider &data)
{
    static const uint64_t sizes[] = {2048, 2048, 61, 16};
    const uint64_t m = sizes[data.ConsumeIntegralInRange<size_t>(0, 3)];
    std::vector<unsigned char> bits((m + 7) / 8);
    // Often a count near a multiple of 64, where sums of counts meet powers of two.
    const int64_t near = 64 * data.ConsumeIntegralInRange<int64_t>(0, 4) +
                         data.ConsumeIntegralInRange<int64_t>(-3, 3);
    const uint64_t n = std::min<uint64_t>(
        m, data.ConsumeBool() ? data.ConsumeIntegralInRange<uint64_t>(0, 300)
                              : static_cast<uint64_t>(std::max<int64_t>(near, 0)));
    const uint64_t start = data.ConsumeIntegralInRange<uint64_t>(0, m - 1);
    const uint64_t stride = data.ConsumeIntegralInRange<uint64_t>(1, 9);
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t p = (start + i * stride) % m;
        bits[p / 8] |= static_cast<unsigned char>(1u << (p % 8));
    }
    std::string body(bits.begin(), bits.end());
    if (m % 8 && data.ConsumeBool()) body.back() = static_cast<char>(body.back() | 0x80);
    const int damage = data.ConsumeIntegralInRange(0, 5);
    std::string blob = le(damage == 1 ? 0 : m, 8) + le(5, 8) + std::string(8, '\1') +
                       le(uint64_t(n), 8) + le(NIDX_SEED1, 4) +
                       le(damage == 2 ? NIDX_SEED1 : NIDX_SEED2, 4) + body;
    if (damage == 3) blob.resize(data.ConsumeIntegralInRange<size_t>(0, blob.size() - 1));
    if (damage == 4) blob += '\0';
    st.put_blob(key, blob);
    row r{key, {}, {}, 0};
    if (damage == 0 || damage == 5) r = {key, m, bits, 0};
    st.put(std::move(r));
}

void add_text(model &st, const std::string &key, FuzzedDataProvider &data)
{
    std::string text;
    if (data.ConsumeBool()) {
        const size_t n = data.ConsumeIntegralInRange<size_t>(0, 12);
        for (size_t i = 0; i < n; i++)
            text += std::string(words[data.ConsumeIntegralInRange<size_t>(0, 11)]) + " ";
    } else {
        text = data.ConsumeRandomLengthString(120);
    }
    bloom_config cfg = similarity_cfg;
    if (data.ConsumeIntegralInRange(0, 3) == 0) cfg.m = 256;
    const int rc = nidx_index_text(st.db, text.data(), text.size(), key.c_str(), false, cfg);
    if (text.empty()) {
        CHECK(rc == -1, key);
        return;
    }
    CHECK(rc == SQLITE_DONE, key);
    filter_ptr f(bloom_from_text(text.data(), text.size(), cfg));
    CHECK(f && f->m == cfg.m, text);
    st.put(
        {key, f->m, std::vector<unsigned char>(f->bits, f->bits + bloom_byte_count(f.get())), 0});
}

// Every row takes its stored coefficient with the active note; a key
// without a filter changes nothing.
void update(model &st, const std::string &key)
{
    const row *active = st.find(key);
    const bool has = active && active->m;
    CHECK(nidx_update_similarity(st.db, key.c_str()) == (has ? SQLITE_DONE : -1), key);
    if (!has) return;
    const row a = *active;
    for (row &r : st.rows)
        r.similarity = stored(st.db, dice(a, r));
    st.check_rows();
}

double pick_threshold(model &st, const row &a, FuzzedDataProvider &data)
{
    const double special[] = {0.0,
                              -1.0,
                              1.0,
                              0.5,
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -0.0};
    const int how = data.ConsumeIntegralInRange(0, 3);
    if (how == 0 || st.rows.empty())
        return special[data.ConsumeIntegralInRange<size_t>(0, std::size(special) - 1)];
    // On a row's value, or the next double either side of it.
    const row &r = st.rows[data.ConsumeIntegralInRange<size_t>(0, st.rows.size() - 1)];
    const double v = dice(a, r);
    if (how == 1) return v;
    return std::nextafter(v, how == 2 ? 2.0 : -2.0);
}

// The rows at least threshold similar, in table order, with the exact
// coefficient; symmetric; the comparators and sorts order them.
void similar(model &st, const std::string &key, FuzzedDataProvider &data)
{
    const row *found = st.find(key);
    if (!found || !found->m) {
        entries none(nidx_similar_keys(st.db, key.c_str(), 0.0));
        CHECK(!none.s, key + ": no filter, yet a list");
        return;
    }
    const row a = *found;
    const double threshold = pick_threshold(st, a, data);
    entries list(nidx_similar_keys(st.db, key.c_str(), threshold));
    CHECK(list.s, key);
    size_t at = 0;
    for (const row &r : st.rows) {
        const double d = dice(a, r);
        if (!(d >= threshold)) continue;
        CHECK(at < list.s->count,
              key + " misses " + r.key + " at " + describe(d) + " >= " + describe(threshold));
        const nidx_similar_entry *e = list.at(at++);
        CHECK(e->key && r.key == e->key, r.key);
        CHECK(e->similarity == d || (std::isnan(d) && std::isnan(e->similarity)),
              r.key + ": " + describe(e->similarity) + ", model " + describe(d));
        if (r.key == a.key) CHECK(d == 1.0, key + " with itself");
        // Both ways round, every measure.
        filter_ptr fa(nidx_get_filter(st.db, key.c_str())),
            fr(nidx_get_filter(st.db, r.key.c_str()));
        CHECK(bloom_dice(fr.get(), fa.get()) == d, r.key + " against " + key);
        const int common = comparable(a, r) ? popcount(both(a, r)) : -1;
        CHECK(bloom_common_bits(fa.get(), fr.get()) == common &&
                  bloom_common_bits(fr.get(), fa.get()) == common,
              r.key);
        const double o = overlap(a, r), o1 = bloom_overlap_score(fa.get(), fr.get()),
                     o2 = bloom_overlap_score(fr.get(), fa.get());
        CHECK((o1 == o && o2 == o) || (std::isnan(o) && std::isnan(o1) && std::isnan(o2)),
              r.key + ": overlap " + describe(o1) + ", model " + describe(o));
    }
    CHECK(at == list.s->count, key + ": extra entries");

    // Sorted either way the values run in order; both sorts keep the entries.
    std::vector<const void *> before(list.s->items, list.s->items + list.s->count);
    std::sort(before.begin(), before.end());
    const bool descending = data.ConsumeBool();
    (descending ? nidx_sort_similarity_desc : nidx_sort_similarity_asc)(list.s);
    std::vector<const void *> after(list.s->items, list.s->items + list.s->count);
    std::sort(after.begin(), after.end());
    CHECK(before == after, "a sort lost or doubled an entry");
    for (size_t i = 1; i < list.s->count; i++) {
        const double x = list.at(i - 1)->similarity, y = list.at(i)->similarity;
        CHECK(descending ? x >= y : x <= y, "sorted out of order");
    }
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// The comparators on values from the model and on odd ones: larger or
// smaller first, unordered values equal.
void compare_values(model &st, FuzzedDataProvider &data)
{
    std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(), -0.0, 0.0, -1.0,
                                  std::numeric_limits<double>::infinity()};
    for (const row &a : st.rows)
        for (const row &b : st.rows)
            values.push_back(dice(a, b));
    for (int i = 0; i < 8 && data.remaining_bytes(); i++) {
        const double x = values[data.ConsumeIntegralInRange<size_t>(0, values.size() - 1)];
        const double y = values[data.ConsumeIntegralInRange<size_t>(0, values.size() - 1)];
        nidx_similar_entry ex{x, nullptr}, ey{y, nullptr};
        const nidx_similar_entry *px = &ex, *py = &ey;
        const int asc = (x > y) - (x < y);
        CHECK(sign(nidx_compare_similarity_asc(&px, &py)) == asc,
              describe(x) + " vs " + describe(y));
        CHECK(sign(nidx_compare_similarity_desc(&px, &py)) == -asc,
              describe(x) + " vs " + describe(y));
    }
}

// Byte by byte after lower-casing A-Z, the later key first.
int key_order(const std::string &x, const std::string &y)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (size_t i = 0;; i++) {
        const int cx = i < x.size() ? lower(static_cast<unsigned char>(x[i])) : -1;
        const int cy = i < y.size() ? lower(static_cast<unsigned char>(y[i])) : -1;
        if (cx != cy) return cx > cy ? -1 : 1;
        if (cx < 0) return 0;
    }
}

void sort_keys(model &st)
{
    stack *s = stack_new(0);
    std::vector<std::string> copies;
    for (const row &r : st.rows)
        copies.push_back(r.key);
    for (const char *k : keys)
        copies.push_back(k);
    for (std::string &k : copies)
        stack_push(s, k.data());
    for (const std::string &x : copies)
        for (const std::string &y : copies) {
            const char *px = x.c_str(), *py = y.c_str();
            CHECK(sign(nidx_compare_keys_nocase(&px, &py)) == key_order(x, y), x + " vs " + y);
        }
    nidx_sort_keys_nocase(s);
    CHECK(s->count == copies.size(), "");
    for (size_t i = 1; i < s->count; i++)
        CHECK(key_order(static_cast<const char *>(s->items[i - 1]),
                        static_cast<const char *>(s->items[i])) <= 0,
              "keys sorted out of order");
    stack_free(s);
}

// Counted from the most similar end, b's place among a's entries at or
// above 0; ties with b may stand either side of it.
void rank(model &st, const std::string &ka, const std::string &kb)
{
    const int got = nidx_similarity_rank(st.db, ka.c_str(), kb.c_str());
    if (ka == kb) {
        CHECK(got == 0, ka);
        return;
    }
    const row *a = st.find(ka);
    if (!a || !a->m) {
        CHECK(got == -1, ka + ": no filter");
        return;
    }
    const row *b = st.find(kb);
    const double db = b ? dice(*a, *b) : -1.0;
    int count = 0, above = 0, level = 0;
    for (const row &r : st.rows) {
        const double d = dice(*a, r);
        if (!(d >= 0.0)) continue;
        count++;
        if (&r == b) continue;
        above += d > db;
        level += d == db;
    }
    if (!(db >= 0.0)) {
        CHECK(got == count, ka + " to absent " + kb + ": " + std::to_string(got));
        return;
    }
    CHECK(got >= above && got <= above + level, ka + " to " + kb + ": " + std::to_string(got) +
                                                    " not in [" + std::to_string(above) + ", " +
                                                    std::to_string(above + level) + "]");
}

// What nidx_cluster_estimate writes to standard error. The stream is
// swapped, not descriptor 2, so that a crash inside still reports.
std::string cluster_output(sqlite3 *db, const std::string &key)
{
    FILE *capture = tmpfile();
    CHECK(capture, "");
    FILE *const terminal = stderr;
    stderr = capture;
    nidx_cluster_estimate(db, key.c_str());
    stderr = terminal;
    std::string out(256, '\0');
    rewind(capture);
    out.resize(fread(out.data(), 1, out.size(), capture));
    fclose(capture);
    return out;
}

// The estimate replayed over the library's own descending list and ranks
// (which the checks above hold to the model): grow while a pass raises it.
void cluster(model &st, const std::string &key)
{
    const std::string out = cluster_output(st.db, key);
    entries list(nidx_similar_keys(st.db, key.c_str(), 0.0));
    if (!list.s) {
        CHECK(out.empty(), key + ": " + out);
        return;
    }
    nidx_sort_similarity_desc(list.s);
    const int n = static_cast<int>(list.s->count);
    int estimate = 2;
    for (bool changed = true; estimate < n && changed;) {
        changed = false;
        for (int i = 1; i < estimate && i < n; i++) {
            const int r =
                nidx_similarity_rank(st.db, list.at(static_cast<size_t>(i))->key, key.c_str());
            if (r > estimate) {
                estimate = r;
                changed = true;
            }
        }
    }
    const std::string want = "We may have a cluser sized " + std::to_string(estimate) + "\n";
    CHECK(out == want, key + ": " + out + "model: " + want);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    FuzzedDataProvider data(input, size);
    model st;
    auto pick_key = [&] {
        return std::string(keys[data.ConsumeIntegralInRange<size_t>(0, key_count - 1)]);
    };
    for (int step = 0; step < 24 && data.remaining_bytes(); step++) {
        const std::string key = pick_key();
        switch (data.ConsumeIntegralInRange(0, 8)) {
        case 0:
        case 1:
            add_text(st, key, data);
            break;
        case 2:
            add_blob(st, key, data);
            break;
        case 3:
            CHECK(nidx_delete_key(st.db, key.c_str()) == SQLITE_DONE, key);
            st.remove(key);
            break;
        case 4:
            update(st, key);
            break;
        case 5:
            similar(st, key, data);
            break;
        case 6:
            rank(st, key, pick_key());
            break;
        case 7:
            cluster(st, key);
            break;
        case 8:
            compare_values(st, data);
            break;
        }
        st.check_rows();
    }
    sort_keys(st);
    for (const row &a : st.rows) {
        update(st, a.key);
        cluster(st, a.key);
        for (const row &b : st.rows)
            rank(st, a.key, b.key);
    }
    return 0;
}
