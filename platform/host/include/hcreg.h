#pragma once
// Our stand-in for the host framework's help library. Help is not shown on
// this machine: each call is recorded (htctl.h) and answers success.

#include <windows.h>

#include "ht_api.h"

HT_API int _DoHtmlHelp(const char16_t* help_file, const char16_t* topic_path, int command,
                       HWND window);
