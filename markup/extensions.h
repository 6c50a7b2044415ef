/* Extension bits of the Corvelle engine: one word that switches dialect
 * features on and off for a parse and steers the writers. */
#ifndef JW_MARKUP_EXTENSIONS_H
#define JW_MARKUP_EXTENSIONS_H

#ifdef __cplusplus
extern "C" {
#endif

enum cvl_extension {
    EXT_COMPATIBILITY = 0x1,    /* plain Markdown only */
    EXT_COMPLETE = 0x2,         /* complete document rather than a fragment */
    EXT_SNIPPET = 0x4,          /* metadata never makes the export complete */
    EXT_SMART = 0x8,            /* smart typography */
    EXT_NOTES = 0x10,           /* footnotes, citations, glossary, abbreviations */
    EXT_NO_LABELS = 0x20,       /* no automatic header labels */
    EXT_SKIP_METADATA = 0x80,   /* the text has no metadata block */
    EXT_MASK_EMAIL = 0x100,     /* carried along; no pass reads it */
    EXT_CRITIC = 0x200,         /* CriticMarkup pairs */
    EXT_CRITIC_ACCEPT = 0x400,  /* write CriticMarkup changes accepted */
    EXT_CRITIC_REJECT = 0x800,  /* write CriticMarkup changes rejected */
    EXT_RANDOM_FOOT = 0x1000,   /* random footnote numbers in identifiers */
    EXT_TRANSCLUDE = 0x2000,    /* resolve transclusion before parsing */
    EXT_OPML_SOURCE = 0x4000,   /* the source is OPML */
    EXT_ITMZ_SOURCE = 0x8000,   /* the source is a zipped mind map */
    EXT_RANDOM_LABELS = 0x10000 /* random header labels */
};

#ifdef __cplusplus
}
#endif

#endif
