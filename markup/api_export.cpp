// Export through the programming interface: parse afresh, write the tree in
// the format, then package it or end it with one line feed.
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "markup/api.h"
#include "markup/core/d_string_growth.hpp"
#include "markup/export.h"
#include "markup/temporary_engine.hpp"

namespace
{

// Packaged formats: their packagers are not part of this build.
const char *packaged_format(short format)
{
    switch (format) {
    case OUT_EPUB:
        return "EPUB";
    case OUT_FODT:
        return "flat OpenDocument";
    case OUT_ODT:
        return "OpenDocument";
    case OUT_TEXTBUNDLE:
        return "TextBundle";
    case OUT_TEXTPACK:
        return "TextPack";
    case OUT_ITMZ:
        return "mind map";
    default:
        return nullptr;
    }
}

bool has_import(cvl_engine *engine)
{
    return engine->extensions & (EXT_OPML_SOURCE | EXT_ITMZ_SOURCE);
}

void report_missing_import(cvl_engine *engine)
{
    fputs(engine->extensions & EXT_OPML_SOURCE
              ? "OPML import is not available in this build: nothing exported.\n"
              : "Mind-map import is not available in this build: nothing exported.\n",
          stderr);
}

// Written text runs to about twice the source; room for that up front
// spares the copies of growing there step by step (untouched room costs no
// memory).
constexpr size_t output_per_source_byte = 2;

// The whole source parsed and written in the format; NULL when the format
// has no writer here (the dispatcher says so).
DString *write_tree(cvl_engine *engine, short format)
{
    cvl_engine_parse_all(engine);
    DString *out = d_string_new(nullptr);
    if (!out) return nullptr;
    size_t length = engine->source->length;
    if (length < SIZE_MAX / output_per_source_byte)
        d_string_reserve(out, length * output_per_source_byte); // a hint: growth still works
    if (!cvl_export_tree(out, engine, format)) {
        d_string_free(out, true);
        return nullptr;
    }
    return out;
}

// The text an export starts from: the source itself for OUT_CVL (converted
// from an outline or mind map first, which this build cannot), else the
// written tree.
DString *export_text(cvl_engine *engine, short format)
{
    if (format != OUT_CVL) return write_tree(engine, format);
    if (has_import(engine)) {
        report_missing_import(engine);
        return nullptr;
    }
    DString *copy = d_string_new(nullptr);
    if (copy) d_string_append_bytes(copy, engine->source->text, engine->source->length);
    return copy;
}

// Written text of a format that gets a package: the packager would replace
// it, and it is not part of this build.
DString *refuse_package(DString *written, short format)
{
    d_string_free(written, true);
    fprintf(stderr, "No %s packager in this build: nothing exported.\n", packaged_format(format));
    return nullptr;
}

} // namespace

extern "C" {

DString *cvl_engine_export_data(cvl_engine *engine, short format, const char * /*directory*/)
{
    if (!engine || !engine->source) return nullptr;
    DString *written = export_text(engine, format);
    if (!written || format == OUT_CVL) return written;
    if (packaged_format(format)) return refuse_package(written, format);
    d_string_append_char(written, '\n');
    return written;
}

DString *cvl_text_convert_to_data(const char *text, unsigned long extensions, short format,
                                  short language, const char *directory)
{
    temporary_engine temp(text, extensions, language);
    return cvl_engine_export_data(temp.get(), format, directory);
}

DString *cvl_dstring_convert_to_data(DString *text, unsigned long extensions, short format,
                                     short language, const char *directory)
{
    temporary_engine temp(text, extensions, language);
    return cvl_engine_export_data(temp.get(), format, directory);
}

void cvl_engine_export_file(cvl_engine *engine, short format, const char * /*directory*/,
                            const char *path)
{
    if (!engine || !engine->source || !path) return;
    DString *written = export_text(engine, format);
    if (!written) return;
    if (format == OUT_TEXTBUNDLE) {
        // A bundle is a folder: this form writes no file for it.
        d_string_free(written, true);
        return;
    }
    if (format == OUT_EPUB || format == OUT_TEXTPACK) {
        refuse_package(written, format);
        return;
    }
    FILE *file = fopen(path, "w");
    if (!file) {
        perror(path);
        d_string_free(written, true);
        return;
    }
    // A write that fails before the last flush works must still be told:
    // the file then holds only part of the text.
    const bool whole = fwrite(written->text, 1, written->length, file) == written->length &&
                       fputc('\n', file) != EOF && fflush(file) == 0;
    const int error = errno;
    if (fclose(file) != 0) {
        perror(path);
    } else if (!whole) {
        errno = error;
        perror(path);
    }
    d_string_free(written, true);
}

void cvl_text_convert_to_file(const char *text, unsigned long extensions, short format,
                              short language, const char *directory, const char *path)
{
    temporary_engine temp(text, extensions, language);
    cvl_engine_export_file(temp.get(), format, directory, path);
}

void cvl_dstring_convert_to_file(DString *text, unsigned long extensions, short format,
                                 short language, const char *directory, const char *path)
{
    temporary_engine temp(text, extensions, language);
    cvl_engine_export_file(temp.get(), format, directory, path);
}

char *cvl_engine_convert(cvl_engine *engine, short format)
{
    if (!engine || !engine->source) return nullptr;
    DString *written = write_tree(engine, format);
    if (!written) return nullptr;
    d_string_append_char(written, '\n');
    return d_string_free(written, false);
}

char *cvl_text_convert(const char *text, unsigned long extensions, short format, short language)
{
    temporary_engine temp(text, extensions, language);
    return cvl_engine_convert(temp.get(), format);
}

char *cvl_dstring_convert(DString *text, unsigned long extensions, short format, short language)
{
    temporary_engine temp(text, extensions, language);
    return cvl_engine_convert(temp.get(), format);
}

} // extern "C"
