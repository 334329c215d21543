// The standard streams as the program finds them and standard output as it writes it: a
// window must not freeze because a shell closed a stream, or because no one reads the pipe
// that standard output leads to.
#pragma once

#include <string_view>

namespace toolkit {

// Runs first, before anything opens a file. Linux: each of descriptors 0, 1 and 2 that is
// closed is opened on /dev/null, so that no other file (the X connection, say) takes its
// number and receives text meant for the stream; SIGPIPE is ignored, so that writing to a pipe
// whose reader has gone fails instead of ending the program. Nothing on Windows.
void prepare_standard_streams();

// Hands the text to standard output in order, through a thread of its own behind a queue of at
// most 1 MiB. While standard output takes text, every byte arrives, in order. When one write
// to it has waited for a second, it counts as stuck: from then on text that does not fit into
// the queue is dropped, and no one waits for it, until it takes text again. Where standard
// output is closed or its reader has gone, everything is dropped.
void write_output(std::string_view text);

// Hands the text to standard output as write_output() does, without copying it: the text must
// stay as it is until the next flush_output() has returned. For long texts that the caller
// keeps anyway; where standard output is stuck, flush_output() copies what it can still queue.
void lend_output(std::string_view text);

// Waits until everything handed to write_output() or lend_output() has been written, or until
// standard output is stuck or gone. True when everything was written.
bool flush_output();

} // namespace toolkit
