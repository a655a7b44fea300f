// A module that stands in for the plug-in's own file when the plug-in's code
// is linked into a test program: the tests load a copy of it from a folder
// of their own, give its handle to the module state, register a version
// block for it and put a property file beside it.
extern "C" __attribute__((visibility("default"))) const char zv_probe_anchor = 1;
