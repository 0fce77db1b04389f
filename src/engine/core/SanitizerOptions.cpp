// The sanitizer runtime's defaults for every executable of the sanitizer
// build (linked into each, as the allocation functions are: the runtime
// looks them up in the executable). The environment's options still win.
//
// intercept_tls_get_addr: this runtime guesses where a thread's dynamic TLS
// block (the thread-locals of a library opened later, the GL driver's) begins
// and ends from two words in front of it, which no glibc since 2.25 writes;
// when the block happens to sit 16 bytes into a page, the leak checker's
// tracer scans a range made of the heap's own bookkeeping and dies on it
// ("Tracer caught signal 11") at the exit of a process that opened a window.
// Without the interception those blocks are still found, as the heap blocks
// they are, through the thread's own TLS.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
