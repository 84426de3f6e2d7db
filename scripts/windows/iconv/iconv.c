/* See iconv.h and localcharset.h. */
#include "iconv.h"
#include "localcharset.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* Windows numbers UTF-16LE as code page 1200, but it is never handed to the code-page API: to_wide
   and from_wide copy those bytes with memcpy, and iconv_open skips IsValidCodePage for it. */
#define CP_UTF16LE 1200u

/* The conversion descriptor that iconv_open mallocs and iconv_close frees; it holds only the two
   code pages and the euro flag, and nothing is carried over between iconv calls. */
struct veldoran_iconv {
    UINT from;
    UINT to;
    int euro_d5; /* CP858 read as CP850 with the euro sign at 0xD5, where 858 is missing (wine) */
};

/* ASCII-only, case-insensitive equality; the final check fails when one string is a prefix of the
   other, so "UTF8X" does not match "UTF8". */
static int same_name(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = (char)(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = (char)(y - 'a' + 'A');
        if (x != y) return 0;
    }
    return *a == *b;
}

/* the Windows code page for an iconv name, 0 when unknown */
static UINT code_page(const char *name)
{
    /* Names in this table are tried before the numeric forms, so "latin5" gives 28599 and "utf8"
       gives CP_UTF8. */
    static const struct { const char *name; UINT cp; } named[] = {
        {"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8},
        {"UTF-16LE", CP_UTF16LE}, {"UTF16LE", CP_UTF16LE}, {"UCS-2LE", CP_UTF16LE},
        {"ASCII", 20127}, {"US-ASCII", 20127},
        {"MACROMAN", 10000}, {"MACINTOSH", 10000},
        {"LATIN1", 28591}, {"ISO-8859-1", 28591}, {"ISO-8859-9", 28599}, {"LATIN5", 28599},
    };
    size_t i;
    const char *digits = NULL;
    if (!name) return 0;
    for (i = 0; i < sizeof named / sizeof named[0]; ++i)
        if (same_name(name, named[i].name)) return named[i].cp;
    /* CPnnn, WINDOWS-nnn, IBMnnn */
    if ((name[0] == 'C' || name[0] == 'c') && (name[1] == 'P' || name[1] == 'p'))
        digits = name + 2;
    else if (_strnicmp(name, "WINDOWS-", 8) == 0)
        digits = name + 8;
    else if (_strnicmp(name, "IBM", 3) == 0)
        digits = name + 3;
    /* The digits must be the whole rest of the name: "CP1254" and "windows-1254" give 1254, while
       "CP", "CP12a" or "IBM0" give 0, which iconv_open refuses with EINVAL. */
    if (digits && *digits) {
        char *end = NULL;
        unsigned long cp = strtoul(digits, &end, 10);
        if (*end == '\0' && cp > 0 && cp < 65536) return (UINT)cp;
    }
    return 0;
}

iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    UINT to = code_page(tocode), from = code_page(fromcode);
    int euro_d5 = 0;
    struct veldoran_iconv *cd;
    /* When 858 is not installed but 850 is, input is decoded as 850 and iconv later turns each
       0xD5 byte into the euro sign. */
    if (from == 858 && !IsValidCodePage(858) && IsValidCodePage(850)) {
        from = 850;
        euro_d5 = 1;
    }
    /* An unknown name (0) or a code page Windows does not have fails here, before anything is
       allocated. */
    if (!to || !from
        || (to != CP_UTF16LE && !IsValidCodePage(to))
        || (from != CP_UTF16LE && !IsValidCodePage(from))) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    cd = malloc(sizeof *cd);
    if (!cd) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    cd->from = from;
    cd->to = to;
    cd->euro_d5 = euro_d5;
    return cd;
}

int iconv_close(iconv_t cd)
{
    /* Both NULL and the (iconv_t)-1 that a failed iconv_open returns are refused with EBADF, not
       freed. */
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return -1;
    }
    free(cd);
    return 0;
}

