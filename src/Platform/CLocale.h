// Text-to-number parsing in the C locale, whatever locale the host process runs in.
#pragma once

#include <locale.h>
#include <stdlib.h>

inline locale_t CLocale_Get() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

inline double CLocale_StrToD(const char *text, char **end = nullptr) {
    return strtod_l(text, end, CLocale_Get());
}

inline long long CLocale_StrToLL(const char *text, char **end = nullptr, int base = 10) {
    return strtoll_l(text, end, base, CLocale_Get());
}
