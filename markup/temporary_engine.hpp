// An engine made for one call of the interface's text and DString forms:
// over a copy of a text (freed with it) or over the caller's string (left
// to the caller).
#pragma once

#include "markup/engine.h"

class temporary_engine
{
  public:
    temporary_engine(const char *text, unsigned long extensions, short language = 0)
        : engine_(text ? cvl_engine_from_text(text, extensions) : nullptr), owns_source_(true)
    {
        cvl_engine_set_language(engine_, language);
    }
    temporary_engine(DString *text, unsigned long extensions, short language = 0)
        : engine_(text ? cvl_engine_from_dstring(text, extensions) : nullptr), owns_source_(false)
    {
        cvl_engine_set_language(engine_, language);
    }
    ~temporary_engine() { cvl_engine_destroy(engine_, owns_source_); }
    temporary_engine(const temporary_engine &) = delete;
    temporary_engine &operator=(const temporary_engine &) = delete;

    cvl_engine *get() const { return engine_; }

  private:
    cvl_engine *engine_;
    bool owns_source_;
};
