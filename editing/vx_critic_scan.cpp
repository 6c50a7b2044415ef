// The CriticMarkup delimiter scanner and the flat, unpaired token list.
#include "editing/vx_critic.h"
#include "markup/token.h"

namespace
{
// Code of the three-byte closer whose first two bytes are c, or 0.
int closer_code(char c)
{
    // The doubled byte before "}" picks the closer; a comment closes with "<<}" but opens with
    // "{>>", so only '<' is listed here and only '>' in opener_code.
    switch (c) {
    case '+':
        return VX_CRITIC_ADD_CLOSE;
    case '-':
        return VX_CRITIC_DEL_CLOSE;
    case '<':
        return VX_CRITIC_COMMENT_CLOSE;
    case '=':
        return VX_CRITIC_HIGHLIGHT_CLOSE;
    case '~':
        return VX_CRITIC_SUB_CLOSE;
    default:
        return 0;
    }
}

// Code of the opener "{" c c, or 0.
int opener_code(char c)
{
    switch (c) {
    case '+':
        return VX_CRITIC_ADD_OPEN;
    case '-':
        return VX_CRITIC_DEL_OPEN;
    case '=':
        return VX_CRITIC_HIGHLIGHT_OPEN;
    case '>':
        return VX_CRITIC_COMMENT_OPEN;
    case '~':
        return VX_CRITIC_SUB_OPEN;
    default:
        return 0;
    }
}
} // namespace

// Closers are tested before the divider and openers, so in "~~}" the "~~}" wins over "~>"-like
// readings, and "{--}" yields "{--" with a lone "}" after it.
int vx_critic_next_token(vx_critic_scanner *state, const char *end)
{
    if (!state || !state->position || !end) return 0;
    const char *p = state->position;
    while (p < end) {
        // Set on every pass so that, when a code is returned, it marks the delimiter's first byte.
        state->token_start = p;
        const long left = end - p;
        if (*p == '\\') {
            // A backslash hides the next byte, so "\{++" gives no opener; before a newline or at
            // the end only the backslash itself is passed.
            p += (left > 1 && p[1] != '\n') ? 2 : 1;
            continue;
        }
        int code = 0;
        int length = 3;
        if (left >= 3 && p[1] == *p && p[2] == '}') {
            code = closer_code(*p);
        } else if (*p == '~' && left >= 2 && p[1] == '>') {
            code = VX_CRITIC_SUB_DIVIDER;
            length = 2;
        } else if (*p == '{' && left >= 3 && p[1] == p[2]) {
            code = opener_code(p[1]);
        }
        if (code != 0) {
            state->position = p + length;
            return code;
        }
        p++;
    }
    // Leaving position at end makes every later call return 0 at once.
    state->position = end;
    return 0;
}

token *vx_critic_tokenize(const char *text, uint64_t length)
{
    // The root is returned even for null text, so callers always have one tree to destroy.
    token *root = token_create(0, 0, 0);
    if (!root || !text) return root;
    vx_critic_scanner state = {text, text};
    int code;
    // Each delimiter becomes a flat child in text order, unpaired, with byte offsets from text.
    while ((code = vx_critic_next_token(&state, text + length)) != 0) {
        size_t start = static_cast<size_t>(state.token_start - text);
        size_t len = static_cast<size_t>(state.position - state.token_start);
        token *t = token_create(static_cast<token_type>(code), start, len);
        if (!t) break; // out of memory: the delimiters found so far
        token_add_child(root, t);
    }
    return root;
}
