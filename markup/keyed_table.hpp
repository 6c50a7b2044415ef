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
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvelle
{

template <typename Entry> class keyed_table
{
  public:
    // The entry under key, or Entry{} when absent.
    Entry find(const char *key) const
    {
        if (!key) return Entry{};
        auto found = index_.find(key);
        return found == index_.end() ? Entry{} : entries_[found->second];
    }

    bool contains(const char *key) const { return key && index_.count(key) > 0; }

    // Adds entry under key unless the key is taken.
    void add(const char *key, Entry entry)
    {
        try {
            entries_.reserve(entries_.size() + 1);
            if (index_.emplace(key, entries_.size()).second) entries_.push_back(entry);
        } catch (const std::bad_alloc &) {
            fputs("Out of memory in a writer table.\n", stderr);
            exit(-1);
        }
    }

    size_t size() const { return entries_.size(); }
    Entry at(size_t i) const { return i < entries_.size() ? entries_[i] : Entry{}; }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

} // namespace corvelle
