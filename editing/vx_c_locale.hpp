// The "C" locale for a stretch of work on the calling thread, whatever
// locale the application runs in. Lua and the JSON reader read and write
// numbers with the locale's decimal point, and Lua changes case byte by
// byte under it: a script's 1/4 would give "0,25", and a theme's 12.5
// would be read as 12.
#ifndef JW_EDITING_VX_C_LOCALE_HPP
#define JW_EDITING_VX_C_LOCALE_HPP

#include <clocale>

#include <locale.h>

class vx_c_locale_scope
{
  public:
    vx_c_locale_scope() : saved_(c_locale() ? uselocale(c_locale()) : nullptr) {}
    ~vx_c_locale_scope()
    {
        if (saved_) uselocale(saved_);
    }
    vx_c_locale_scope(const vx_c_locale_scope &) = delete;
    vx_c_locale_scope &operator=(const vx_c_locale_scope &) = delete;

  private:
    // Made once and kept for the life of the process.
    static locale_t c_locale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        return c;
    }
    locale_t saved_;
};

#endif
