// A library by the name of one the board opens on first use, holding none of its functions:
// what a broken or foreign install puts under that name. The tests put it first on the
// program's library path.
extern "C" __attribute__((visibility("default"))) int k31_lacking_library() { return 0; }
