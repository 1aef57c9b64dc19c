// Built into every program of a sanitized build. The tests preload libfaketime into the programs
// they run, ahead of the AddressSanitizer runtime; the runtime then refuses to start unless told
// that this library order is wanted.
extern "C" const char* __asan_default_options() { return "verify_asan_link_order=0"; }
