// A support web-page library of the tests: each request is appended, as its
// 80 bytes, to the file that ZV_WEBDOC_RECORD names. Built once more without
// the export.
#include <cstdio>
#include <cstdlib>

#ifndef ZV_WEBDOC_NO_EXPORT
// The plug-in's block type by name, so that the export has the type the
// plug-in calls it through; only its 80 bytes are read here.
struct WebPageRequest;
extern "C" __attribute__((visibility("default"))) int Web_ShowPage(WebPageRequest* request) {
  const char* file = std::getenv("ZV_WEBDOC_RECORD");
  if (!file || !request) return 0;
  if (std::FILE* f = std::fopen(file, "ab")) {
    std::fwrite(request, 1, 80, f);
    std::fclose(f);
  }
  return 1;
}
#else
extern "C" __attribute__((visibility("default"))) int Web_ShowSomethingElse() { return 0; }
#endif
