// Operating-system queries over uname, getifaddrs and the locale environment.
#include "Host/Host_Platform.h"

#include "Host/Host_Process.h"

#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

// Packs the kernel release's leading numbers. For "6.8.0", major 6 and minor 8 give 6 × 65536 + 8
// = 393224. Masking major to 15 bits keeps the result positive.
int Host_OsVersion() {
    utsname name{};
    if (uname(&name) != 0)
        return -1;
    char *end = nullptr;
    unsigned long major = std::strtoul(name.release, &end, 10);
    if (end == name.release)
        return -1;
    // A release with no dot after the major number keeps minor at 0.
    unsigned long minor = 0;
    if (*end == '.')
        minor = std::strtoul(end + 1, nullptr, 10);
    return int((major & 0x7FFF) * 65536 + (minor & 0xFFFF));
}

void Host_UserLocale(std::string &language, std::string &territory) {
    language.clear();
    territory.clear();
    const char *value = nullptr;
    // The first variable that is set and non-empty wins; an empty one is skipped like an unset
    // one.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value != nullptr && *value != 0)
            break;
        value = nullptr;
    }
    if (value == nullptr)
        return;
    // language[_territory][.codeset][@modifier]; "C" and "POSIX" name no language.
    const char *p = value;
    // "en_gb.UTF-8" yields "en" and "GB". "C" and "POSIX" begin with a capital, so no lowercase
    // letter is taken and the language stays empty.
    while (*p >= 'a' && *p <= 'z')
        language += *p++;
    if (language.empty() || (*p != 0 && *p != '_' && *p != '.' && *p != '@')) {
        language.clear();
        return;
    }
    if (*p == '_')
        for (++p; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p)
            territory += char(*p >= 'a' ? *p - 'a' + 'A' : *p);
}

bool Host_NetworkConnected() {
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool up = false;
    // Stops at the first entry that is up, not loopback and has an address. The list is freed on
    // every path that got one.
    for (ifaddrs *entry = list; entry != nullptr && !up; entry = entry->ifa_next)
        up = entry->ifa_addr != nullptr && (entry->ifa_flags & IFF_UP) != 0 &&
             (entry->ifa_flags & IFF_LOOPBACK) == 0;
    freeifaddrs(list);
    return up;
}

bool Host_OpenUrl(const char *url) {
    int64_t pid = 0;
    // True only means the opener was started; its outcome is not waited for.
    return Host_SpawnProcess({"xdg-open", url}, &pid) == 0;
}
