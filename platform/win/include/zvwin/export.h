#pragma once
// Everything the stand-in libraries export is marked explicitly; the project
// builds with hidden visibility by default.
#define ZVWIN_API __attribute__((visibility("default")))
