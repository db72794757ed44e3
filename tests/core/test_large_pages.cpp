#include "core/large_pages.h"

#include <QFile>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

// Whether the kernel may back the mapping that holds address with large pages: its
// THPeligible line in /proc/self/smaps.
bool largePagesAt(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A mapping's first line starts with its address range; its fields follow it.
        const bool mapping = !line.isEmpty() && QByteArrayView("0123456789abcdef").contains(line.front());
        if (mapping) {
            const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
            inside = range.size() == 2 && at >= range[0].toULongLong(nullptr, 16) &&
                     at < range[1].toULongLong(nullptr, 16);
        } else if (inside && line.startsWith("THPeligible:")) {
            return line.trimmed().endsWith('1');
        }
    }
    return false;
}

// Large pages only where a mapping asks for them: the one policy under which a mapping's
// line tells whether it asked.
bool largePagesOnRequest()
{
    QFile policy(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return policy.open(QIODevice::ReadOnly) && policy.readAll().contains("[madvise]");
}

bool underAddressSanitizer()
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace

class TestLargePages : public QObject {
    Q_OBJECT

private slots:
    // A block asks for large pages on the whole large pages inside it, and only there.
    void blockAsksForLargePages()
    {
#ifndef __linux__
        QSKIP("large pages are asked of the Linux kernel");
#else
        if (!largePagesOnRequest())
            QSKIP("the kernel's large pages are not on request here");
        const std::size_t bytes = 4 * kLargePage;
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(mapped != MAP_FAILED);
        const std::unique_ptr<void, void (*)(void*)> unmap(mapped,
                                                           [](void* p) { munmap(p, 4 * kLargePage); });
        auto* block = static_cast<char*>(mapped);
        // The first whole large page inside the mapping, and the block from one byte after it.
        char* page = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) &
                                             ~std::uintptr_t(kLargePage - 1));
        QVERIFY(!largePagesAt(page + kLargePage));
        corvane::preferLargePages(page + 1, 2 * kLargePage);
        QVERIFY(largePagesAt(page + kLargePage));          // the one whole page inside
        QVERIFY(!largePagesAt(page));                      // cut at its start
        QVERIFY(!largePagesAt(page + 2 * kLargePage + 1)); // the part of a page at its end
#endif
    }

    // The allocator that every program links backs the heap with large pages by itself: no
    // setting, no variable, no second start. Small blocks, as a bulk read makes millions of.
    void heapTakesLargePages()
    {
#ifndef __linux__
        QSKIP("large pages are asked of the Linux kernel");
#else
        if (underAddressSanitizer())
            QSKIP("the sanitizer's allocator takes the place of the program's");
        if (!largePagesOnRequest())
            QSKIP("the kernel's large pages are not on request here");
        if (!qEnvironmentVariableIsEmpty("MALLOC_CONF"))
            QSKIP("MALLOC_CONF in the environment overrides the program's own options");
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 65536; ++i)
            blocks.emplace_back(new char[64]);
        QVERIFY(largePagesAt(blocks.back().get()));
#endif
    }
};

QTEST_GUILESS_MAIN(TestLargePages)

#include "test_large_pages.moc"
