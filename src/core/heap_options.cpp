// The options of the allocator that every program links (jemalloc, src/CMakeLists.txt). It
// reads them from this symbol as it starts, before the first allocation: no variable to set
// and no second start. The kernel gives large pages only to memory that asks for them
// (Debian's "madvise" policy), and a bulk read or a decode makes millions of small blocks
// whose memory, faulted in 4 KiB at a time, cost more than the work itself: "thp:always"
// asks for them on all of the heap, "metadata_thp:always" on the allocator's own records.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:always";
}
