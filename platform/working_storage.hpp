// How the program keeps the memory of long values between commands. A conversion of a value
// with millions of digits allocates and frees megabytes; given back to the system at every
// command, the next one gets fresh pages, and the system then faults each page in and
// zero-fills it one by one, which costs more than the digits themselves (most of all on a
// virtual machine).
#pragma once

namespace parvix {

// Called before each conversion; only the first call changes anything. Not at start-up: the
// window's start-up frees blocks of its own (icon images, font tables) that the C library
// would then keep, and the program would start with more memory than it needs. On Linux, the
// C library then serves blocks of up to 32 MiB from its own heap instead of mapping each one
// afresh, and keeps up to 128 MiB of freed memory for later commands: a value of ten million
// digits takes about 100 MiB through the window. Windows' heap has no such setting, so there
// the program's own operator new and delete (working_storage.cpp) keep up to 32 freed blocks
// of 256 KiB or more, 128 MiB in all, and hand each out again for an allocation it fits.
void keep_working_storage();

} // namespace parvix
