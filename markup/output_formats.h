/* The output formats of an export. */
#ifndef JW_MARKUP_OUTPUT_FORMATS_H
#define JW_MARKUP_OUTPUT_FORMATS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Numbers are fixed because the format travels as a short; cvl_raw_filter_accepts switches on
   these values and gives LaTeX, Beamer and Memoir one filter. */
enum cvl_output_format {
    OUT_HTML = 0,
    OUT_EPUB = 1,
    OUT_LATEX = 2,
    OUT_BEAMER = 3,
    OUT_MEMOIR = 4,
    OUT_FODT = 5,
    OUT_ODT = 6,
    OUT_TEXTBUNDLE = 7,
    OUT_TEXTPACK = 8,
    OUT_OPML = 9,
    OUT_ITMZ = 10,
    OUT_CVL = 11
};

#ifdef __cplusplus
}
#endif

#endif
