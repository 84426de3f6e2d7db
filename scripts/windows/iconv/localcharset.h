/* locale_charset() for the Windows build (see iconv.h): the name of the ANSI code page, "CPnnn" */
#ifndef VELDORAN_LOCALCHARSET_SHIM_H
#define VELDORAN_LOCALCHARSET_SHIM_H

#ifdef __cplusplus
extern "C" {
#endif

const char *locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
