#pragma once

namespace vexto {

// Hands freed heap memory back to the system after a burst of short-lived
// allocations (the intro's decoder, a catalogue load), delayMs later so that
// whatever is still shutting down has finished. Without it the allocator keeps
// those pages and the program carries their footprint for the whole session.
void devolverMemoriaLibre(int delayMs = 0);

} // namespace vexto
