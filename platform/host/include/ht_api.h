#pragma once
// The host framework's libraries export their API explicitly; everything
// else in the project is built with hidden visibility.
#define HT_API __attribute__((visibility("default")))
