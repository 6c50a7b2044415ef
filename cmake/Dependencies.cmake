# Debian packages the libraries build on (scripts/bootstrap.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.3)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

if(JW_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(JW_BENCH)
  find_package(benchmark REQUIRED)
endif()

find_program(RE2C re2c REQUIRED)
find_program(LEMON lemon REQUIRED)
