// ButtonAccessible: what screen readers and desktop tools see of a push button, check box or
// radio button, and what their action does: exactly what a click does. The toolkit's own
// "Toggle" only flips the checked state, so a handler that listens for the click never runs.
#pragma once

namespace ButtonAccessible {

// Installs the interface for every push button, check box and radio button created from now
// on (call it before the windows are built). Safe to call more than once.
void Install();

}  // namespace ButtonAccessible
