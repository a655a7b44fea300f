#pragma once
// The plug-in module exports exactly its twelve host entries; everything else
// keeps the project's hidden default visibility.
#define ZV_EXPORT __attribute__((visibility("default")))
