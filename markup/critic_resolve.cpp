// Accepting and rejecting CriticMarkup changes in place.
//
// All positions in a parsed tree refer to the text before any change, so the
// work runs strictly from the end of the text towards its start: an erasure
// then never moves a token still to be visited.  The erasures are collected on
// the way and the surviving bytes moved down once at the end, so a note with
// many changes costs one pass rather than one move of its tail per change.
// Changes nest without limit (the pairing wraps at one level), so the walk
// keeps its own stack rather than recursing.
#include "markup/critic.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

enum class Rule { accept, reject, erase };

// One piece of pending work: a token to resolve by a rule, or a byte range
// to erase.  Pending items are disjoint and in source order, the last on top.
struct Work {
    Rule rule;
    token *t;
    size_t start;
    size_t len;
};

class Resolver
{
  public:
    explicit Resolver(DString *s) : s_(s) {}

    void resolve(token *t, Rule rule)
    {
        todo_.push_back({rule, t, 0, 0});
        run();
    }

    // Queues a chain of siblings so that its last token is resolved first.
    void queue_chain(token *first, Rule rule)
    {
        for (token *c = first; c; c = c->next)
            todo_.push_back({rule, c, 0, 0});
    }

    void run()
    {
        while (!todo_.empty()) {
            Work w = todo_.back();
            todo_.pop_back();
            if (w.rule == Rule::erase)
                cut(w.start, w.len);
            else if (w.rule == Rule::accept)
                accept(w.t);
            else
                reject(w.t);
        }
        apply_cuts();
    }

  private:
    struct Cut {
        size_t start, end;
    };

    void cut(size_t start, size_t len)
    {
        if (len > 0) cuts_.push_back({start, len > SIZE_MAX - start ? SIZE_MAX : start + len});
    }

    // The cuts of a parsed tree arrive disjoint and from the end backwards;
    // sorting and clamping keeps a hand-made or stale tree from moving bytes
    // outside the string.
    void apply_cuts()
    {
        if (cuts_.empty()) return;
        std::sort(cuts_.begin(), cuts_.end(),
                  [](const Cut &a, const Cut &b) { return a.start < b.start; });
        size_t length = s_->length;
        size_t write = 0;
        size_t read = 0;
        auto keep_up_to = [&](size_t end) {
            if (write != read) std::memmove(s_->text + write, s_->text + read, end - read);
            write += end - read;
        };
        for (const Cut &c : cuts_) {
            size_t from = std::min(std::max(c.start, read), length);
            keep_up_to(from);
            read = std::min(std::max(c.end, from), length);
        }
        keep_up_to(length);
        cuts_.clear();
        d_string_erase(s_, write, static_cast<size_t>(-1));
    }

    void erase(token *t) { todo_.push_back({Rule::erase, nullptr, t->start, t->len}); }
    void erase_span(size_t from, size_t to)
    {
        todo_.push_back({Rule::erase, nullptr, from, to - from});
    }

    static token *arrow_of(token *pair)
    {
        token *arrow = nullptr;
        for (token *c = pair->child; c; c = c->next)
            if (c->type == CRITIC_SUB_ARROW)
                arrow = c; // the last one: the walk from the closer meets it first
        return arrow;
    }

    void accept(token *t)
    {
        switch (t->type) {
        case CRITIC_ADD_OPEN:
        case CRITIC_ADD_CLOSE:
        case CRITIC_SUB_OPEN:
        case CRITIC_SUB_CLOSE:
        case CRITIC_HIGHLIGHT_OPEN:
        case CRITIC_HIGHLIGHT_CLOSE:
            if (t->partner) erase(t);
            break;
        case CRITIC_SUB_ARROW:
        case CRITIC_DELETION:
        case CRITIC_COMMENT:
            erase(t);
            break;
        case CRITIC_ADDITION:
        case CRITIC_HIGHLIGHT:
            queue_chain(t->child, Rule::accept);
            break;
        case CRITIC_SUBSTITUTION:
            // New text after the arrow is kept; the arrow and all before it go.
            if (token *arrow = arrow_of(t)) {
                erase_span(t->start, arrow->start + arrow->len);
                queue_chain(arrow->next, Rule::accept);
            } else {
                queue_chain(t->child, Rule::accept);
            }
            break;
        default:
            break;
        }
    }

    void reject(token *t)
    {
        switch (t->type) {
        case CRITIC_DEL_OPEN:
        case CRITIC_DEL_CLOSE:
        case CRITIC_SUB_OPEN:
        case CRITIC_SUB_CLOSE:
        case CRITIC_HIGHLIGHT_OPEN:
        case CRITIC_HIGHLIGHT_CLOSE:
            if (t->partner) erase(t);
            break;
        case CRITIC_SUB_ARROW:
        case CRITIC_ADDITION:
        case CRITIC_COMMENT:
            erase(t);
            break;
        case CRITIC_DELETION:
        case CRITIC_HIGHLIGHT:
            queue_chain(t->child, Rule::reject);
            break;
        case CRITIC_SUBSTITUTION:
            // Old text before the arrow is kept; all after the arrow goes.
            if (token *arrow = arrow_of(t)) {
                for (token *c = t->child; c != arrow->next; c = c->next)
                    todo_.push_back({Rule::reject, c, 0, 0});
                erase_span(arrow->start + arrow->len, t->start + t->len);
            } else {
                erase(t);
            }
            break;
        default:
            break;
        }
    }

    DString *s_;
    std::vector<Work> todo_;
    std::vector<Cut> cuts_;
};

void resolve_range(DString *s, size_t start, size_t len, Rule rule)
{
    if (!s || start > s->length) return;
    if (len > s->length - start) len = s->length - start;
    token *root = cvl_critic_parse(s->text, start, len);
    if (!root) return;
    Resolver r(s);
    r.queue_chain(root->child, rule);
    r.run();
    token_destroy(root);
}

} // namespace

void cvl_critic_accept_range(DString *s, size_t start, size_t len)
{
    resolve_range(s, start, len, Rule::accept);
}

void cvl_critic_reject_range(DString *s, size_t start, size_t len)
{
    resolve_range(s, start, len, Rule::reject);
}

void cvl_critic_accept_all(DString *s)
{
    if (s) resolve_range(s, 0, s->length, Rule::accept);
}

void cvl_critic_reject_all(DString *s)
{
    if (s) resolve_range(s, 0, s->length, Rule::reject);
}

void cvl_critic_accept_token(DString *s, token *t)
{
    if (s && t) Resolver(s).resolve(t, Rule::accept);
}

void cvl_critic_reject_token(DString *s, token *t)
{
    if (s && t) Resolver(s).resolve(t, Rule::reject);
}
