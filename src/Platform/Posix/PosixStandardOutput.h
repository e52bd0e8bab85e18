#pragma once

// This process's standard output as a program that serves a client over it sees it.
namespace kestrio::Platform::PosixStandardOutput {

// Whether anyone can still read what is written there: false once the reading end of its pipe or
// socket has closed, or when it is not open at all. Asks without writing and without waiting; a file
// or a terminal always counts as read. Any thread.
bool hasReader();

} // namespace kestrio::Platform::PosixStandardOutput
