// What waits in the X library's queue of the program's own connection.
#pragma once

namespace tf::test {

// Reads what the X server has sent the program's connection into the X
// library's queue, as a wait for the server does, and hands none of it on:
// those events then wait there without waking the event loop. Whether any wait.
bool ReadWindowEventsWithoutDispatch();

} // namespace tf::test
