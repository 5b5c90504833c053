// The helper's side of one decode (`kit-decode --serve`): it reads the request from the shared
// memory, sets its own limits, decodes the file on its descriptor, writes the result back and
// says "done". A limit reached ends the process, which the caller reports.
#pragma once

// Serves one decode and ends the process: exit status 0 once the result is written, 2 without
// a request or a file, 3 when the result cannot be written, 4 when the helper cannot be
// confined, 5 when the decoder's thread cannot be started.
[[noreturn]] void kitDecodeServe();
