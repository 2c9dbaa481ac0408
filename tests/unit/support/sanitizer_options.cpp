// In the sanitizer build, a refused allocation must come back as nothing, as it
// does in the product, so that the tests of oversized images see the clean failure
// path instead of an abort.  Without ASan nobody calls this.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

// libheif 1.15's AV1 decoder leaks dav1d's 40-byte data record when an item
// holds no data (a damaged AVIF): only libheif hands dav1d anything, and
// dav1d's stack cannot be unwound past itself, so its module is left out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }
