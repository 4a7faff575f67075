// The boundary between nvd and its PDF module, which holds Qt so that nvd loads Qt only for a
// PDF export. Plain C types only; the entry point's name carries the version of this contract,
// so a module of another version is refused by name rather than called wrongly.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Takes the PDF's bytes. They stay the module's and are gone when the entry point returns:
// the sink copies what it keeps. It must not throw.
typedef void (*nvd_pdf_sink)(void* context, const char* bytes, size_t size);

// Lays out `html` (UTF-8, `html_size` bytes) titled `title` (UTF-8) as a PDF file and hands
// its bytes to `sink` with `context`. Returns 0 then; nonzero when the pages could not be laid
// out, and `sink` is not called.
typedef int (*nvd_pdf_render_v1_fn)(const char* html, size_t html_size, const char* title,
                                    size_t title_size, nvd_pdf_sink sink, void* context);

#define NVD_PDF_RENDER_V1 "nvd_pdf_render_v1"

#ifdef __cplusplus
}
#endif
