#include "core/large_pages.h"

#include "core/json.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace corvane {

void preferLargePages(const void* data, std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t page = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    const std::uintptr_t from = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t to = end & ~(page - 1);
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

#if defined(__linux__) && defined(__GLIBC__)
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHeapPages = "glibc.malloc.hugetlb";
// Set only between the two starts: "-" when the user had no GLIBC_TUNABLES, else "=" and
// the user's own value.
constexpr const char* kUsersValue = "CORVANE_USERS_GLIBC_TUNABLES";

void giveBack(const char* usersValue)
{
    if (usersValue[0] == '=')
        setenv(kTunables, usersValue + 1, 1);
    else
        unsetenv(kTunables);
    unsetenv(kUsersValue);
}

} // namespace

void restartWithLargeHeapPages(char** argv)
{
    if (const char* usersValue = getenv(kUsersValue)) {
        giveBack(usersValue);
        return;
    }
    const char* own = getenv(kTunables);
    if (own != nullptr && std::strstr(own, kHeapPages) != nullptr)
        return;
    const std::string setting = std::string(kHeapPages) + "=1";
    const std::string value = own != nullptr && own[0] != '\0' ? std::string(own) + ":" + setting : setting;
    const std::string usersValue = own != nullptr ? std::string("=") + own : std::string("-");
    setenv(kUsersValue, usersValue.c_str(), 1);
    setenv(kTunables, value.c_str(), 1);
    execv("/proc/self/exe", argv);
    // No second start: go on with the small pages.
    giveBack(usersValue.c_str());
}
#else
void restartWithLargeHeapPages(char**) {}
#endif

bool largeHeapPagesRequested(const QString& installFilePath)
{
    QFile file(installFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        const Json settings = parseJson(file.readAll());
        return settings.is_object() && settings.contains("largeHeapPages") &&
               settings["largeHeapPages"].is_boolean() && settings["largeHeapPages"].get<bool>();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace corvane
