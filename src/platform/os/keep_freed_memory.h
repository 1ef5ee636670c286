#pragma once

// ZnKeepFreedMemory: the heap policy of the editor's heavy passes. Drawing frees and allocates
// buffers of some hundred kilobytes per thousand vertices, and a CSG command on a face of tens of
// thousands of corners some tens of megabytes (its rings, maps and triangulation) at once. With
// glibc's defaults each pass gives the top of the heap back to the kernel when it frees, and the
// next one faults every page in again, which costs more than the work on them. Freed memory is
// kept in the heap (up to 64 MB) and blocks up to 32 MB are served from it. Set once for the
// process; later calls do nothing.
#include "platform/export.h"

ZN_API void ZnKeepFreedMemory();