/* bytes in a code page to UTF-16; the length in wide characters, -1 on a bad sequence */
static int to_wide(UINT cp, const char *in, int len, WCHAR *out, int room)
{
    int n;
    /* An empty input gives 0 characters without calling the API. */
    if (len == 0) return 0;
    if (cp == CP_UTF16LE) {
        /* An odd byte count cannot be whole UTF-16 units. With out NULL this is the sizing pass,
           which only returns the count. */
        if (len % 2) return -1;
        if (out) {
            if (room < len / 2) return -1;
            memcpy(out, in, (size_t)len);
        }
        return len / 2;
    }
    /* MB_ERR_INVALID_CHARS makes a bad byte sequence fail instead of becoming a replacement
       character; code pages that reject the flag with ERROR_INVALID_FLAGS are retried without it.
       With out NULL and room 0 the result is the needed length. */
    n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in, len, out, room);
    if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS)
        n = MultiByteToWideChar(cp, 0, in, len, out, room);
    return n > 0 ? n : -1;
}

/* UTF-16 to bytes in a code page; the length in bytes, -1 when a character has no mapping */
static int from_wide(UINT cp, const WCHAR *in, int len, char *out, int room)
{
    int n;
    /* Set by the API when a character had to be replaced by the default character. */
    BOOL lossy = FALSE;
    if (len == 0) return 0;
    if (cp == CP_UTF16LE) {
        if (out) {
            if (room < len * 2) return -1;
            memcpy(out, in, (size_t)len * 2);
        }
        return len * 2;
    }
    if (cp == CP_UTF8) {
        /* The API does not accept a used-default pointer for UTF-8, so failure on unpaired
           surrogates comes from WC_ERR_INVALID_CHARS instead. */
        n = WideCharToMultiByte(cp, WC_ERR_INVALID_CHARS, in, len, out, room, NULL, NULL);
    } else {
        /* WC_NO_BEST_FIT_CHARS stops a missing character from becoming a look-alike; it gets the
           default character, which sets lossy. */
        n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, in, len, out, room, NULL, &lossy);
        if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS)
            n = WideCharToMultiByte(cp, 0, in, len, out, room, NULL, &lossy);
    }
    /* Any substituted character fails the whole conversion, which iconv reports as EILSEQ. */
    return n > 0 && !lossy ? n : -1;
}

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    int wlen, olen;
    WCHAR *wide;
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return (size_t)-1;
    }
    /* A NULL input is the reset call; with no shift state there is nothing to do. */
    if (!inbuf || !*inbuf || !inbytesleft) /* reset: there is no state to reset */
        return 0;
    if (*inbytesleft == 0)
        return 0;
    /* The limit keeps the byte count within int for the casts to_wide and from_wide receive. */
    if (*inbytesleft > 0x3fffffff || !outbuf || !*outbuf || !outbytesleft) {
        errno = EINVAL;
        return (size_t)-1;
    }
    /* Two passes: the first sizes the wide buffer, and the second converts into it. wlen is
       positive here because the input is not empty. */
    wlen = to_wide(cd->from, *inbuf, (int)*inbytesleft, NULL, 0);
    if (wlen < 0) {
        errno = EILSEQ;
        return (size_t)-1;
    }
    wide = malloc((size_t)wlen * sizeof(WCHAR));
    if (!wide) {
        errno = ENOMEM;
        return (size_t)-1;
    }
    to_wide(cd->from, *inbuf, (int)*inbytesleft, wide, wlen);
    /* Index i of the wide text is byte i of the input, so each 0xD5 byte becomes U+20AC. */
    if (cd->euro_d5) { /* single-byte: one wide character per input byte */
        int i;
        for (i = 0; i < wlen; ++i)
            if ((unsigned char)(*inbuf)[i] == 0xD5) wide[i] = 0x20AC;
    }
    olen = from_wide(cd->to, wide, wlen, NULL, 0);
    if (olen < 0) {
        free(wide);
        errno = EILSEQ;
        return (size_t)-1;
    }
    /* The output must fit whole. On E2BIG nothing is consumed, and both buffers are left as they
       were. */
    if ((size_t)olen > *outbytesleft) {
        free(wide);
        errno = E2BIG;
        return (size_t)-1;
    }
    /* All the input is consumed in one call; the return of 0 counts no irreversible conversions. */
    from_wide(cd->to, wide, wlen, *outbuf, olen);
    free(wide);
    *inbuf += *inbytesleft;
    *inbytesleft = 0;
    *outbuf += olen;
    *outbytesleft -= (size_t)olen;
    return 0;
}

const char *locale_charset(void)
{
    /* A single static buffer, rewritten on each call. An ANSI code page of 1254 gives "CP1254",
       which code_page maps back to 1254. */
    static char name[16];
    snprintf(name, sizeof name, "CP%u", (unsigned)GetACP());
    return name;
}
