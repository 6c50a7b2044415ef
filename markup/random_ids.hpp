// Random identifiers for header labels and footnote anchors, none handed out
// twice in one export.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "markup/token.h"

// The identifiers of one kind drawn so far, by index.
struct cvl_random_id_list {
    std::vector<int> ids;
    std::unordered_set<int> taken;
};

struct cvl_random_ids {
    cvl_random_id_list labels, footnotes;
};

// The random labels drawn before each header of the state's list (at its
// first place there), so that a header finds its count without walking all
// the headers before it.
struct cvl_header_label_counts {
    std::unordered_map<const token *, uint32_t> by_header;
};

namespace corvelle
{

// The identifier of the index, from 1 to 32000: the first draw seeded by
// index + base, and while that one is taken by an earlier index, draws from
// further seeds. It depends on the index alone, whichever index is asked for
// first, so every writer that names the same header or footnote agrees.
// Without a list (a state made by hand) it is the first draw.
int random_id(cvl_random_id_list *list, uint32_t index, uint32_t base);

} // namespace corvelle
