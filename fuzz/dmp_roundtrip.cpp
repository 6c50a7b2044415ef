// Diffs the two halves of the input and checks that the diff rebuilds both,
// and that the patches from the first half to the second, applied to the
// first half, give the second with every patch applied.
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/dmp.h"

namespace
{

std::string join(const dmp_diff *list, int skipped)
{
    std::string text;
    for (const dmp_diff *d = list; d; d = d->next)
        if (d->op != skipped) text += d->text;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The C interface takes NUL-terminated texts; a NUL byte ends a half.
    std::string input(reinterpret_cast<const char *>(data), size);
    std::string a = input.substr(0, size / 2), b = input.substr(size / 2);
    a = a.substr(0, strlen(a.c_str()));
    b = b.substr(0, strlen(b.c_str()));

    dmp_diff *diffs = dmp_diff_texts(a.c_str(), b.c_str());
    if (join(diffs, DMP_DIFF_INSERT) != a || join(diffs, DMP_DIFF_DELETE) != b) abort();
    dmp_diff_list_free(diffs);

    // The padding bytes of patches (1 to 4) would make the text ambiguous.
    if (a.find_first_of("\x01\x02\x03\x04") != std::string::npos) return 0;
    dmp_patch *patches = dmp_make_patches(a.c_str(), b.c_str(), nullptr);
    unsigned char applied = 0;
    char *result = dmp_apply_patches(patches, a.c_str(), &applied, nullptr);
    if (!result || b != result || !applied) abort();
    free(result);
    dmp_patch_list_free(patches);
    return 0;
}
