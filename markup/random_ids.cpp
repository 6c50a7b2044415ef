// Random identifiers drawn afresh while an earlier index holds the value.
#include "markup/random_ids.hpp"

#include "markup/random.h"

namespace
{
// Past this many draws for one index (an export with thousands of labels
// leaves few values free) the last draw stands, taken or not.
constexpr int max_draws = 64;
// Seeds of the further draws lie this far apart, away from the next indexes.
constexpr uint32_t seed_step = 1000003;

int draw(uint32_t seed)
{
    return cvl_rand_reseed_draw(seed) % 32000 + 1;
}
} // namespace

int corvelle::random_id(cvl_random_id_list *list, uint32_t index, uint32_t base)
{
    if (!list) return draw(index + base);
    while (list->ids.size() <= index) {
        const uint32_t seed = static_cast<uint32_t>(list->ids.size()) + base;
        int id = draw(seed);
        for (int n = 1; n < max_draws && list->taken.count(id); n++)
            id = draw(seed + static_cast<uint32_t>(n) * seed_step);
        list->ids.push_back(id);
        list->taken.insert(id);
    }
    return list->ids[index];
}
