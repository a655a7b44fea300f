// The basic page's sessions: what the user's actions write.
#include "page_fixture.h"

namespace {

using namespace pagetest;

class BasicPageSessionTest : public BasicPageTest {};

}  // namespace
