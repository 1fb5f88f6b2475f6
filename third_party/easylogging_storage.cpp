// The logging library's process-wide storage, defined exactly once for every program that links
// the easyloggingpp target.
#include <easylogging++.h>

INITIALIZE_EASYLOGGINGPP
