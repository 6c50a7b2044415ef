// String-keyed table that remembers insertion order: the lookup tables of
// the writer state. The first entry under a key stays; later ones are
// refused. Running out of memory ends the process with status -1, since a
// half-filled table would silently resolve references wrongly.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvelle
{

[[noreturn]] inline void writer_table_out_of_memory()
{
    fputs("Out of memory in a writer table.\n", stderr);
    exit(-1);
}

// Hashes both stored keys and looked-up C strings as views, so that a lookup
// builds no string.
struct key_hash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

template <typename Entry> class keyed_table
{
  public:
    // The entry under key, or Entry{} when absent.
    Entry find(const char *key) const
    {
        if (!key) return Entry{};
        auto found = index_.find(std::string_view(key));
        return found == index_.end() ? Entry{} : entries_[found->second];
    }

    bool contains(const char *key) const { return key && index_.contains(std::string_view(key)); }

    // Adds entry under key unless the key is taken.
    void add(const char *key, Entry entry)
    {
        try {
            if (index_.emplace(key, entries_.size()).second) entries_.push_back(entry);
        } catch (const std::bad_alloc &) {
            writer_table_out_of_memory();
        }
    }

    // Room for n entries, so that filling the table rehashes nothing.
    void reserve(size_t n)
    {
        try {
            entries_.reserve(n);
            index_.reserve(n);
        } catch (const std::bad_alloc &) {
            writer_table_out_of_memory();
        }
    }

    size_t size() const { return entries_.size(); }
    Entry at(size_t i) const { return i < entries_.size() ? entries_[i] : Entry{}; }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t, key_hash, std::equal_to<>> index_;
};

} // namespace corvelle
