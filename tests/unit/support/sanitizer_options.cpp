// In the sanitizer build, a refused allocation must come back as nothing, as it
// does in the product, so that the tests of oversized images see the clean failure
// path instead of an abort.  Without ASan nobody calls this.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
