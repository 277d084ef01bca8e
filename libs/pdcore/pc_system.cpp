/* The system: local time and the environment. */
#include "pc_util.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc_logging.h"

/* ======================================================================== */
/* time                                                                     */
/* ======================================================================== */

void pdc_localtime(pdc_time *t)
{
    time_t now = time(NULL);
    struct tm tm;

    // The reentrant form fills the caller's record instead of a static one shared by all threads.
    localtime_r(&now, &tm);
    t->second = tm.tm_sec;
    t->minute = tm.tm_min;
    t->hour = tm.tm_hour;
    t->mday = tm.tm_mday;
    t->wday = tm.tm_wday;
    // Month and year keep the C library's counting: March 2024 is stored as month 2 and year 124.
    t->month = tm.tm_mon;
    t->year = tm.tm_year;
}

void pdc_get_timestr(char *str, pdc_bool ktoascii)
{
    (void) ktoascii;       /* the date is ASCII already on this platform */

    time_t now = time(NULL);
    struct tm tm;

    gmtime_r(&now, &tm);
    // mktime reads its argument as local time, so feeding it the UTC fields gives a moment that is
    // off by the zone's distance from UTC.
    time_t g = mktime(&tm);

    localtime_r(&now, &tm);
    // Reading the local wall clock as standard time makes a daylight saving hour count as part of
    // the offset: one hour east of UTC gives 60 minutes in winter and 120 in summer.
    tm.tm_isdst = 0;
    time_t l = mktime(&tm);

    int offset = (int) std::lround(difftime(l, g) / 60.0);

    localtime_r(&now, &tm);
    /* formatted with room to spare, then cut to the caller's 24 bytes */
    char tmp[96];
    if (offset == 0) {
        snprintf(tmp, sizeof tmp, "D:%04d%02d%02d%02d%02d%02dZ",
                 tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                 tm.tm_min, tm.tm_sec);
    } else {
        // The sign is printed once, ahead of the magnitude: -210 minutes becomes -03'30'.
        int a = offset < 0 ? -offset : offset;
        snprintf(tmp, sizeof tmp, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'",
                 tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                 tm.tm_min, tm.tm_sec, offset > 0 ? '+' : '-', a / 60,
                 a % 60);
    }
    // The longest regular form is 2 + 14 + 7 = 23 characters, which with the terminator fills the
    // 24 bytes exactly.
    size_t n = strlen(tmp);
    if (n > 23)
        n = 23;
    memcpy(str, tmp, n);
    str[n] = 0;
}

/* ======================================================================== */
/* environment                                                              */
/* ======================================================================== */

const char *pdc_getenv(pdc_core *pdc, const char *envname)
{
    const char *value = getenv(envname);

    if (value != NULL)
        pdc_logg_cond(pdc, 1, trc_filesearch,
                      "\tEnvironment variable \"%s=%s\"\n", envname, value);
    return value;
}

const char *pdc_getenv_filename(pdc_core *pdc, const char *envname)
{
    const char *value = pdc_getenv(pdc, envname);

    // An unset or empty variable is returned directly; other values are copied into temporary
    // memory.
    if (value != NULL && *value)
        return pdc_strdup_ext(pdc, value, PDC_COPY_TEMP_MEMORY,
                              "pdc_getenv_filename");
    return value;
}
