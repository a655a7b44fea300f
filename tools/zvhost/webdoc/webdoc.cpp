// Our stand-in for the support web-page library: it shows no page, it prints
// the request it was given, one line on the error stream as the test host
// prints message boxes.
#include <cstdint>
#include <cstdio>
#include <cstring>

// The request block, as the plug-in hands it over. The plug-in calls the
// export through a pointer to int(WebPageRequest*): the definition has that
// very type (the name at global scope, the pointer not const), so that the
// call is through the function's own type.
struct WebPageRequest {
  char modelName[64];
  std::int32_t pageKind;
  std::int32_t languageCode;
  void* ownerWindow;
};
static_assert(sizeof(WebPageRequest) == 80);

extern "C" __attribute__((visibility("default"))) int Web_ShowPage(WebPageRequest* request) {
  if (!request) return 0;
  // The model name may lack its terminator: print at most the block's 64 bytes.
  const std::size_t length = strnlen(request->modelName, sizeof request->modelName);
  std::fprintf(stderr, "  [Web_ShowPage] model \"%.*s\", page kind %d, language %d, owner %p\n",
               static_cast<int>(length), request->modelName, request->pageKind,
               request->languageCode, request->ownerWindow);
  std::fflush(stderr);
  return 1;
}
