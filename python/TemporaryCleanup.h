#pragma once

namespace tkv::python {

// Makes sure that the module's saves leave no temporary file behind when the
// interpreter exits or is ended by SIGTERM, SIGHUP or SIGQUIT, which Python
// does not handle. Python's own SIGINT handling (KeyboardInterrupt), and any
// signal the program already handles or ignores, stay as they are.
void RemoveTemporaryFilesAtExit();

}  // namespace tkv::python
