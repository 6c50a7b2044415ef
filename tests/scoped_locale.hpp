// Runs part of a test in another locale, as the application runs in the
// user's. The locales the build made (JW_TEST_LOCALES) are found first.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

namespace test_support
{

class scoped_locale
{
  public:
    explicit scoped_locale(const char *name) : saved_(setlocale(LC_ALL, nullptr))
    {
#ifdef JW_TEST_LOCALES
        setenv("LOCPATH", JW_TEST_LOCALES, 1);
#endif
        active_ = setlocale(LC_ALL, name) != nullptr;
    }
    ~scoped_locale()
    {
        setlocale(LC_ALL, saved_.c_str());
        unsetenv("LOCPATH");
    }
    scoped_locale(const scoped_locale &) = delete;
    scoped_locale &operator=(const scoped_locale &) = delete;

    // False when the locale is not installed and the build made none.
    bool active() const
    {
        return active_;
    }

  private:
    std::string saved_;
    bool active_ = false;
};

} // namespace test_support
