/* iconv for the Windows build: iconv_open/iconv/iconv_close over the Windows code-page API
 * (MultiByteToWideChar / WideCharToMultiByte), enough for freexl, which converts the code pages
 * an .xls names (CP437 ... CP1258, CP1361, MacRoman, ASCII, UTF-16LE) to UTF-8.
 *
 * Stateless: each call converts whole characters only, so a multi-byte character split across
 * two calls is an error (EINVAL), and output that does not fit fails with E2BIG without consuming
 * any input. freexl converts each string in one call with room to spare. */
#ifndef VELDORAN_ICONV_SHIM_H
#define VELDORAN_ICONV_SHIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct veldoran_iconv *iconv_t;

iconv_t iconv_open(const char *tocode, const char *fromcode);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
